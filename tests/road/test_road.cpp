// The roads through the whole game, each from a fresh user folder and driven by the
// screens: a newcomer's first match against a house knight in local play, a challenge
// that leaves through a real SMTP server, and two players meeting through the herald.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cvutil/cvu_bytes.h"
#include "game/services/envelope.h"
#include "herald/herald_test_util.h"
#include "osutil/osutil.h"
#include "road/road_run.h"
#include "support/imap_server.h"
#include "support/mail_test_util.h"

namespace {

using namespace roadtest;
using cvtest::Caption;
using cvtest::Entered;
using cvtest::GameRun;
using cvtest::ShowsText;

constexpr const char* kAnna = "anna@north.test";
constexpr const char* kBert = "bert@south.test";
constexpr const char* kNewChallenge = "press buttonOne\nwait 8\n";
constexpr const char* kFindMeAnOpponent = "press findOpponent\nwait 6\npress buttonTwo\nwait 8\n";
std::string ByEmail(const std::string& address) {
    return "press idEmail\nwait 5\npress opponentText\nwait 5\ntype " + address +
           "\nwait 3\npress buttonTwo\nwait 8\n";
}

void Keep(const GameRun& run, const std::string& frame, const std::string& as) {
    cvtest::KeepFrame(run, frame, "road_frames", as);
}

// Every state change of the list, in this order.
void ExpectRoad(const std::string& err, const std::vector<int>& states) {
    size_t at = 0;
    for (size_t i = 0; i + 1 < states.size(); ++i) {
        const std::string step =
            "state: " + std::to_string(states[i]) + " -> " + std::to_string(states[i + 1]) + "\n";
        const size_t found = err.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << err.substr(at);
        at = found;
    }
}

// The lines of a run's trace from the playback that say what the knights did and who won.
std::vector<std::string> MatchAsSeen(const GameRun& run) {
    std::vector<std::string> out;
    const std::string from = run.After("-> 9\n");
    size_t at = 0;
    while ((at = from.find("playback: ", at)) != std::string::npos) {
        const size_t end = from.find('\n', at);
        const std::string line = from.substr(at, end - at);
        // The outcome names the winner as each player knows him (his own alias, the
        // other's address): the winner's index is what both must share.
        if (line.rfind("playback: outcome", 0) == 0)
            out.push_back(line.substr(line.rfind("\" winner ") + 2));
        else if (line.find(" knight ") != std::string::npos)
            out.push_back(line);
        at = end;
    }
    return out;
}

// The herald's file a profile grew by, and the profile as the game saved it.
void ExpectProfileGrewBy(const std::string& dir, const cv::ChunkFile& result) {
    const auto saved = SavedProfiles(dir);
    ASSERT_EQ(saved.size(), 1u) << dir;
    ASSERT_GE(ConfirmedPoints(result), 0);
    EXPECT_EQ(saved[0].Registered, 1);
    EXPECT_EQ(int64_t{saved[0].Counters[2]}, ConfirmedPoints(result));
    ASSERT_GE(LevelGiven(result), 0);
    EXPECT_EQ(saved[0].Level, LevelGiven(result));
}

// --- local play ---

TEST(Road, ANewcomerPlaysAHouseKnightAtOnceInLocalPlay) {
    const std::string dir = cvtest::TempDir("road_local");
    // The settings name only the folders: no scheduler, no transport.
    const GameRun run =
        RunIn(dir, std::string(kToTheTitles) + CreateProfile(kAnna, "Anna") + kNewChallenge +
                       kFindMeAnOpponent + StrategyCryAndSend(true) +
                       "herald-wait\nwait 2\n"
                       "press buttonTwo\nwait 10\n"  // No: back to the titles
                       "screenshot offered\ndump-gui\n" +
                       kThroughTheResult);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(ShowsText(run.r.err, "Local play")) << run.r.err;
    ExpectRoad(run.r.err, {1, 14, 1, 4, 6, 7, 16, 8, 1, 2, 9, 10, 11, 12});
    EXPECT_EQ(Caption(run.After("state: 8 -> 1"), "buttonOne"), "View Match") << run.r.err;
    for (const char* frame : {"titles", "offered", "result", "outcome", "victory", "levelup"})
        Keep(run, frame, std::string("local_") + frame);

    // The herald's file, as the game took it from its inbox, made the profile grow.
    const auto received = mailtest::ListFolder(dir + "received/");
    ASSERT_EQ(received.size(), 1u);
    const std::string text = cvtest::ReadFile(dir + "received/" + received[0]);
    cv::ChunkFile result;
    ASSERT_GT(result.ReadFromBuffer(std::vector<uint8_t>(text.begin(), text.end())), 0u);
    ExpectProfileGrewBy(dir, result);
    EXPECT_TRUE(HeraldProcesses(dir).empty());

    // A challenge sent just before quitting is decided by the next start.
    const GameRun second = RunIn(dir, std::string(kToTheTitles) + kNewChallenge +
                                          kFindMeAnOpponent + StrategyCryAndSend(true));
    ASSERT_EQ(second.r.exitCode, 0) << second.r.err;
    EXPECT_TRUE(HeraldProcesses(dir).empty());
    const GameRun third = RunIn(dir, std::string(kToTheTitles) + "herald-wait\nwait 4\ndump-gui\n");
    ASSERT_EQ(third.r.exitCode, 0) << third.r.err;
    const auto dumps = cvtest::Dumps(third.r.err);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(Caption(dumps[1], "buttonOne"), "View Match") << third.r.err;
    EXPECT_EQ(mailtest::ListFolder(dir + "received/").size(), 2u);
    EXPECT_TRUE(HeraldProcesses(dir).empty());
}

// --- mail play ---

std::string MailPlay(const std::string& url, const std::string& scheduler = "") {
    return (scheduler.empty() ? "" : "SchedulerAddress = " + scheduler + "\n") +
           "[mail]\nTransport = smtp\nSmtpUrl = " + url + "\n";
}

TEST(Road, AChallengeByEmailReachesTheSchedulerWithTheTurnChosenOnTheScreens) {
    const std::string folder = cvtest::TempDir("road_smtp");
    mailtest::SmtpServer server;
    ASSERT_TRUE(server.Start(folder));
    const std::string dir = cvtest::TempDir("road_challenger");
    const GameRun run = RunIn(dir,
                              std::string(kToTheTitles) + CreateProfile(kAnna, "Anna") +
                                  kNewChallenge + ByEmail(kBert) + StrategyCryAndSend(true),
                              MailPlay(server.Url()));
    server.Stop();
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_TRUE(ShowsText(run.r.err, "Herald: scheduler@tiltmatch.corvane.example"));
    ExpectRoad(run.r.err, {1, 14, 1, 4, 6, 7, 16, 8});
    Keep(run, "sent", "smtp_sent");

    ASSERT_EQ(mailtest::ListFolder(folder), (std::vector<std::string>{"1.eml", "1.env"}));
    EXPECT_EQ(cvtest::ReadFile(folder + "1.env"),
              std::string(kAnna) + "\nscheduler@tiltmatch.corvane.example\n");
    const mailtest::ParsedMail mail = mailtest::ParseMail(folder + "1.eml");
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.Header("Subject"), "Corvane Tiltmatch challenge from Anna");
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].name, "challenge.cvdft");

    // The project's own reader finds the turn and the sender chosen on the screens.
    cv::ChunkFile file;
    ASSERT_EQ(file.ReadFromBuffer(mail.attachments[0].bytes), mail.attachments[0].bytes.size());
    const cv::Chunk* info = file.FindChunk(cv::kChunkFileInfo);
    const cv::Chunk* game = file.FindChunk(cv::kChunkGameData);
    const cv::Chunk* sender = file.FindChunk(cv::kChunkSender);
    ASSERT_TRUE(info && game && sender);
    EXPECT_EQ(cv::GetS32(info->Bytes(), 329), 0);  // a new challenge: no reference yet
    EXPECT_EQ(cv::GetText(info->Bytes(), 333, 64), kAnna);
    EXPECT_EQ(cv::GetText(info->Bytes(), 397, 64), kBert);
    cv::TurnRecord expected = ChosenTurn(true);
    const cv::Profile profile = CreatedProfile(kAnna, "Anna");
    expected.Character = profile.Character;
    EXPECT_EQ(game->data, cvtest::Vec(expected.Bytes()));
    EXPECT_EQ(sender->data, cvtest::Vec(cv::BuildSenderRecord(profile).Bytes()));
}

