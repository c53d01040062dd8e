#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_paths.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/envelope.h"
#include "game/services/settings.h"
#include "mail/mail_client.h"
#include "support/mail_test_util.h"
#include "platform/platform_headless.h"
#include "support/run_game.h"

namespace cv {
namespace {

constexpr std::time_t kFixedTime = 1798606574;  // Wed 2026-12-30 04:56:14 UTC
constexpr const char* kBody = "\nCorvane Tiltmatch\nFrom: Eve\n\nCreated: 04:56:14 on 12/30/26\n";

using Bytes = std::vector<uint8_t>;

// The expected file, built by hand: chunk headers of id, 1 and size, then the data.
void AddChunk(Bytes& file, int32_t id, const Bytes& data) {
    Bytes h(12);
    PutS32(h, 0, id);
    PutS32(h, 4, 1);
    PutU32(h, 8, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), h.begin(), h.end());
    file.insert(file.end(), data.begin(), data.end());
}
void AddEnd(Bytes& file) {
    AddChunk(file, 255, Bytes{'C', 'V', 'D', 'F', 'E', 'N', 'D', 0});
}

void PutString(Bytes& b, size_t at, const std::string& s) {
    std::memcpy(b.data() + at, s.data(), s.size());
}

// FILEINFO with every field at its offset, the texts from the settings' defaults.
Bytes FileInfo(int32_t gameId, const std::string& notice, int32_t reference,
               const std::string& player0, const std::string& player1) {
    Bytes b(462, 0);
    PutString(b, 0, "CVDF");
    PutS32(b, 5, gameId);
    PutString(b, 9, "Corvane Tiltmatch!");
    PutString(b, 73, "http://www.corvane.example");
    PutString(b, 201, notice);
    PutS32(b, 329, reference);
    PutString(b, 333, player0);
    PutString(b, 397, player1);
    return b;
}

Bytes Sender(const std::string& alias17, const std::string& email, int32_t country, int32_t age,
             int32_t gender, int32_t character) {
    Bytes b(121, 0);
    PutString(b, 0, alias17);
    PutString(b, 17, email);
    PutS32(b, 81, country);
    PutS32(b, 85, age);
    PutS32(b, 89, gender);
    PutS32(b, 93, character);
    return b;
}

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class Envelope : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        dir_ = cvtest::TempDir(std::string("envelope_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetBaseDir(dir_);
        SetUserDir(dir_);
        Settings() = ProgramSettings();
        auto hp = std::make_unique<platform::HeadlessPlatform>();
        platform::Install(std::move(hp));
        platform::Get().OverrideClock(kFixedTime);

        FreeProfiles();
        auto p = std::make_unique<Profile>(Profile::NewDefault());
        p->Email.Set("eve@example.com");
        p->Alias.Set("Eve");
        p->Country = -2;  // sign-extended into the 32-bit field
        p->AgeGroup = 4;
        p->Gender = 1;
        p->Character = 3;
        p->Equipment[kLance][1].Number = 5;  // a second lance: a move may choose slot 1
        Profiles().Slots[1] = std::move(p);
        Profiles().Current = 1;
        Match().ResetAsNoFile();
    }
    void TearDown() override {
        server_.Stop();
        StopMail();
        FreeProfiles();
        Match().ResetAsNoFile();
        platform::Uninstall();
    }

    void StartOutbox() {
        IniFile ini;
        ini.LoadFromText("[mail]\nTransport = outbox\n");
        ASSERT_TRUE(StartMail(ReadMailConfig(ini, true)));
    }
    void StartSmtp() {
        inbox_ = dir_ + "inbox/";
        ::mkdir(inbox_.c_str(), 0755);
        ASSERT_TRUE(server_.Start(inbox_)) << "python3-aiosmtpd is needed (setup.sh installs it)";
        IniFile ini;
        ini.LoadFromText("[mail]\nTransport = smtp\nSmtpUrl = " + server_.Url() + "\n");
        ASSERT_TRUE(StartMail(ReadMailConfig(ini, true)));
    }
    Bytes OnDisk() { return ToBytes(cvtest::ReadFile(dir_ + "challenge.cvdft")); }
    size_t SentCount() { return mailtest::ListFolder(dir_ + "mail/sent").size(); }

    std::string dir_, inbox_;
    mailtest::SmtpServer server_;
};

// A challenge, a response, a chat message and a send-to-friend request through a real
// SMTP server: the received attachments are the hand-built files byte for byte.
TEST_F(Envelope, EveryKindThroughSmtp) {
    StartSmtp();
    Bytes sender = Sender("Eve", "eve@example.com", -2, 4, 1, 3);
    TurnRecord& turn = *Match().Turn;
    turn.LanceSlot = 1;
    turn.LanceAim = {5, 6, 7, 8};
    turn.VictoryCry.Set("For the realm!");
    turn.Forfeit.Set("My horse");
    Match().PlayerNames[1].Set("bob@example.com");

    struct Sent {
        std::string subject;
        Bytes file;
    };
    std::vector<Sent> expected;

    // 1. A new challenge: type 0, game reference 0, our address as player 0.
    ASSERT_EQ(ComposeAndSend(kComposeTurn).code, kComposeOk);
    auto turnBytes = turn.Bytes();
    Bytes t(turnBytes.begin(), turnBytes.end());
    EXPECT_EQ(GetU16(t, 0), 0);
    EXPECT_EQ(t[2], 3);
    EXPECT_EQ(t[3], 1);
    Bytes f;
    AddChunk(f, 1,
             FileInfo(8, "Corvane Tiltmatch! (c) Corvane. All rights reserved.", 0,
                      "eve@example.com", "bob@example.com"));
    AddChunk(f, 6, t);
    AddChunk(f, 2, sender);
    AddEnd(f);
    EXPECT_EQ(OnDisk(), f);
    expected.push_back({"Corvane Tiltmatch challenge from Eve", f});

    // 2. A response to a received challenge carries its game reference back; we are player 1.
    Match().ResetAsNoFile();
    Match().GameDataType = kGameChallengeNotice;
    Match().GameReference = -123456;
    Match().LocalIndex = 1;
    Match().PlayerNames[0].Set("carol@example.com");
    Match().PlayerNames[1].Set("somebody-else@example.com");
    Match().Turn->Forfeit.Set("Forfeit Declined");
    ASSERT_EQ(ComposeAndSend(kComposeTurn).code, kComposeOk);
    turnBytes = Match().Turn->Bytes();
    t = Bytes(turnBytes.begin(), turnBytes.end());
    EXPECT_EQ(GetU16(t, 0), 2);
    EXPECT_EQ(t[2], 3);
    EXPECT_EQ(Match().PlayerNames[1].Str(), "eve@example.com");
    f.clear();
    AddChunk(f, 1,
             FileInfo(8, "Corvane Tiltmatch! (c) Corvane. All rights reserved.", -123456,
                      "carol@example.com", "eve@example.com"));
    AddChunk(f, 6, t);
    AddChunk(f, 2, sender);
    AddEnd(f);
    EXPECT_EQ(OnDisk(), f);
    expected.push_back({"Corvane Tiltmatch response from Eve", f});

    // 3. A chat message: its text in place of the notice, an empty chunk 6.
    ChatRecord chat;
    chat.SenderEmail.Set("eve@example.com");
    chat.RecipientAlias.Set("Bob");
    chat.Text.Set("Well met, Sir Bob!");
    ASSERT_EQ(ComposeAndSend(kComposeChat, &chat).code, kComposeOk);
    f.clear();
    AddChunk(f, 1, FileInfo(9, "Well met, Sir Bob!", 0, "eve@example.com", "Bob"));
    AddChunk(f, 6, {});
    AddChunk(f, 2, sender);
    AddEnd(f);
    EXPECT_EQ(OnDisk(), f);
    expected.push_back({"Parleygram Message from Eve", f});

    // 4. Send-to-friend with three addresses: count 3, seven zeroed fields.
    FriendList friends;
    friends.Count = 3;
    friends.Addresses[0].Set("f1@example.com");
    friends.Addresses[1].Set("f2@example.com");
    friends.Addresses[2].Set("f3@example.com");
    friends.Addresses[3].Set("beyond-the-count@example.com");
    ASSERT_EQ(ComposeAndSend(kComposeSendToFriend, nullptr, &friends).code, kComposeOk);
    Bytes list(644, 0);
    PutS32(list, 0, 3);
    PutString(list, 4, "f1@example.com");
    PutString(list, 68, "f2@example.com");
    PutString(list, 132, "f3@example.com");
    f.clear();
    AddChunk(f, 1, FileInfo(12, "SendToFriend Request", 0, "eve@example.com", "Send2Friend"));
    AddChunk(f, 9, list);
    AddChunk(f, 6, {});
    AddChunk(f, 2, sender);
    AddEnd(f);
    EXPECT_EQ(OnDisk(), f);
    expected.push_back({"SendToFriend Request from Eve", f});
    server_.Stop();

    ASSERT_EQ(mailtest::ListFolder(inbox_).size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string n = std::to_string(i + 1);
        EXPECT_EQ(cvtest::ReadFile(inbox_ + n + ".env"),
                  "eve@example.com\nscheduler@tiltmatch.corvane.example\n");
        mailtest::ParsedMail p = mailtest::ParseMail(inbox_ + n + ".eml");
        ASSERT_TRUE(p.ok) << n;
        EXPECT_EQ(p.defects, 0);
        EXPECT_EQ(p.Header("To"), "scheduler@tiltmatch.corvane.example");
        EXPECT_EQ(p.Header("Subject"), expected[i].subject);
        EXPECT_EQ(p.text, kBody);
        ASSERT_EQ(p.attachments.size(), 1u) << n;
        EXPECT_EQ(p.attachments[0].name, "challenge.cvdft");
        EXPECT_EQ(p.attachments[0].type, "application/x-cvdf");
        EXPECT_EQ(p.attachments[0].bytes, expected[i].file) << n;
    }
    // Every message was written over the same file.
    std::vector<std::string> written;
    for (const std::string& name : mailtest::ListFolder(dir_))
        if (name.find(".cvdft") != std::string::npos) written.push_back(name);
    EXPECT_EQ(written, std::vector<std::string>{"challenge.cvdft"});
    EXPECT_EQ(OnDisk(), expected.back().file);
    EXPECT_EQ(SentCount(), 4u);
}

TEST_F(Envelope, AnAliasCannotAddAHeaderLine) {
    StartSmtp();
    Profile& p = *CurrentProfile();
    p.Alias.Set("Eve\r\nBcc: victim@example.com");
    ASSERT_EQ(ComposeAndSend(kComposeTurn).code, kComposeOk);
    server_.Stop();
    EXPECT_EQ(cvtest::ReadFile(inbox_ + "1.env"),
              "eve@example.com\nscheduler@tiltmatch.corvane.example\n");
    mailtest::ParsedMail m = mailtest::ParseMail(inbox_ + "1.eml");
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.defects, 0);
    EXPECT_EQ(m.Count("To"), 1);
    EXPECT_EQ(m.Count("Bcc"), 0);
    EXPECT_EQ(m.Count("Subject"), 1);
    EXPECT_EQ(m.Header("Subject"), "Corvane Tiltmatch challenge from Eve  Bcc: victim@example.com");
    // The body keeps the alias as it is: it cannot reach the headers from there.
    EXPECT_EQ(m.text,
              "\nCorvane Tiltmatch\nFrom: Eve\nBcc: victim@example.com\n\nCreated: 04:56:14 on "
              "12/30/26\n");
}

