// The game's inbox fed by a Maildir: the scheduler's files counted and opened in one
// click, receipts taken into the ledger of sent moves, an unconfirmed move sent again;
// and fed by a real IMAP server (a private dovecot on 127.0.0.1).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cvdf/chunkfile.h"
#include "cvdf/receipt.h"
#include "support/imap_server.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

using namespace cvtest;
namespace fs = std::filesystem;

constexpr const char* kScheduler = "herald@tilt.test";
constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

std::string Base64(const std::vector<uint8_t>& b) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < b.size(); i += 3) {
        uint32_t v =
            b[i] << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
        out += t[v >> 18 & 63];
        out += t[v >> 12 & 63];
        out += i + 1 < b.size() ? t[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? t[v & 63] : '=';
        if (out.size() % 77 == 76) out += "\r\n";
    }
    return out;
}

std::string MailWith(const std::string& from, const std::string& id, const std::string& name,
                     const std::vector<uint8_t>& file) {
    return "From: " + from + "\r\nTo: " + kLocal +
           "\r\nSubject: Corvane Tiltmatch\r\n"
           "Message-ID: <" +
           id +
           ">\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
           "Content-Type: text/plain\r\n\r\nCorvane Tiltmatch\r\n--b\r\n"
           "Content-Type: application/x-cvdf\r\nContent-Disposition: attachment; filename=\"" +
           name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(file) +
           "\r\n--b--\r\n";
}