// --- two players and the herald ---

// How the herald's mail reaches it: its Maildir read directly, as a mail host's fetcher
// would leave it, or the same Maildir served by a private IMAP server and read over
// `tiltmatch-herald imap`.
enum class Intake { Maildir, Imap };

struct Herald {
    std::string dir, config;
    std::string imapUrl;  // set: each pass reads this mailbox
    Herald(const std::string& folder, const std::string& url, const std::string& extra = "")
        : dir(folder) {
        config = dir + "herald.ini";
        cvtest::WriteFile(config, std::string("[herald]\nAddress = ") + heraldtest::kHeraldAddress +
                                      "\nStateDir = " + dir + "state\n" + extra +
                                      "[mail]\nTransport = smtp\n"
                                      "SmtpUrl = " +
                                      url + "\n");
    }
    // One pass over the herald's mail.
    int Pass(const std::string& maildir) const {
        std::string out;
        if (!imapUrl.empty())
            return cv::os::RunProgram({CV_HERALD_EXE, "--config", config, "imap", imapUrl}, nullptr,
                                      &out);
        return cv::os::RunProgram({CV_HERALD_EXE, "--config", config, "maildir", maildir}, nullptr,
                                  &out);
    }
};

// The one mail of a Maildir not yet seen (they are marked by moving them to cur/).
std::optional<cv::ChunkFile> TakeMail(const std::string& maildir, std::string* subject = nullptr) {
    const auto mail = MaildirMail(maildir);
    if (mail.size() != 1) return std::nullopt;
    if (subject) *subject = ReadMail(mail[0]).subject;
    auto file = AttachedFile(mail[0]);
    std::error_code ec;
    std::filesystem::create_directories(maildir + "cur", ec);
    std::filesystem::rename(
        mail[0], maildir + "cur/" + std::filesystem::path(mail[0]).filename().string(), ec);
    return file;
}