TEST_F(Envelope, SenderRecordFields) {
    Profile p = Profile::NewDefault();
    p.Email.Set(std::string(70, 'e'));  // cut to 63 and terminated
    p.Alias.Set("Seventeen-Letters-Plus");
    p.Character = 4;
    p.Country = 300;
    auto b = BuildSenderRecord(p).Bytes();
    // The alias fills all 17 bytes with no terminator; the address is cut to 63.
    Bytes expected = Sender("Seventeen-Letters", std::string(63, 'e'), 300, 0, 0, 4);
    EXPECT_EQ(Bytes(b.begin(), b.end()), expected);

    p.Registered = 1;
    b = BuildSenderRecord(p).Bytes();
    EXPECT_EQ(Bytes(b.begin(), b.end()), Bytes(121, 0));
}

TEST_F(Envelope, ARegisteredProfileSendsAnEmptySenderRecord) {
    StartOutbox();
    CurrentProfile()->Registered = 1;
    ASSERT_EQ(ComposeAndSend(kComposeTurn).code, kComposeOk);
    Bytes file = OnDisk();
    // FILEINFO (12 + 462), turn (12 + 81), then the sender chunk.
    size_t at = 12 + 462 + 12 + 81;
    ASSERT_GE(file.size(), at + 12 + 121);
    EXPECT_EQ(GetS32(file, at), 2);
    EXPECT_EQ(GetU32(file, at + 8), 121u);
    EXPECT_EQ(Bytes(file.begin() + at + 12, file.begin() + at + 12 + 121), Bytes(121, 0));
}