std::vector<uint8_t> ChallengeFile() {
    const std::string path = TempDir("inbox_file") + "c.cvdft";
    WriteReceived(path, File(kNormalGame, kRival, kLocal, Vec(Challenge("A goose").Bytes())));
    std::string s = ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A move the game sent earlier, as its ledger keeps it.
void LedgerMove(const std::string& userDir, const std::string& id, const std::string& stem,
                long sentAt) {
    fs::create_directories(userDir + "mail/ledger");
    WriteFile(userDir + "mail/ledger/" + stem + ".ini",
              "[move]\nMessageId = <" + id + ">\nKind = challenge\nReference = 0\nRecipient = " +
                  kScheduler + "\nFrom = " + kLocal +
                  "\nFromName = Sir Here\nSubject = Corvane "
                  "Tiltmatch challenge from Sir Here\nBody = \\nCorvane Tiltmatch\\n\nSentAt = " +
                  std::to_string(sentAt) + "\nResends = 0\nState = sent\nNote = \n");
    WriteFile(userDir + "mail/ledger/" + stem + ".cvdft", "CVDF move bytes");
}

TEST(Inbox, AMaildirFillsTheTitlesReceiptsConfirmAndAnUnconfirmedMoveIsSentAgain) {
    const std::string dir = TempDir("inbox_maildir");
    const std::string maildir = dir + "Maildir/", outbox = dir + "outbox/";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir + sub);
    const auto challenge = ChallengeFile();
    WriteFile(maildir + "new/1.a",
              MailWith(kScheduler, "c1@tilt.test", "challenge.cvdft", challenge));
    WriteFile(maildir + "new/2.b",
              MailWith(kScheduler, "c2@tilt.test", "challenge.cvdft", challenge));
    // Somebody else's mail stays where it is, unread.
    WriteFile(maildir + "new/3.c",
              MailWith(kRival, "x@there.example", "challenge.cvdft", challenge));
    cv::Receipt r;
    r.messageId = "move.1@here.example";
    r.gameReference = 77;
    r.note = "relayed match 77";
    WriteFile(maildir + "new/4.d",
              MailWith(kScheduler, "rc1@tilt.test", cv::kReceiptFileName, cv::BuildReceiptFile(r)));
    // 2026-06-01 12:00 is 1780315200: one move confirmed by the receipt, one a day old.
    LedgerMove(dir, "move.1@here.example", "move.1_here.example", 1780315200 - 60);
    LedgerMove(dir, "move.2@here.example", "move.2_here.example", 1780315200 - 86400);
    WriteFile(dir + "profiles.cfg", ProfilesImage({{kLocal, "Sir Here"}}));

    const std::string script =
        "inbox-wait\nwait 160\nclick left 100 150\nwait 25\nscreenshot titles\ndump-gui\n"
        "dump-texts\npress inboxButton\nwait 10\ndump-gui\ndump-texts\npress resendButton\n"
        "wait 20\nscreenshot resent\ndump-texts\nquit\n";
    RunResult run = RunHeadless(script, dir, {"--frames", dir, "--clock", "2026-06-01 12:00"},
                                std::string("SchedulerAddress = ") + kScheduler +
                                    "\n[mail]\nTransport = outbox\nOutbox = " + outbox +
                                    "\nInbox = " + maildir + "\nResendAfter = 3600\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFile(dir + "Tiltmatch.log");
    auto dumps = Dumps(run.err);
    ASSERT_GE(dumps.size(), 2u) << run.err;
    // The first file opened itself; one more waits, one click away.
    EXPECT_EQ(Caption(dumps[0], "buttonOne"), "Respond");
    EXPECT_TRUE(Active(dumps[0], "inboxButton"));
    EXPECT_TRUE(Active(dumps[0], "resendButton"));
    EXPECT_NE(run.err.find("1 new file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("A move was not received"), std::string::npos);
    EXPECT_FALSE(Active(dumps[1], "inboxButton"));
    // Somebody else's mail was left unread, the scheduler's taken.
    EXPECT_TRUE(fs::exists(maildir + "new/3.c"));
    EXPECT_FALSE(fs::exists(maildir + "new/1.a"));
    EXPECT_TRUE(fs::exists(maildir + "cur/1.a:2,S"));
    // The receipt confirmed move 1; move 2 left again with its own Message-ID.
    EXPECT_NE(ReadFile(dir + "mail/ledger/move.1_here.example.ini").find("State = received"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir + "mail/ledger/move.1_here.example.ini").find("Reference = 77"),
              std::string::npos);
    EXPECT_NE(log.find("Ledger: <move.2@here.example> sent again"), std::string::npos) << log;
    bool resent = false;
    for (const auto& e : fs::directory_iterator(outbox))
        if (ReadFile(e.path().string()).find("Message-ID: <move.2@here.example>") !=
            std::string::npos)
            resent = true;
    EXPECT_TRUE(resent);
    EXPECT_NE(ReadFile(dir + "mail/ledger/move.2_here.example.ini").find("Resends = 1"),
              std::string::npos);
}

// A script waits for the other player's file once: the one the titles opened at start
// ends the first wait, and a second wait with nothing new ends the run when its time is
// up. if-state runs its command on that screen only.
TEST(Inbox, AScriptWaitsForEachGameFileOnceAndNotForever) {
    const std::string dir = TempDir("inbox_wait");
    const std::string maildir = dir + "Maildir/";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir + sub);
    WriteFile(maildir + "new/1.a",
              MailWith(kScheduler, "w1@tilt.test", "challenge.cvdft", ChallengeFile()));
    WriteFile(dir + "profiles.cfg", ProfilesImage({{kLocal, "Sir Here"}}));
    const std::string script =
        "wait 160\nclick left 100 150\nwait 25\ninbox-wait-file 60\nwait 5\n"
        "if-state 2 dump-texts\nif-state 1 dump-gui\ninbox-wait-file 1\nquit\n";
    RunResult run = RunHeadless(script, dir, {"--clock", "2026-06-01 12:00"},
                                std::string("SchedulerAddress = ") + kScheduler +
                                    "\n[mail]\nTransport = outbox\nInbox = " + maildir + "\n");
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("inbox-wait-file: no game file came within 1 s"), std::string::npos)
        << run.err;
    const auto dumps = Dumps(run.err);
    ASSERT_EQ(dumps.size(), 1u) << run.err;
    EXPECT_EQ(Caption(dumps[0], "buttonOne"), "Respond");
    EXPECT_EQ(run.err.find("text: "), std::string::npos);
}

// The mails of a Maildir (new/ and cur/) by the name they were given, with the flags the
// server keeps in the name.
std::string Flags(const std::string& maildir, const std::string& name) {
    for (const char* sub : {"new/", "cur/"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(maildir + sub, ec)) {
            const std::string n = e.path().filename().string();
            if (n.rfind(name, 0) != 0) continue;
            const size_t at = n.find(":2,");
            return at == std::string::npos ? "" : n.substr(at + 3);
        }
    }
    return "?";
}

TEST(Inbox, AnImapMailboxFillsTheTitlesAndLeavesOtherMailUnread) {
    if (!ImapServer::Installed())
        GTEST_SKIP() << ImapServer::kProgram
                     << " is not installed (Debian package dovecot-imapd); the IMAP "
                     << "inbox is not tested";
    // The IMAP server's users (dovecot's own when run as root) must reach this folder,
    // whatever the modes of the folders above the build tree: it lies in memory.
    const std::string dir = cvtest::MemoryTempDir("inbox_imap");
    const std::string maildir = dir + "Maildir/";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir + sub);
    const auto challenge = ChallengeFile();
    WriteFile(maildir + "new/1.a",
              MailWith(kScheduler, "i1@tilt.test", "challenge.cvdft", challenge));
    WriteFile(maildir + "new/2.b",
              MailWith(kScheduler, "i2@tilt.test", "challenge.cvdft", challenge));
    WriteFile(maildir + "new/3.c",
              MailWith(kRival, "ix@there.example", "challenge.cvdft", challenge));
    // A word from the scheduler without a game file is for the player to read.
    WriteFile(maildir + "new/4.d", std::string("From: ") + kScheduler + "\r\nTo: " + kLocal +
                                       "\r\nSubject: Corvane Tiltmatch news\r\nMessage-ID: "
                                       "<in@tilt.test>\r\n\r\nThe lists reopen at Whitsun.\r\n");
    ImapServer server;
    std::string why;
    ASSERT_TRUE(server.Start(dir + "dovecot/", "maildir:" + maildir, {maildir},
                             {{"knight", "tilt secret"}}, why))
        << why;
    WriteFile(dir + "imap.pass", "tilt secret\n");
    ::chmod((dir + "imap.pass").c_str(), 0600);
    WriteFile(dir + "profiles.cfg", ProfilesImage({{kLocal, "Sir Here"}}));

    const std::string script =
        "inbox-wait\nwait 160\nclick left 100 150\nwait 25\ndump-gui\ndump-texts\n"
        "press inboxButton\nwait 10\ndump-gui\nquit\n";
    // The address names no mailbox: the inbox is meant.
    RunResult run = RunHeadless(
        script, dir, {"--clock", "2026-06-01 12:00"},
        std::string("SchedulerAddress = ") + kScheduler +
            "\n[mail]\nTransport = outbox\nOutbox = " + dir +
            "outbox/\nInbox = imap://127.0.0.1:" + std::to_string(server.Port()) +
            "\nImapUser = knight\nImapPasswordFile = " + dir + "imap.pass\nImapRequireTls = 0\n");
    server.Stop();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = ReadFile(dir + "Tiltmatch.log");
    EXPECT_NE(log.find("Inbox: fetching the scheduler's mail from imap://127.0.0.1:"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("fetch failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("tilt secret"), std::string::npos);
    auto dumps = Dumps(run.err);
    ASSERT_GE(dumps.size(), 2u) << run.err;
    // The first challenge opened itself, the second waits one click away.
    EXPECT_EQ(Caption(dumps[0], "buttonOne"), "Respond") << log;
    EXPECT_TRUE(Active(dumps[0], "inboxButton"));
    EXPECT_NE(run.err.find("1 new file"), std::string::npos) << run.err;
    EXPECT_FALSE(Active(dumps[1], "inboxButton"));
    // The server marked the scheduler's game mails seen and left the others unread.
    EXPECT_EQ(Flags(maildir, "1.a"), "S");
    EXPECT_EQ(Flags(maildir, "2.b"), "S");
    EXPECT_EQ(Flags(maildir, "3.c").find('S'), std::string::npos);
    EXPECT_EQ(Flags(maildir, "4.d").find('S'), std::string::npos) << Flags(maildir, "4.d");
}

}  // namespace