// What a player's mail program does with a game file: it saves it and opens it with the game.
std::string Save(const std::string& dir, const std::string& name, cv::ChunkFile& f) {
    const std::string path = dir + name;
    EXPECT_EQ(f.WriteToFile(path), 1);
    return path;
}

constexpr const char* kImapPassword = "lances at dawn";

void MeetThroughTheHerald(Intake intake) {
    const bool imap = intake == Intake::Imap;
    // Run as root, the IMAP server's own users must reach the herald's Maildir and read
    // what the SMTP server writes into it.
    const std::string mailhost =
        imap ? cvtest::MemoryTempDir("road_imap_mailhost") : cvtest::TempDir("road_mailhost");
    const std::string heraldBox = mailhost + heraldtest::kHeraldAddress + "/";
    const mode_t umask = ::umask(022);
    mailtest::SmtpServer server;
    const bool started = server.Start(mailhost, true);
    ::umask(umask);
    ASSERT_TRUE(started);
    cvtest::ImapServer imapServer;
    const std::string heraldDir = cvtest::TempDir(imap ? "road_imap_herald" : "road_herald");
    std::string extra;
    if (imap) {
        for (const char* sub : {"new", "cur", "tmp"})
            std::filesystem::create_directories(heraldBox + sub);
        std::string why;
        ASSERT_TRUE(imapServer.Start(cvtest::MemoryTempDir("road_imap") + "dovecot/",
                                     "maildir:" + heraldBox, {heraldBox},
                                     {{"herald", kImapPassword}}, why))
            << why;
        cvtest::WriteFile(heraldDir + "imap.pass", std::string(kImapPassword) + "\n");
        ::chmod((heraldDir + "imap.pass").c_str(), 0600);
        extra = "ImapUser = herald\nImapPasswordFile = " + heraldDir + "imap.pass\n";
    }
    Herald herald(heraldDir, server.Url(), extra);
    if (imap) herald.imapUrl = imapServer.Url() + "/INBOX";
    const std::string boxA = mailhost + kAnna + "/", boxB = mailhost + kBert + "/";
    const std::string dirA = cvtest::TempDir("road_anna"), dirB = cvtest::TempDir("road_bert");
    const std::string settings = MailPlay(server.Url(), heraldtest::kHeraldAddress);

    // A creates a profile and challenges B by e-mail; the herald relays the challenge.
    const GameRun a1 = RunIn(dirA,
                             std::string(kToTheTitles) + CreateProfile(kAnna, "Anna") +
                                 kNewChallenge + ByEmail(kBert) + StrategyCryAndSend(true),
                             settings);
    ASSERT_EQ(a1.r.exitCode, 0) << a1.r.err;
    ASSERT_EQ(herald.Pass(heraldBox), 0);
    std::string subject;
    auto challenge = TakeMail(boxB, &subject);
    ASSERT_TRUE(challenge) << "no challenge for B";
    EXPECT_EQ(subject, "Corvane Tiltmatch challenge from Anna");

    // B opens it, creates a profile, accepts and answers; the herald decides.
    const GameRun b1 = RunIn(dirB,
                             std::string(kToTheTitles) + CreateProfile("", "Bert") +
                                 "screenshot respond\ndump-gui\npress buttonOne\nwait 8\n"
                                 "screenshot challenged\npress forfeitAccept\nwait 8\n"
                                 "press buttonTwo\nwait 8\n" +
                                 StrategyCryAndSend(false),
                             settings, {Save(dirB, "challenge.cvdft", *challenge)});
    ASSERT_EQ(b1.r.exitCode, 0) << b1.r.err;
    ExpectRoad(b1.r.err, {1, 14, 1, 2, 6, 7, 16, 8});
    Keep(b1, "challenged", "herald_challenged");
    ASSERT_EQ(herald.Pass(heraldBox), 0);
    auto resultA = TakeMail(boxA), resultB = TakeMail(boxB);
    ASSERT_TRUE(resultA && resultB);

    // Both play the match through; they see the same passes and the same winner.
    const GameRun a2 = RunIn(dirA, std::string(kToTheTitles) + kThroughTheResult, settings,
                             {Save(dirA, "result.cvdft", *resultA)});
    const GameRun b2 = RunIn(dirB, std::string(kToTheTitles) + kThroughTheResult, settings,
                             {Save(dirB, "result.cvdft", *resultB)});
    for (const GameRun* run : {&a2, &b2}) {
        ASSERT_EQ(run->r.exitCode, 0) << run->r.err;
        ExpectRoad(run->r.err, {1, 2, 9, 10, 11, 12});
    }
    Keep(a2, "result", "herald_result_a");
    Keep(b2, "victory", "herald_victory_b");
    const auto seenA = MatchAsSeen(a2), seenB = MatchAsSeen(b2);
    ASSERT_FALSE(seenA.empty()) << a2.r.err;
    EXPECT_EQ(seenA, seenB);
    ExpectProfileGrewBy(dirA, *resultA);
    ExpectProfileGrewBy(dirB, *resultB);

    // Then a Parleygram from B reaches A. The game has no Parleygram screen yet: its file
    // is built as the game writes it and submitted to the same server by curl.
    heraldtest::Knight bert = heraldtest::MakeKnight(kBert, "Bert");
    bert.registered = true;
    const std::string chatMail = dirB + "parleygram.eml";
    cvtest::WriteFile(
        chatMail, heraldtest::Mail(kBert, "chat1@south.test",
                                   {{"challenge.cvdft",
                                     heraldtest::ChatFile(bert, "Anna", "Well ridden, Anna!")}}));
    std::string out;
    ASSERT_EQ(cv::os::RunProgram({"curl", "-sS", server.Url(), "--mail-from", kBert, "--mail-rcpt",
                                  heraldtest::kHeraldAddress, "--upload-file", chatMail},
                                 nullptr, &out),
              0)
        << out;
    ASSERT_EQ(herald.Pass(heraldBox), 0);
    const auto chat = MaildirMail(boxA);
    ASSERT_EQ(chat.size(), 1u);
    const cv::IncomingMail got = ReadMail(chat[0]);
    EXPECT_EQ(got.subject, "Parleygram Message from Bert");
    EXPECT_EQ(got.firstLine, "Bert sends you a Parleygram:");
    server.Stop();
    if (imap) {
        imapServer.Stop();
        // Each mail was taken and then expunged; the password was never written down.
        EXPECT_TRUE(MaildirMail(heraldBox).empty());
        EXPECT_TRUE(mailtest::ListFolder(heraldBox + "cur/").empty());
        const std::string log = cvtest::ReadFile(heraldDir + "state/herald.log");
        EXPECT_NE(log.find("imap: 1 mail(s) taken from imap://127.0.0.1:"), std::string::npos)
            << log;
        EXPECT_EQ(log.find("lances"), std::string::npos) << log;
    }
}