// Each failure comes back as 14 with a text that names its cause.
TEST_F(Envelope, FailuresReturn14WithTheirReasonAndSendNothing) {
    StartOutbox();
    ChatRecord chat;
    FriendList friends;
    auto expectFailure = [](const Result& r, const std::string& text) {
        EXPECT_EQ(r.code, kComposeFailed) << text;
        EXPECT_NE(r.text.find(text), std::string::npos) << r.text;
    };
    expectFailure(ComposeAndSend(3), "unknown message kind 3");
    expectFailure(ComposeAndSend(-1), "unknown message kind -1");
    expectFailure(ComposeAndSend(kComposeChat), "no chat message");
    expectFailure(ComposeAndSend(kComposeSendToFriend), "no send-to-friend list");

    // After a received result there is no turn record.
    Match().Turn.reset();
    Match().GameDataType = kGameResult;
    expectFailure(ComposeAndSend(kComposeTurn), "no turn record");
    Match().ResetAsNoFile();

    Profiles().Current = 0;
    expectFailure(ComposeAndSend(kComposeChat, &chat), "no current profile");
    Profiles().Current = 1;
    EXPECT_EQ(SentCount(), 0u);

    // A file that cannot be written is not sent.
    ::mkdir((dir_ + "challenge.cvdft").c_str(), 0755);
    expectFailure(ComposeAndSend(kComposeTurn), "cannot write " + dir_ + "challenge.cvdft");
    EXPECT_EQ(SentCount(), 0u);
    ::rmdir((dir_ + "challenge.cvdft").c_str());

    // A mail layer that fails.
    StopMail();
    std::string program = dir_ + "bin/sendmail";
    mailtest::WriteScript(program, "cat > /dev/null\nexit 1\n");
    IniFile ini;
    ini.LoadFromText("[mail]\nTransport = sendmail\nSendmail = " + program + "\n");
    ASSERT_TRUE(StartMail(ReadMailConfig(ini, true)));
    expectFailure(ComposeAndSend(kComposeSendToFriend, nullptr, &friends),
                  "the mail was not sent: sendmail transport: " + program + " ended with status 1");
    EXPECT_EQ(ComposeAndSend(kComposeTurn).code, kComposeFailed);
    // The file stays on disk and the composed mail is kept, marked unsent.
    EXPECT_TRUE(cvtest::FileExists(dir_ + "challenge.cvdft"));
    EXPECT_EQ(mailtest::ListFolder(dir_ + "mail/sent"),
              (std::vector<std::string>{"20261230-045614-challenge-0-unsent.eml",
                                        "20261230-045614-sendtofriend-0-unsent.eml"}));

    // Nothing started at all.
    StopMail();
    expectFailure(ComposeAndSend(kComposeTurn), "the mail layer is not started");
}

