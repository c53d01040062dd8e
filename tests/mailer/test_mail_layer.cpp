#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "mail/mail_client.h"
#include "support/mail_test_util.h"
#include "platform/platform_headless.h"
#include "support/run_game.h"

namespace cv {
namespace {

constexpr const char* kScheduler = "scheduler@tiltmatch.corvane.example";
constexpr std::time_t kFixedTime = 1798606574;  // 2026-12-30 04:56:14 UTC

using mailtest::ListFolder;
using mailtest::ParseMail;
using mailtest::WriteScript;

// Replaces what follows each `marker` up to the first of `stops` with "X".
std::string MaskAfter(std::string text, const std::string& marker, const char* stops) {
    for (size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + marker.size())) {
        size_t from = at + marker.size();
        size_t to = text.find_first_of(stops, from);
        if (to == std::string::npos) to = text.size();
        text.replace(from, to - from, "X");
    }
    return text;
}

// Message-ID and MIME boundary are random by design; everything else must match.
std::string Masked(const std::string& eml) {
    return MaskAfter(MaskAfter(eml, "Message-ID: <", ">"), "=_tiltmatch_", "\"\r\n-");
}

std::string Crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class MailLayer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        unsetenv(kSmtpPasswordEnv);
        dir_ = cvtest::TempDir(std::string("mailer_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetUserDir(dir_);
        auto hp = std::make_unique<platform::HeadlessPlatform>();
        headless_ = hp.get();
        platform::Install(std::move(hp));
        platform::Get().OverrideClock(kFixedTime);
    }
    void TearDown() override {
        StopMail();
        CloseLogFile();
        platform::Uninstall();
    }

    MailConfig Config(const std::string& settings, bool headless = true) {
        IniFile ini;
        ini.LoadFromText("[mail]\n" + settings + "\n");
        return ReadMailConfig(ini, headless);
    }
    std::string LastBox() const {
        const auto& boxes = headless_->MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back();
    }
    static OutgoingMail Mail(const std::string& subject, std::vector<uint8_t> bytes = {1, 2, 3}) {
        OutgoingMail m;
        m.recipient = kScheduler;
        m.subject = subject;
        m.body = "\nCorvane Tiltmatch\nFrom: Eve\n\nCreated: 04:56:14 on 12/30/26\n";
        m.hasAttachment = true;
        m.attachment = {"challenge.cvdft", "application/x-cvdf", std::move(bytes)};
        m.tag.kind = "challenge";
        m.tag.gameReference = 7;
        m.tag.fromAddress = "eve@example.com";
        m.tag.fromName = "Eve";
        return m;
    }

    std::string dir_;
    platform::HeadlessPlatform* headless_ = nullptr;
};

TEST_F(MailLayer, StartFailuresSayWhy) {
    std::string privateFile = dir_ + "open-password";
    cvtest::WriteFile(privateFile, "hunter2\n");
    ::chmod(privateFile.c_str(), 0644);
    const std::string noClient = "CVMC Error: Cannot detect ANY mail client installations.";
    struct Case {
        std::string settings;
        std::string box;
    } cases[] = {
        {"Transport = carrier-pigeon", noClient},
        {"Transport = sendmail\nSendmail = /nonexistent/sendmail", noClient},
        {"Transport = desktop\nComposer = /nonexistent/xdg-email", noClient},
        {"Transport = smtp\nSmtpUrl = http://127.0.0.1/", noClient},
        {"Transport = smtp", noClient},
        {"Transport = smtp\nSmtpUrl = smtp://user:hunter2@127.0.0.1",
         "CVMC Error: The SMTP server address must not hold a password; use SmtpPasswordFile."},
        {"Transport = smtp\nSmtpUrl = smtp://127.0.0.1\nSmtpUser = u",
         "CVMC Error: No password for the SMTP login: set SmtpPasswordFile or "
         "TILTMATCH_SMTP_PASSWORD."},
        {"Transport = smtp\nSmtpUrl = smtp://127.0.0.1\nSmtpUser = u\nSmtpPasswordFile = " +
             privateFile,
         "CVMC Error: The SMTP password file " + privateFile +
             " can be read by other users; it is not used. Make it readable by its owner only "
             "(chmod 600)."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(StartMail(Config(c.settings))) << c.settings;
        EXPECT_FALSE(MailStarted());
        EXPECT_EQ(LastBox(), c.box) << c.settings;
        EXPECT_EQ(LastBox().find("hunter2"), std::string::npos);
    }
    EXPECT_FALSE(SendMail(Mail("not started")).Ok());
}

TEST_F(MailLayer, AutoPicksTheDesktopOnlyWithASessionAndAComposer) {
    std::string composer = dir_ + "bin/xdg-email";
    WriteScript(composer, "exit 0\n");
    struct Case {
        bool headless;
        const char* display;
        std::string composer;
        MailTransport expected;
    } cases[] = {
        {false, ":0", composer, MailTransport::Desktop},
        {true, ":0", composer, MailTransport::Outbox},
        {false, "", composer, MailTransport::Outbox},
        {false, ":0", dir_ + "bin/none", MailTransport::Outbox},
    };
    const char* oldDisplay = std::getenv("DISPLAY");
    std::string saved = oldDisplay ? oldDisplay : "";
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& c : cases) {
        setenv("DISPLAY", c.display, 1);
        ASSERT_TRUE(StartMail(Config("Transport = auto\nComposer = " + c.composer, c.headless)));
        EXPECT_EQ(ActiveTransport(), c.expected) << c.headless << c.display << c.composer;
        StopMail();
    }
    if (oldDisplay)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
    // Nothing set up at all: the outbox in the user directory.
    ASSERT_TRUE(StartMail(Config("")));
    EXPECT_EQ(ActiveTransport(), MailTransport::Outbox);
    EXPECT_TRUE(cvtest::FileExists(dir_ + "mail/outbox"));
    EXPECT_TRUE(cvtest::FileExists(dir_ + "mail/sent"));
}

TEST_F(MailLayer, OutboxAndSendmailProduceTheSameMessage) {
    ASSERT_TRUE(StartMail(Config("Transport = outbox")));
    ASSERT_TRUE(SendMail(Mail("Corvane Tiltmatch challenge from Eve")).Ok());
    EXPECT_EQ(ListFolder(dir_ + "mail/outbox"),
              std::vector<std::string>{"20261230-045614-challenge-7.eml"});
    std::string outboxCopy = cvtest::ReadFile(dir_ + "mail/outbox/20261230-045614-challenge-7.eml");
    EXPECT_EQ(cvtest::ReadFile(LastSentCopy()), outboxCopy);
    StopMail();

    std::string program = dir_ + "bin/sendmail";
    WriteScript(program, "printf '%s\\n' \"$@\" > \"" + dir_ + "sendmail.args\"\ncat > \"" + dir_ +
                             "sendmail.in\"\n");
    ASSERT_TRUE(StartMail(Config("Transport = sendmail\nSendmail = " + program)));
    ASSERT_TRUE(SendMail(Mail("Corvane Tiltmatch challenge from Eve")).Ok());
    EXPECT_EQ(cvtest::ReadFile(dir_ + "sendmail.args"), "-t\n-oi\n");
    std::string piped = cvtest::ReadFile(dir_ + "sendmail.in");
    EXPECT_EQ(piped.find('\r'), std::string::npos);  // local line ends for sendmail
    EXPECT_EQ(Masked(Crlf(piped)), Masked(outboxCopy));
    // Both copies are kept, the second beside the first.
    EXPECT_EQ(ListFolder(dir_ + "mail/sent"),
              (std::vector<std::string>{"20261230-045614-challenge-7-2.eml",
                                        "20261230-045614-challenge-7.eml"}));

    mailtest::ParsedMail p = ParseMail(dir_ + "mail/outbox/20261230-045614-challenge-7.eml");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.defects, 0);
    EXPECT_EQ(p.Header("Date"), "Wed, 30 Dec 2026 04:56:14 +0000");
    EXPECT_EQ(p.Header("From"), "Eve <eve@example.com>");
    EXPECT_EQ(p.Header("To"), kScheduler);
    EXPECT_EQ(p.Count("Message-ID"), 1);
    ASSERT_EQ(p.attachments.size(), 1u);
    EXPECT_EQ(p.attachments[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(MailLayer, AFailedSendIsReportedAndItsCopyKeptAsUnsent) {
    std::string program = dir_ + "bin/sendmail";
    WriteScript(program, "cat > /dev/null\nexit 75\n");
    ASSERT_TRUE(StartMail(Config("Transport = sendmail\nSendmail = " + program)));
    Result sent = SendMail(Mail("Corvane Tiltmatch challenge from Eve"));
    EXPECT_EQ(sent.code, kResultFailed);
    EXPECT_NE(sent.text.find("sendmail transport"), std::string::npos) << sent.text;
    EXPECT_NE(sent.text.find("75"), std::string::npos) << sent.text;
    EXPECT_EQ(ListFolder(dir_ + "mail/sent"),
              std::vector<std::string>{"20261230-045614-challenge-7-unsent.eml"});
    EXPECT_EQ(LastSentCopy(), dir_ + "mail/sent/20261230-045614-challenge-7-unsent.eml");
    StopMail();

    // An SMTP server that is not there.
    ASSERT_TRUE(
        StartMail(Config("Transport = smtp\nSmtpUrl = smtp://127.0.0.1:1\nSmtpTimeout = 5")));
    EXPECT_FALSE(SendMail(Mail("Corvane Tiltmatch challenge from Eve")).Ok());
    EXPECT_EQ(ListFolder(dir_ + "mail/sent").size(), 2u);
}

// A sendmail that stops reading and still exits 0 has not taken the mail, whether the
// message fits into the pipe or is larger than it.
TEST_F(MailLayer, ASendmailThatReadsOnlyPartOfTheMessageHasNotSentIt) {
    std::string program = dir_ + "bin/sendmail";
    WriteScript(program, "dd bs=1 count=200 of=/dev/null status=none\nexit 0\n");
    ASSERT_TRUE(StartMail(Config("Transport = sendmail\nSendmail = " + program)));
    for (size_t attachment : {size_t{3}, size_t{400000}}) {
        SCOPED_TRACE(attachment);
        Result sent = SendMail(
            Mail("Corvane Tiltmatch challenge from Eve", std::vector<uint8_t>(attachment, 0x5A)));
        EXPECT_EQ(sent.code, kResultFailed);
        EXPECT_NE(sent.text.find("read only 200 of the"), std::string::npos) << sent.text;
        EXPECT_NE(LastSentCopy().find("-unsent"), std::string::npos) << LastSentCopy();
    }
}

TEST_F(MailLayer, AnAttachmentPathThatNamesNoFileSendsWithoutAttachment) {
    ASSERT_TRUE(StartMail(Config("Transport = outbox")));
    ASSERT_TRUE(SendMail(kScheduler, "no file", "body", (dir_ + "missing.cvdft").c_str()).Ok());
    mailtest::ParsedMail p = ParseMail(LastSentCopy());
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.attachments.empty());
    EXPECT_EQ(p.text, "body");

    cvtest::WriteFile(dir_ + "x.cvdft", std::string("CVDF\0\x01\x02", 7));
    ASSERT_TRUE(SendMail(kScheduler, "with file", "body", (dir_ + "x.cvdft").c_str()).Ok());
    p = ParseMail(LastSentCopy());
    ASSERT_EQ(p.attachments.size(), 1u);
    EXPECT_EQ(p.attachments[0].name, "x.cvdft");
    EXPECT_EQ(p.attachments[0].type, "application/x-cvdf");
    EXPECT_EQ(p.attachments[0].bytes, (std::vector<uint8_t>{'C', 'V', 'D', 'F', 0, 1, 2}));

    // A recipient that could break a header or an argument vector is refused.
    EXPECT_FALSE(SendMail("a@example.com\r\nBcc: b@example.com", "x", "y", nullptr).Ok());
    Result refused = SendMail("--help@example.com", "x", "y", nullptr);
    EXPECT_EQ(refused.code, kResultFailed);
    EXPECT_EQ(refused.text, "the recipient address cannot be used");
}

TEST_F(MailLayer, TheDesktopComposerGetsEachMessageInAFolderOfItsOwn) {
    std::string composer = dir_ + "bin/xdg-email";
    // Each call keeps its arguments, NUL-separated, in a file of its own.
    WriteScript(composer, "n=$(ls \"" + dir_ + "calls\" | wc -l)\nprintf '%s\\0' \"$@\" > \"" +
                              dir_ + "calls/$n\"\n");
    ::mkdir((dir_ + "calls").c_str(), 0755);
    ASSERT_TRUE(StartMail(Config("Transport = desktop\nComposer = " + composer)));
    ASSERT_TRUE(SendMail(Mail("Corvane Tiltmatch challenge from Eve", {1, 1, 1})).Ok());
    ASSERT_TRUE(SendMail(Mail("Corvane Tiltmatch response from Eve", {2, 2})).Ok());

    std::vector<std::string> attached;
    for (const char* call : {"0", "1"}) {
        std::string raw = cvtest::ReadFile(dir_ + "calls/" + call);
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t z; (z = raw.find('\0', start)) != std::string::npos; start = z + 1)
            args.push_back(raw.substr(start, z - start));
        ASSERT_EQ(args.size(), 8u);
        EXPECT_EQ(args[0], "--utf8");
        EXPECT_EQ(args[1], "--subject");
        EXPECT_EQ(args[3], "--body");
        EXPECT_EQ(args[4], "\nCorvane Tiltmatch\nFrom: Eve\n\nCreated: 04:56:14 on 12/30/26\n");
        EXPECT_EQ(args[5], "--attach");
        EXPECT_EQ(args[7], kScheduler);
        attached.push_back(args[6]);
    }
    EXPECT_NE(attached[0], attached[1]);
    EXPECT_EQ(cvtest::ReadFile(attached[0]), "\x01\x01\x01");
    EXPECT_EQ(cvtest::ReadFile(attached[1]), "\x02\x02");
    EXPECT_EQ(ListFolder(dir_ + "mail/sent").size(), 2u);

    // A composer that fails is a failed send.
    WriteScript(composer, "exit 3\n");
    EXPECT_FALSE(SendMail(Mail("x")).Ok());
}

TEST_F(MailLayer, SmtpDeliversOneRecipientAndNoInjectedHeader) {
    mailtest::SmtpServer server;
    std::string inbox = dir_ + "inbox/";
    ::mkdir(inbox.c_str(), 0755);
    ASSERT_TRUE(server.Start(inbox)) << "python3-aiosmtpd is needed (setup.sh installs it)";
    ASSERT_TRUE(StartMail(Config("Transport = smtp\nSmtpUrl = " + server.Url())));
    OutgoingMail m = Mail("Corvane Tiltmatch challenge from Eve\r\nBcc: victim@example.com");
    m.tag.fromName = "Eve\r\nCc: other@example.com";
    ASSERT_TRUE(SendMail(m).Ok());
    server.Stop();

    EXPECT_EQ(cvtest::ReadFile(inbox + "1.env"),
              "eve@example.com\n" + std::string(kScheduler) + "\n");
    mailtest::ParsedMail p = ParseMail(inbox + "1.eml");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.defects, 0);
    EXPECT_EQ(p.Count("To"), 1);
    EXPECT_EQ(p.Count("Bcc"), 0);
    EXPECT_EQ(p.Count("Cc"), 0);
    EXPECT_EQ(p.Count("Subject"), 1);
    EXPECT_EQ(p.Header("Subject"), "Corvane Tiltmatch challenge from Eve  Bcc: victim@example.com");
    EXPECT_EQ(p.Header("From"), "\"Eve  Cc: other@example.com\" <eve@example.com>");
    // What the server got is the kept copy.
    EXPECT_EQ(cvtest::ReadFile(inbox + "1.eml"), cvtest::ReadFile(LastSentCopy()));
}