TEST(Road, TwoPlayersMeetThroughTheHeraldAndSeeOneMatch) {
    MeetThroughTheHerald(Intake::Maildir);
}

// The same road with the herald reading its mailbox over IMAP.
TEST(Road, TwoPlayersMeetThroughAHeraldReadingItsMailOverImap) {
    if (!cvtest::ImapServer::Installed())
        GTEST_SKIP() << cvtest::ImapServer::kProgram
                     << " is not installed (Debian package dovecot-imapd); the herald's IMAP "
                        "intake is not tested";
    MeetThroughTheHerald(Intake::Imap);
}

// The one move of a player's ledger, as the game keeps it.
std::string LedgerMove(const std::string& dir) {
    for (const std::string& name : mailtest::ListFolder(dir + "mail/ledger/"))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ini")
            return cvtest::ReadFile(dir + "mail/ledger/" + name);
    return std::string();
}

// The Message-IDs of the receipts the server took for address, lost or delivered.
std::vector<std::string> ReceiptsTakenFor(const std::string& folder, const std::string& address) {
    std::vector<std::string> out;
    for (const std::string& name : mailtest::ListFolder(folder)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".env") continue;
        const std::string stem = folder + name.substr(0, name.size() - 4);
        if (cvtest::ReadFile(stem + ".env").find("\n" + address + "\n") == std::string::npos)
            continue;
        const mailtest::ParsedMail mail = mailtest::ParseMail(stem + ".eml");
        if (mail.Header("Subject").rfind("Corvane Tiltmatch receipt", 0) == 0)
            out.push_back(mail.Header("Message-ID"));
    }
    return out;
}