// A move the herald would refuse never leaves: each comes back with the herald's reason,
// and nothing is written, mailed or kept; the same move put right is sent.
TEST_F(Envelope, AMoveTheHeraldWouldRefuseIsNeitherWrittenNorMailed) {
    StartSmtp();
    Match().PlayerNames[1].Set("bob@example.com");
    const struct {
        void (*spoil)(TurnRecord&);
        const char* reason;
    } cases[] = {
        {[](TurnRecord& t) { t.LanceAim[3] = 16; },
         "the lance aim of pass 4 is 16 (cells are 0 to 15)"},
        {[](TurnRecord& t) { t.ShieldCell[1] = 7; },
         "the shield cell of pass 2 is 7 (the block must lie inside the grid: columns 0 to 2, "
         "rows 0 to 2)"},
        {[](TurnRecord& t) { t.Stance[0] = 4; }, "the stance of pass 1 is 4 (stances are 0 to 2)"},
        {[](TurnRecord& t) { t.HorseSlot = 3; }, "the horse slot is 3 (slots are 0 and 1)"},
        {[](TurnRecord& t) { t.ArmourSlot = 1; },
         "the armour chosen (slot 2) is not an item you own"},
    };
    for (const auto& c : cases) {
        *Match().Turn = TurnRecord();
        c.spoil(*Match().Turn);
        const Result r = ComposeAndSend(kComposeTurn);
        EXPECT_EQ(r.code, kComposeRefused) << c.reason;
        EXPECT_EQ(r.text, c.reason);
    }
    EXPECT_FALSE(cvtest::FileExists(dir_ + "challenge.cvdft"));
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_TRUE(mailtest::ListFolder(inbox_).empty());

    // The second lance is owned: choosing it is fine.
    *Match().Turn = TurnRecord();
    Match().Turn->LanceSlot = 1;
    ASSERT_EQ(ComposeAndSend(kComposeTurn).code, kComposeOk);
    EXPECT_EQ(mailtest::ListFolder(inbox_), (std::vector<std::string>{"1.eml", "1.env"}));
}