TEST_F(MailLayer, ThePasswordComesFromAPrivateFileOrTheEnvironmentAndIsNeverWritten) {
    const std::string secret = "hunter2-very-secret";
    std::string passwordFile = dir_ + "smtp-password";
    cvtest::WriteFile(passwordFile, secret + "\n");
    ::chmod(passwordFile.c_str(), 0600);
    ASSERT_TRUE(OpenLogFile(dir_ + "Tiltmatch.log"));

    mailtest::SmtpServer server;
    std::string inbox = dir_ + "inbox/";
    ::mkdir(inbox.c_str(), 0755);
    ASSERT_TRUE(server.Start(inbox));
    std::string base = "Transport = smtp\nSmtpUrl = " + server.Url() +
                       "\nSmtpUser = eve\nSmtpPassword = settings-password\n";

    // A login never goes out in the clear by default: this server offers no TLS.
    ASSERT_TRUE(StartMail(Config(base + "SmtpPasswordFile = " + passwordFile)));
    EXPECT_FALSE(SendMail(Mail("refused")).Ok());
    StopMail();

    ASSERT_TRUE(StartMail(Config(base + "SmtpRequireTls = 0\nSmtpPasswordFile = " + passwordFile)));
    EXPECT_TRUE(SendMail(Mail("sent")).Ok());
    StopMail();

    setenv(kSmtpPasswordEnv, secret.c_str(), 1);
    ASSERT_TRUE(StartMail(Config(base + "SmtpRequireTls = 0")));
    EXPECT_TRUE(SendMail(Mail("sent again")).Ok());
    StopMail();
    unsetenv(kSmtpPasswordEnv);
    server.Stop();
    CloseLogFile();

    std::string log = cvtest::ReadFile(dir_ + "Tiltmatch.log");
    EXPECT_NE(log.find("a password in the settings file is never used"), std::string::npos);
    std::vector<std::string> written = {log};
    for (const std::string& name : ListFolder(dir_ + "mail/sent"))
        written.push_back(cvtest::ReadFile(dir_ + "mail/sent/" + name));
    for (const std::string& name : ListFolder(inbox))
        written.push_back(cvtest::ReadFile(inbox + name));
    ASSERT_GE(written.size(), 6u);
    for (const std::string& text : written) {
        EXPECT_EQ(text.find(secret), std::string::npos);
        EXPECT_EQ(text.find("settings-password"), std::string::npos);
    }
    for (const std::string& box : headless_->MessageBoxes())
        EXPECT_EQ(box.find(secret), std::string::npos);
}