// The mail host loses A's challenge on its way to the herald, then the herald's receipt on
// its way back. Each time A's titles offer the move again after the delay; the second copy
// the herald knows, and answers with the receipt it sent before.
TEST(Road, AMoveLostOnTheWayAndAReceiptLostOnTheWayBackAreSentAgainAndDecidedOnce) {
    const std::string mailhost = cvtest::TempDir("road_lost_mailhost");
    const std::string drop = cvtest::TempDir("road_lost_drop") + "drop";
    cvtest::WriteFile(drop, std::string(heraldtest::kHeraldAddress) + " 1\n" + kAnna + " 1\n");
    mailtest::SmtpServer server;
    ASSERT_TRUE(server.Start(mailhost, true, drop));
    const Herald herald(cvtest::TempDir("road_lost_herald"), server.Url());
    const std::string heraldBox = mailhost + heraldtest::kHeraldAddress + "/";
    const std::string boxA = mailhost + kAnna + "/", boxB = mailhost + kBert + "/";
    const std::string dirA = cvtest::TempDir("road_lost_anna");
    const std::string dirB = cvtest::TempDir("road_lost_bert");
    const std::string settings = MailPlay(server.Url(), heraldtest::kHeraldAddress);
    const std::string settingsA = settings + "Inbox = " + boxA + "\nResendAfter = 3600\n";
    const auto at = [](const char* time) { return std::vector<std::string>{"--clock", time}; };
    const std::string resend = std::string(kToTheTitles) +
                               "inbox-wait\nwait 10\ndump-gui\ndump-texts\n"
                               "press resendButton\nwait 20\ndump-gui\n";

    const GameRun a1 = RunIn(dirA,
                             std::string(kToTheTitles) + CreateProfile(kAnna, "Anna") +
                                 kNewChallenge + ByEmail(kBert) + StrategyCryAndSend(true),
                             settingsA);
    ASSERT_EQ(a1.r.exitCode, 0) << a1.r.err;
    EXPECT_TRUE(MaildirMail(heraldBox).empty());

    // Past the delay the titles offer the move; one press sends it, and the herald
    // relays it. Its receipt is lost in turn.
    for (const char* time : {"2026-06-01 13:30", "2026-06-01 15:00"}) {
        SCOPED_TRACE(time);
        const GameRun a = RunIn(dirA, resend, settingsA, at(time));
        ASSERT_EQ(a.r.exitCode, 0) << a.r.err;
        const auto dumps = cvtest::Dumps(a.r.err);
        ASSERT_GE(dumps.size(), 3u) << a.r.err;
        EXPECT_TRUE(cvtest::Active(dumps[1], "resendButton")) << dumps[1];
        EXPECT_TRUE(ShowsText(a.r.err, "A move was not received"));
        EXPECT_NE(a.log.find("> sent again"), std::string::npos) << a.log;
        EXPECT_NE(LedgerMove(dirA).find("State = sent"), std::string::npos);
        ASSERT_EQ(herald.Pass(heraldBox), 0);
    }
    // B was challenged once; A's receipt came the second time, the same as the lost one.
    auto challenge = TakeMail(boxB);
    ASSERT_TRUE(challenge) << "not one challenge for B";
    const auto receipts = ReceiptsTakenFor(mailhost, kAnna);
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0], receipts[1]);

    const GameRun b1 = RunIn(dirB,
                             std::string(kToTheTitles) + CreateProfile("", "Bert") +
                                 "press buttonOne\nwait 8\npress forfeitAccept\nwait 8\n"
                                 "press buttonTwo\nwait 8\n" +
                                 StrategyCryAndSend(false),
                             settings, {Save(dirB, "challenge.cvdft", *challenge)});
    ASSERT_EQ(b1.r.exitCode, 0) << b1.r.err;
    ASSERT_EQ(herald.Pass(heraldBox), 0);
    ASSERT_EQ(herald.Pass(heraldBox), 0);
    // One result each: the match was decided once.
    EXPECT_EQ(MaildirMail(boxA).size(), 1u);
    EXPECT_EQ(MaildirMail(boxB).size(), 1u);

    // A's game takes the receipt and the result: the move is decided, nothing offered.
    const GameRun a4 = RunIn(dirA, std::string(kToTheTitles) + "inbox-wait\nwait 10\ndump-gui\n",
                             settingsA, at("2026-06-01 18:00"));
    ASSERT_EQ(a4.r.exitCode, 0) << a4.r.err;
    const auto dumps = cvtest::Dumps(a4.r.err);
    ASSERT_GE(dumps.size(), 2u) << a4.r.err;
    EXPECT_FALSE(cvtest::Active(dumps.back(), "resendButton"));
    EXPECT_EQ(Caption(dumps.back(), "buttonOne"), "View Match") << a4.r.err;
    EXPECT_NE(LedgerMove(dirA).find("State = decided"), std::string::npos) << LedgerMove(dirA);
    server.Stop();
}