// The desktop composer may read its attachment late: each message gets a folder of its
// own, while challenge.cvdft in the user directory holds the latest.
TEST_F(Envelope, EachMessageHandedToTheDesktopKeepsItsOwnFile) {
    std::string composer = dir_ + "bin/xdg-email";
    mailtest::WriteScript(composer,
                          "for a; do prev=$keep; keep=$a; done\n"
                          "echo \"$prev\" >> \"" +
                              dir_ + "attached.txt\"\n");
    IniFile ini;
    ini.LoadFromText("[mail]\nTransport = desktop\nComposer = " + composer + "\n");
    ASSERT_TRUE(StartMail(ReadMailConfig(ini, true)));
    ChatRecord chat;
    chat.Text.Set("first");
    ASSERT_EQ(ComposeAndSend(kComposeChat, &chat).code, kComposeOk);
    Bytes first = OnDisk();
    chat.Text.Set("second");
    ASSERT_EQ(ComposeAndSend(kComposeChat, &chat).code, kComposeOk);
    Bytes second = OnDisk();
    ASSERT_NE(first, second);

    std::string list = cvtest::ReadFile(dir_ + "attached.txt");
    size_t nl = list.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string a = list.substr(0, nl), b = list.substr(nl + 1, list.size() - nl - 2);
    EXPECT_NE(a, b);
    EXPECT_NE(a, dir_ + "challenge.cvdft");
    EXPECT_EQ(ToBytes(cvtest::ReadFile(a)), first);
    EXPECT_EQ(ToBytes(cvtest::ReadFile(b)), second);
}

TEST_F(Envelope, TheBodyNamesTheLocalTimeAndDate) {
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(MailBody("Eve"), "\nCorvane Tiltmatch\nFrom: Eve\n\nCreated: 23:56:14 on 12/29/26\n");
    setenv("TZ", "UTC", 1);
    tzset();
}

}  // namespace
}  // namespace cv