class AddressBook : public MailLayer {
protected:
    void SetUp() override {
        MailLayer::SetUp();
        cvtest::WriteFile(
            dir_ + "contacts.vcf",
            "BEGIN:VCARD\nVERSION:3.0\nFN:Alice\nEMAIL:alice@example.com\n"
            "EMAIL:SMTP:alice@work.example\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:3.0\nFN:-Bob\nEMAIL:bob-with-a-rather-long-address@example.com\n"
            "END:VCARD\n");
    }
};

TEST_F(AddressBook, TheScriptAnswersInHeadlessRuns) {
    ASSERT_TRUE(StartMail(Config("")));
    struct Case {
        std::vector<size_t> answer;
        bool queued;
        size_t size;
        bool result;
        std::string address;
        std::string box;
    } cases[] = {
        {{1}, true, 64, true, "alice@example.com", ""},
        {{2}, true, 64, true, "alice@work.example", ""},  // "SMTP:" removed
        {{}, true, 64, false, "", ""},                    // cancelled
        {{}, false, 64, false, "", ""},                   // nobody answered
        {{1, 3}, true, 64, false, "", "CVMC: Please select only ONE e-mail address."},
        {{9}, true, 64, false, "", "CVMC: Unable to use the Address Book."},
        // Longer than the caller's buffer: refused, never cut or overrun.
        {{3}, true, 20, false, "", "CVMC: Unable to use the Address Book."},
        {{1}, true, 18, true, "alice@example.com", ""},  // exactly fits with its terminator
    };
    for (const auto& c : cases) {
        size_t boxes = headless_->MessageBoxes().size();
        if (c.queued) QueuePickAnswer(c.answer);
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        buffer[0] = 0;
        EXPECT_EQ(PickAddress(buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.address.c_str());
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#');
        bool boxShown = headless_->MessageBoxes().size() > boxes;
        EXPECT_EQ(boxShown ? LastBox() : std::string(), c.box);
    }

    // No address book at all.
    StopMail();
    ASSERT_TRUE(StartMail(Config("AddressBook = nowhere.vcf")));
    QueuePickAnswer({1});
    char buffer[64] = {0};
    EXPECT_FALSE(PickAddress(buffer, sizeof buffer));
    EXPECT_EQ(LastBox(), "CVMC: Unable to use the Address Book.");
}

TEST_F(AddressBook, TheDesktopUsesARealListDialog) {
    std::string zenity = dir_ + "bin/zenity";
    std::string kdialog = dir_ + "bin/kdialog";
    struct Case {
        std::string program;
        std::string script;
        bool result;
        std::string address;
        std::string box;
    } cases[] = {
        {zenity, "cat > \"" + dir_ + "zenity.in\"\necho 3\n", true,
         "bob-with-a-rather-long-address@example.com", ""},
        {zenity, "cat > /dev/null\nexit 1\n", false, "", ""},
        {zenity, "cat > /dev/null\necho '1|2'\n", false, "",
         "CVMC: Please select only ONE e-mail address."},
        {zenity, "cat > /dev/null\nexit 5\n", false, "", "CVMC: Unable to use the Address Book."},
        {kdialog, "printf '%s\\n' \"$@\" > \"" + dir_ + "kdialog.args\"\necho '\"2\"'\n", true,
         "alice@work.example", ""},
        {dir_ + "bin/nothing", "", false, "",
         "CVMC: No address book dialog is available: install zenity or kdialog to pick an "
         "address from your contacts."},
    };
    for (const auto& c : cases) {
        if (!c.script.empty()) WriteScript(c.program, c.script);
        ASSERT_TRUE(StartMail(Config("AddressDialog = " + c.program, false)));
        size_t boxes = headless_->MessageBoxes().size();
        char buffer[64] = {0};
        EXPECT_EQ(PickAddress(buffer, sizeof buffer), c.result) << c.script;
        EXPECT_STREQ(buffer, c.address.c_str());
        bool boxShown = headless_->MessageBoxes().size() > boxes;
        EXPECT_EQ(boxShown ? LastBox() : std::string(), c.box) << c.script;
        StopMail();
    }
    // The list reaches zenity on its standard input: number, name, address per entry.
    EXPECT_EQ(cvtest::ReadFile(dir_ + "zenity.in"),
              "1\nAlice\nalice@example.com\n2\nAlice\nSMTP:alice@work.example\n3\n -Bob\n"
              "bob-with-a-rather-long-address@example.com\n");
    std::string args = cvtest::ReadFile(dir_ + "kdialog.args");
    EXPECT_NE(args.find("--checklist\n"), std::string::npos);
    EXPECT_NE(args.find("\n3\n -Bob <bob-with-a-rather-long-address@example.com>\noff\n"),
              std::string::npos);
    EXPECT_NE(args.find(kAddressBookTitle), std::string::npos);
}

}  // namespace
}  // namespace cv