// The result file a game took from its inbox and kept (received/), read back.
std::optional<cv::ChunkFile> KeptResult(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir + "received/", ec)) {
        const std::string bytes = cvtest::ReadFile(e.path());
        cv::ChunkFile f;
        if (f.ReadFromBuffer(std::span<const uint8_t>(
                reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) == bytes.size() &&
            f.FindChunk(cv::kChunkProfileConfirmation))
            return f;
    }
    return std::nullopt;
}

// The two players of TwoPlayersMeetThroughTheHeraldAndSeeOneMatch once more, but each
// game fetches its own mail from its mailbox (inboxA, inboxB: the [mail] keys that name
// it) and opens what came on the titles: nothing is carried from one program to another.
// The herald takes its Maildir as a mail host's fetcher would run it.
void PlayFromTheirOwnMailboxes(const std::string& tag, const mailtest::SmtpServer& server,
                               const std::string& mailhost, const std::string& inboxA,
                               const std::string& inboxB) {
    const Herald herald(cvtest::TempDir("road_" + tag + "_herald"), server.Url());
    const std::string heraldBox = mailhost + heraldtest::kHeraldAddress + "/";
    const std::string boxA = mailhost + kAnna + "/", boxB = mailhost + kBert + "/";
    const std::string dirA = cvtest::TempDir("road_" + tag + "_anna");
    const std::string dirB = cvtest::TempDir("road_" + tag + "_bert");
    const std::string settings = MailPlay(server.Url(), heraldtest::kHeraldAddress);
    const std::string fetched = std::string("inbox-wait\n") + kToTheTitles;

    const GameRun a1 = RunIn(dirA,
                             std::string(kToTheTitles) + CreateProfile(kAnna, "Anna") +
                                 kNewChallenge + ByEmail(kBert) + StrategyCryAndSend(true),
                             settings + inboxA);
    ASSERT_EQ(a1.r.exitCode, 0) << a1.r.err;
    ASSERT_EQ(herald.Pass(heraldBox), 0);

    // B's game brings the challenge in and opens it on the titles: he makes a profile,
    // responds, accepts the forfeit and answers.
    const GameRun b1 = RunIn(dirB,
                             fetched + CreateProfile("", "Bert") +
                                 "dump-gui\npress buttonOne\nwait 8\nscreenshot challenged\n"
                                 "press forfeitAccept\nwait 8\npress buttonTwo\nwait 8\n" +
                                 StrategyCryAndSend(false),
                             settings + inboxB);
    ASSERT_EQ(b1.r.exitCode, 0) << b1.r.err;
    ExpectRoad(b1.r.err, {1, 14, 1, 2, 6, 7, 16, 8});
    EXPECT_NE(b1.log.find("Inbox: opening "), std::string::npos) << b1.log;
    Keep(b1, "challenged", tag + "_challenged");
    ASSERT_EQ(herald.Pass(heraldBox), 0);

    // Each game finds its result waiting, and both see the same match.
    const GameRun a2 = RunIn(dirA, fetched + kThroughTheResult, settings + inboxA);
    const GameRun b2 = RunIn(dirB, fetched + kThroughTheResult, settings + inboxB);
    for (const GameRun* run : {&a2, &b2}) {
        ASSERT_EQ(run->r.exitCode, 0) << run->r.err;
        const auto dumps = cvtest::Dumps(run->r.err);
        ASSERT_FALSE(dumps.empty()) << run->r.err;
        EXPECT_EQ(Caption(dumps.front(), "buttonOne"), "View Match") << run->log;
        ExpectRoad(run->r.err, {1, 2, 9, 10, 11, 12});
    }
    Keep(a2, "result", tag + "_result_a");
    const auto seenA = MatchAsSeen(a2), seenB = MatchAsSeen(b2);
    ASSERT_FALSE(seenA.empty()) << a2.r.err;
    EXPECT_EQ(seenA, seenB);
    const auto resultA = KeptResult(dirA), resultB = KeptResult(dirB);
    ASSERT_TRUE(resultA && resultB);
    ExpectProfileGrewBy(dirA, *resultA);
    ExpectProfileGrewBy(dirB, *resultB);
    // Every mail was taken, the receipts into the ledgers: each move is decided.
    EXPECT_TRUE(MaildirMail(boxA).empty());
    EXPECT_TRUE(MaildirMail(boxB).empty());
    EXPECT_NE(LedgerMove(dirA).find("State = decided"), std::string::npos) << LedgerMove(dirA);
    EXPECT_NE(LedgerMove(dirB).find("State = decided"), std::string::npos) << LedgerMove(dirB);
}

TEST(Road, TwoPlayersWhoseGamesFetchTheirOwnMaildirsPlayOneMatch) {
    const std::string mailhost = cvtest::TempDir("road_maildirs_mailhost");
    mailtest::SmtpServer server;
    ASSERT_TRUE(server.Start(mailhost, true));
    PlayFromTheirOwnMailboxes("maildirs", server, mailhost, "Inbox = " + mailhost + kAnna + "/\n",
                              "Inbox = " + mailhost + kBert + "/\n");
    server.Stop();
}

TEST(Road, TwoPlayersWhoseGamesFetchOverImapPlayOneMatch) {
    if (!cvtest::ImapServer::Installed())
        GTEST_SKIP() << cvtest::ImapServer::kProgram
                     << " is not installed (Debian package dovecot-imapd)";
    // The IMAP server's users must reach the mail host's folders: they lie in memory.
    const std::string dir = cvtest::MemoryTempDir("road_imap");
    const std::string mailhost = dir + "mailhost/";
    // Each knight's Maildir is the SMTP server's delivery folder for his address and the
    // IMAP server's mailbox of the login of that name.
    std::vector<std::string> boxes;
    for (const char* address : {kAnna, kBert, heraldtest::kHeraldAddress}) {
        for (const char* sub : {"new", "cur", "tmp"})
            std::filesystem::create_directories(mailhost + address + "/" + sub);
        if (std::string(address) != heraldtest::kHeraldAddress) boxes.push_back(mailhost + address);
    }
    cvtest::ImapServer imap;
    std::string why;
    ASSERT_TRUE(imap.Start(dir + "dovecot/", "maildir:" + mailhost + "%u", boxes,
                           {{kAnna, "anna rides"}, {kBert, "bert rides"}}, why))
        << why;
    mailtest::SmtpServer server;
    ASSERT_TRUE(server.Start(mailhost, true));
    const auto inbox = [&](const std::string& login, const std::string& password) {
        const std::string file = dir + login + ".pass";
        cvtest::WriteFile(file, password + "\n");
        ::chmod(file.c_str(), 0600);
        return "Inbox = " + imap.Url() + "/INBOX\nImapUser = " + login +
               "\nImapPasswordFile = " + file + "\nImapRequireTls = 0\n";
    };
    PlayFromTheirOwnMailboxes("imap", server, mailhost, inbox(kAnna, "anna rides"),
                              inbox(kBert, "bert rides"));
    server.Stop();
    imap.Stop();
}

}  // namespace
