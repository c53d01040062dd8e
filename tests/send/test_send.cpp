// The sending, play-again and quit screens, run headless from a fresh start: a real SMTP
// server on 127.0.0.1 (or a stand-in sendmail program) receives what the game sends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "game/match/profiles.h"
#include "game/services/envelope.h"
#include "support/mail_test_util.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNormalGame = 8;
// The response must carry this number back, and it also appears in the file name of an unsent
// copy.
constexpr int32_t kReference = 77;
constexpr const char* kLocal = "knight@here.example";
constexpr const char* kAlias = "Sir Here";
constexpr const char* kRival = "rival@there.example";
// The response is mailed here, not to the rival, whose address travels inside the attachment.
constexpr const char* kScheduler = "scheduler@tiltmatch.corvane.example";

// The address must match one of the two players in the received file; the other one is then taken
// as the opponent.
cv::Profile LocalProfile() {
    cv::Profile p = cv::Profile::NewDefault();
    p.Email.Set(kLocal);
    p.Alias.Set(kAlias);
    return p;
}

std::string ProfilesImage(const cv::Profile& profile = LocalProfile()) {
    return cvtest::ProfilesImageOf({profile});
}

using cvtest::Vec;

// Returns void because the ASSERT macros need it. A failed assertion leaves just this function:
// the test is marked as failed, but Start goes on to run the game.
void WriteReceived(const std::string& path, const std::string& player0, const std::string& player1,
                   const std::vector<uint8_t>& gameData) {
    cv::ChunkFile f;
    auto info = cv::BuildFileInfo(kNormalGame, "notice", kReference, player0, player1).Bytes();
    f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(gameData.size()), gameData.data());
    // The end chunk closes the file, so it has to be added after the others.
    f.AddEndChunk();
    ASSERT_EQ(f.WriteToFile(path), 1);
}

// The forfeit comes back in the response once accepted, whereas the character does not: the answer
// names the local player's own.
std::vector<uint8_t> ChallengeData() {
    cv::ChallengeRecord c;
    c.Level = 2;
    c.Character = 1;
    c.Forfeit.Set("A fine goose");
    return Vec(c.Bytes());
}

std::vector<uint8_t> ResultData() {
    cv::ResultRecord r;
    r.WeatherFlags = 265;
    return Vec(r.Bytes());
}

// The shipped installation with two buttons added to the challenged screen: they stand in
// for the equipment, actions and result screens that lead on to states 8 and 12.
std::string ShortcutInstall() {
    // Built on the first call and shared by every later run in this process, so a test must not
    // change anything in it.
    static std::string dir;
    if (!dir.empty()) return dir;
    dir = cvtest::TempDir("send_install");
    for (const auto& e : fs::directory_iterator(CV_BASE_DIR)) {
        std::string entry = e.path().filename().string();
        // The brc folder is made below as a real folder. Were it a link, the altered intro.brc
        // would be written into the shipped installation.
        if (entry == "brc" || entry == "Tiltmatch.log" || entry == "frames") continue;
        // The target is made absolute, because a relative one would be looked up from the folder
        // of the link.
        fs::create_symlink(fs::canonical(e.path()), dir + entry);
    }
    fs::create_directory(dir + "brc");
    for (const auto& e : fs::directory_iterator(std::string(CV_BASE_DIR) + "/brc")) {
        std::string entry = e.path().filename().string();
        // intro.brc is not linked for the same reason: writing through the link would change the
        // shipped file.
        if (entry != "intro.brc") fs::create_symlink(fs::canonical(e.path()), dir + "brc/" + entry);
    }
    std::string intro = cvtest::ReadFile(std::string(CV_BASE_DIR) + "/brc/intro.brc");
    // The first number after DATA is the state the button leads to: 8 is the sending screen, 12
    // play again. The scripts press both buttons by the names given here.
    intro +=
        "BUTTON toSend\n\tPOSITION 290 226\n\tSIZE 120 28\n\tIMAGE buttonsmall\n\tLABEL Send\n"
        "\tCALLBACK CHANGEGAMEMODE\n\tDATA 8 0\nEND\n"
        "BUTTON toPlayAgain\n\tPOSITION 290 190\n\tSIZE 120 28\n\tIMAGE buttonsmall\n"
        "\tLABEL Again\n\tCALLBACK CHANGEGAMEMODE\n\tDATA 12 0\nEND\n";
    cvtest::WriteFile(dir + "brc/intro.brc", intro);
    return dir;
}

// What a finished run leaves to look at. State changes, GUI dumps and error boxes are read from
// r.err, while the lines of the sending and quit screens are in log. Both folder paths end in a
// slash, so file names are simply appended.
struct GameRun {
    cvtest::RunResult r;
    std::string dir, log;
    std::string sent;  // the sent folder
};

// From a fresh start with one profile and the received file, through the titles'
// Respond (or View Match) to the challenged screen; then `then`.
GameRun Start(const std::string& name, const std::string& player0, const std::string& player1,
              const std::vector<uint8_t>& received, const std::string& then,
              const std::string& mailSettings, const cv::Profile& profile = LocalProfile()) {
    GameRun run;
    run.dir = cvtest::TempDir("send_" + name);
    run.sent = run.dir + "mail/sent/";
    cvtest::WriteFile(run.dir + "profiles.cfg", ProfilesImage(profile));
    WriteReceived(run.dir + "received.cvdft", player0, player1, received);
    // The waits let the titles come up before the click, and buttonOne then opens the received
    // file. When `then` begins the game is in state 2, the challenged screen.
    const std::string script =
        "wait 160\nclick left 100 150\nwait 25\npress buttonOne\nwait 8\n" + then;
    // Pictures go to the run's own folder, where KeepFrame looks for them, and the fixed clock
    // makes a run independent of the day. InstallDir stands before mailSettings because those open
    // a [mail] section, which would otherwise take the key in.
    run.r = cvtest::RunHeadless(
        script, run.dir,
        {"--frames", run.dir, "--clock", "2026-06-01 12:00", run.dir + "received.cvdft"},
        "InstallDir = " + ShortcutInstall() + "\n" + mailSettings);
    run.log = cvtest::ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

// The timeout is in seconds. A test that wants something else to end the send must pass one long
// enough not to interfere.
std::string SmtpSettings(const std::string& url, int timeout = 60) {
    return "[mail]\nTransport = smtp\nSmtpUrl = " + url +
           "\nSmtpTimeout = " + std::to_string(timeout) + "\n";
}

// Copies a screenshot out of the run's folder under a lasting name, replacing that of an earlier
// run. The copy resets ec, so the check speaks for the copy alone: a screenshot the script never
// took fails the test here.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/send_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each of the texts comes after the one before it.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) return false;
        at += p.size();
    }
    return true;
}

// Reads the caption from the last dump that has the widget, so an earlier dump needs the text cut
// off before the later one. The space after the name keeps a longer name from matching. The
// caption runs from the first to the last quote on the line, which keeps quotes inside it; a
// widget never dumped gives "?".
std::string Caption(const std::string& text, const std::string& name) {
    size_t at = text.rfind("gui: " + name + " ");
    if (at == std::string::npos) return "?";
    size_t q = text.find('"', at), end = text.find('\n', at);
    return text.substr(q + 1, text.rfind('"', end) - q - 1);
}
// Bit 0 of the hexadecimal flags says whether the widget is active, so 0x3 is active and 0x2 is
// not. As in Caption the last dump counts. A widget missing from the dump also gives false, so a
// false result alone does not prove that it was there.
bool Active(const std::string& text, const std::string& name) {
    size_t at = text.rfind("gui: " + name + " ");
    size_t flags = at == std::string::npos ? at : text.find(" 0x", at);
    return flags != std::string::npos && (std::stoul(text.substr(flags + 3), nullptr, 16) & 1);
}

// Accept the forfeit, then on to the sending screen.
constexpr const char* kToSend = "press forfeitAccept\nwait 8\npress toSend\nwait 8\n";

// --- the answer to a received challenge, end to end ---

TEST(Send, AResponseReachesTheSchedulerAndANewChallengeStartsClean) {
    std::string inbox = cvtest::TempDir("send_inbox");
    mailtest::SmtpServer server;
    ASSERT_TRUE(server.Start(inbox));
    // await-send holds the script until the send has ended, so the first picture shows it under
    // way and the second its outcome. buttonTwo then leaves for the titles, which the second dump
    // records.
    GameRun run = Start("response", kRival, kLocal, ChallengeData(),
                        std::string(kToSend) +
                            "screenshot sending\nawait-send\nwait 4\nscreenshot sent\ndump-gui\n"
                            "press buttonTwo\nwait 8\ndump-gui\nquit\nwait 2\n",
                        SmtpSettings(server.Url()));
    // Stopped before the inbox is read, so the folder cannot change while it is examined.
    server.Stop();
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("state: 2 -> 8"), std::string::npos) << run.r.err;

    // Exactly one mail, to the scheduler, with the subject and body of a response.
    ASSERT_EQ(mailtest::ListFolder(inbox), (std::vector<std::string>{"1.eml", "1.env"}));
    // The line breaks on both sides make the address match as a whole line and not as part of a
    // longer one.
    EXPECT_NE(cvtest::ReadFile(inbox + "1.env").find("\n" + std::string(kScheduler) + "\n"),
              std::string::npos);
    mailtest::ParsedMail mail = mailtest::ParseMail(inbox + "1.eml");
    ASSERT_TRUE(mail.ok);
    EXPECT_EQ(mail.Header("Subject"), "Corvane Tiltmatch response from Sir Here");
    EXPECT_NE(mail.text.find("Corvane Tiltmatch\nFrom: Sir Here\n\nCreated: "), std::string::npos)
        << mail.text;
    ASSERT_EQ(mail.attachments.size(), 1u);
    EXPECT_EQ(mail.attachments[0].name, "challenge.cvdft");

    // The attachment, read back by the game's own reader: the chunks in order, the
    // challenge's reference, the turn chosen on the screens and the sender.
    cv::ChunkFile file;
    // The reader returns how many bytes it took; equality with the size shows that nothing trails
    // the last chunk.
    ASSERT_EQ(file.ReadFromBuffer(mail.attachments[0].bytes), mail.attachments[0].bytes.size());
    std::vector<int32_t> ids;
    for (const cv::Chunk& c : file.Chunks()) ids.push_back(c.id);
    // Comparing the whole list also rules out an extra or repeated chunk.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 6, 2, 255}));
    const cv::Chunk* info = file.FindChunk(cv::kChunkFileInfo);
    ASSERT_TRUE(info && info->HasData());
    EXPECT_EQ(cv::GetS32(info->Bytes(), cv::FileInfo::kReferenceOffset), kReference);
    // The players keep the places they had in the challenge: the sender of the answer is still
    // player 1.
    EXPECT_EQ(cv::GetText(info->Bytes(), cv::FileInfo::kPlayer0Offset, 64), kRival);
    EXPECT_EQ(cv::GetText(info->Bytes(), cv::FileInfo::kPlayer1Offset, 64), kLocal);
    // The script accepts the forfeit and skips the equipment and actions screens, so the other
    // fields keep the defaults of a new record. The bytes are compared whole, so a stray value in
    // any field fails.
    cv::TurnRecord expected;
    expected.Type = cv::kGameResponse;
    expected.Character = LocalProfile().Character;
    expected.Forfeit.Set("A fine goose");
    const cv::Chunk* turn = file.FindChunk(cv::kChunkGameData);
    ASSERT_TRUE(turn && turn->HasData());
    EXPECT_EQ(Vec(expected.Bytes()), turn->data);
    const cv::Chunk* sender = file.FindChunk(cv::kChunkSender);
    ASSERT_TRUE(sender && sender->HasData());
    EXPECT_EQ(Vec(cv::BuildSenderRecord(LocalProfile()).Bytes()), sender->data);

    // The kept copy, named by the move's own Message-ID (a resend replaces it).
    std::vector<std::string> kept = mailtest::ListFolder(run.sent);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(move\.\d+\.[0-9a-f]{16}_[a-z.]+\.eml)")))
        << kept[0];

    // What the screen said, and what followed: the titles with a new challenge.
    EXPECT_NE(run.log.find("send: \"Sending your response...\""), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("send: \"Your response has been sent\""), std::string::npos);
    EXPECT_NE(run.log.find("send: the response has left: a new challenge"), std::string::npos);
    EXPECT_NE(run.r.err.find("state: 8 -> 1"), std::string::npos);
    // The new challenge still belongs to the same profile, the first one in the file.
    EXPECT_NE(run.log.rfind("titles: LocalIndex 0"), std::string::npos);
    // The last dump is that of the titles. "New Challenge" in place of "Respond" shows that the
    // answered match was dropped.
    EXPECT_EQ(Caption(run.r.err, "buttonOne"), "New Challenge");
    KeepFrame(run, "sending", "send_sending_response");
    KeepFrame(run, "sent", "send_response_sent");
}

// --- failures ---

TEST(Send, ARefusedServerKeepsTheMatchAndAnUnsentCopy) {
    // A port that nobody listens on: the server is down.
    std::string inbox = cvtest::TempDir("send_down_inbox");
    // Starting and stopping a real server yields a port that was free a moment ago; a fixed number
    // might be in use by another program.
    mailtest::SmtpServer gone;
    ASSERT_TRUE(gone.Start(inbox));
    const std::string url = gone.Url();
    gone.Stop();
    GameRun run = Start("refused", kRival, kLocal, ChallengeData(),
                        std::string(kToSend) +
                            "await-send\nwait 4\nscreenshot failed\ndump-gui\n"
                            "press buttonTwo\nwait 8\ndump-gui\nquit\nwait 2\n",
                        SmtpSettings(url));
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(
        run.r.err.find(
            "[Corvane Tiltmatch!] An error has occurred:\nUnable to create the game data file."),
        std::string::npos)
        << run.r.err;
    EXPECT_NE(run.log.find("send: \"Your response could not be sent\""), std::string::npos)
        << run.log;
    // The second dump shows the titles, and Active reads the last one it finds, so the text is cut
    // where the sending screen is left.
    std::string gui = run.r.err.substr(0, run.r.err.find("state: 8 -> 1"));
    EXPECT_TRUE(Active(gui, "sendRetry"));
    // The send is over, so there is nothing left to cancel.
    EXPECT_FALSE(Active(gui, "sendCancel"));
    std::vector<std::string> kept = mailtest::ListFolder(run.sent);
    ASSERT_EQ(kept.size(), 1u);
    // An unsent copy is named by time, kind of move and reference, unlike a sent one, which
    // carries its Message-ID.
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(\d{8}-\d{6}-response-77-unsent\.eml)")))
        << kept[0];
    // No reset: the titles still offer to respond to the challenge.
    EXPECT_EQ(run.log.find("a new challenge"), std::string::npos);
    // Compare the response that did leave, after which the same button reads "New Challenge".
    EXPECT_EQ(Caption(run.r.err, "buttonOne"), "Respond");
    KeepFrame(run, "failed", "send_failed");
}

// A move the herald would refuse is stopped before anything is written or mailed, with
// the herald's reason; the same screens with the items owned send it.
TEST(Send, AMoveTheHeraldWouldRefuseNeverLeaves) {
    // The last row is the control: the same script with nothing lacking must send, which shows
    // that the refusals come from the missing item and not from the setup.
    const struct {
        const char* name;
        int kind;  // the kind whose chosen item the profile lacks; -1: nothing lacking
        const char* reason;
    } cases[] = {
        {"no_lance", cv::kLance, "the lance chosen (slot 1) is not an item you own"},
        {"no_armour", cv::kArmour, "the armour chosen (slot 1) is not an item you own"},
        {"no_horse", cv::kHorse, "the horse chosen (slot 1) is not an item you own"},
        {"all_owned", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string inbox = cvtest::TempDir(std::string("send_check_inbox_") + c.name);
        mailtest::SmtpServer server;
        ASSERT_TRUE(server.Start(inbox));
        cv::Profile profile = LocalProfile();
        // Slot 0 is the one the move uses by default, and an empty item there counts as not owned.
        // The messages count slots from one, hence "slot 1".
        if (c.kind >= 0) profile.Equipment[c.kind][0] = cv::EquipmentItem();
        GameRun run = Start(std::string("check_") + c.name, kRival, kLocal, ChallengeData(),
                            std::string(kToSend) +
                                "await-send\nwait 4\nscreenshot refused\ndump-gui\nquit\nwait 2\n",
                            SmtpSettings(server.Url()), profile);
        server.Stop();
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::vector<std::string> mailed = mailtest::ListFolder(inbox);
        if (c.kind < 0) {
            EXPECT_EQ(mailed.size(), 2u);  // the mail and its envelope
            EXPECT_NE(run.log.find("send: the response has been sent;"), std::string::npos);
            // The checks below are for refused moves.
            continue;
        }
        // The reason is shown to the player with a full stop added, while the log line further
        // down holds it without one.
        EXPECT_NE(run.r.err.find("] Your response cannot be sent:\n" + std::string(c.reason) + "."),
                  std::string::npos)
            << run.r.err;
        EXPECT_NE(
            run.log.find("ComposeAndSend: the response is not sent: " + std::string(c.reason)),
            std::string::npos)
            << run.log;
        // Nothing mailed, kept, written or entered in the ledger; the player may go back.
        EXPECT_TRUE(mailed.empty());
        EXPECT_TRUE(mailtest::ListFolder(run.sent).empty());
        EXPECT_TRUE(mailtest::ListFolder(run.dir + "mail/ledger/").empty());
        // This is the file that would be attached. Its absence shows that the check runs before
        // the move is written.
        EXPECT_FALSE(cvtest::FileExists(run.dir + "challenge.cvdft"));
        EXPECT_NE(run.log.find("send: \"Your response was not sent:\""), std::string::npos);
        // Sending the same move again cannot help; going back can.
        const std::string gui = run.r.err.substr(0, run.r.err.find("state: 8 -> "));
        EXPECT_FALSE(Active(gui, "sendRetry"));
        EXPECT_TRUE(Active(gui, "buttonOne"));
        // The refusals differ by a few words, so one picture is enough.
        if (c.kind == cv::kLance) KeepFrame(run, "refused", "send_refused");
    }
}

TEST(Send, RetryAfterAFailureSendsOnceAndComingBackFromQuitSendsNothing) {
    // A sendmail stand-in that fails its first call and stores every later message.
    std::string dir = cvtest::TempDir("send_sendmail");
    const std::string program = dir + "sendmail";
    // The script counts the call files before adding its own. The first call finds 0, leaves call0
    // and fails; the second finds 1, leaves call1 and stores its input as mail1.eml. A third would
    // leave call2.
    mailtest::WriteScript(program, "n=$(ls \"" + dir + "\" | grep -c '^call')\n" + "touch \"" +
                                       dir + "call$n\"\n" + "[ \"$n\" = 0 ] && exit 1\n" +
                                       "cat > \"" + dir + "mail$n.eml\"\n");
    // One failed send, one retry, then the close box and the quit screen's buttonOne, which
    // returns to the sending screen. Entering that screen is what starts a send, so coming back
    // must not start another.
    GameRun run =
        Start("retry", kRival, kLocal, ChallengeData(),
              std::string(kToSend) +
                  "await-send\nwait 4\npress sendRetry\nwait 4\nawait-send\nwait 4\n"
                  "screenshot retried\ndump-gui\n"
                  "quit\nwait 4\nscreenshot quit\ndump-gui\npress buttonOne\nwait 8\ndump-gui\n"
                  "wait 10\nkey F12\nwait 2\n",
              "[mail]\nTransport = sendmail\nSendmail = " + program + "\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    std::vector<std::string> files = mailtest::ListFolder(dir);
    // The exact list proves two calls and no third, even after the return from the quit screen.
    EXPECT_EQ(files, (std::vector<std::string>{"call0", "call1", "mail1.eml", "sendmail"}));
    // Two attempts were begun and one succeeded.
    EXPECT_EQ(Count(run.log, "send: sending the response"), 2u) << run.log;
    EXPECT_EQ(Count(run.log, "send: the response has been sent;"), 1u);
    // The close box, the quit screen's "no", and the sending screen once more.
    EXPECT_TRUE(InOrder(run.r.err, {"state: 8 -> 13", "state: 13 -> 8"})) << run.r.err;
    EXPECT_NE(run.log.find("quit: \"no\" leads back to state 8"), std::string::npos);
    EXPECT_NE(run.log.find("send: the response has been sent already; not sent again"),
              std::string::npos);
    std::vector<std::string> kept = mailtest::ListFolder(run.sent);
    ASSERT_EQ(kept.size(), 2u);
    // Exactly one of the two is an unsent copy. With neither, both searches give npos; with both,
    // the fixed-width names put the text at the same place. In either case the positions would be
    // equal and the check would fail.
    EXPECT_NE(kept[0].find("-unsent"), kept[1].find("-unsent"));
    KeepFrame(run, "retried", "send_retried");
    KeepFrame(run, "quit", "quit_from_send");
}

// A server that takes the connection and never answers.
class SilentServer {
public:
    // Port 0 in the zeroed address lets the system choose a free one, and getsockname reads it
    // back. accept is never called: the system completes the connection from the listen queue, so
    // the client connects and then waits for a greeting that does not come.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    // Closing the socket drops the waiting connections, so the object has to outlive the run of
    // the game.
    ~SilentServer() { ::close(fd_); }
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // Stays 0 if any step of the setup failed, which the test checks before it starts the game.
    int port_ = 0;

private:
    int fd_ = -1;
};

TEST(Send, ASlowSendKeepsTheScreenGoingAndCanBeCancelled) {
    SilentServer silent;
    ASSERT_NE(silent.port_, 0);
    // The close box is used while the send is under way, and sendCancel after it. The timeout of
    // 120 seconds is there so that the cancel, not the timeout, ends the send.
    GameRun run = Start("cancel", kRival, kLocal, ChallengeData(),
                        std::string(kToSend) +
                            "wait 20\nscreenshot sending\ndump-gui\nquit\nwait 4\n"
                            "press sendCancel\nwait 8\nawait-send\nwait 4\nscreenshot cancelled\n"
                            "wait 4\ndump-gui\nquit\nwait 2\n",
                        SmtpSettings(silent.Url(), 120));
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // The close box waited for the send, and came after it.
    size_t cancelled = run.log.find("send: cancelled by the player");
    ASSERT_NE(cancelled, std::string::npos) << run.log << run.r.err;
    // Searched from the cancel onwards, so the message must be its consequence.
    EXPECT_NE(run.log.find("send: \"Your response could not be sent\"", cancelled),
              std::string::npos);
    // A cancel is the player's own choice and brings no error box, unlike a server that cannot be
    // reached.
    EXPECT_EQ(run.r.err.find("[Corvane Tiltmatch!] An error"), std::string::npos);
    size_t toQuit = run.r.err.find("state: 8 -> 13");
    ASSERT_NE(toQuit, std::string::npos) << run.r.err;
    // The dump taken during the send must precede the quit screen. If it is missing, find gives
    // npos, which is not less than any position, and the check fails too.
    EXPECT_LT(run.r.err.find("gui: sendCancel"), toQuit);
    std::vector<std::string> kept = mailtest::ListFolder(run.sent);
    // A cancelled response is kept as an unsent copy, just like a failed one.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].find("-unsent"), std::string::npos);
    KeepFrame(run, "sending", "send_sending");
    KeepFrame(run, "cancelled", "send_cancelled");
}

TEST(Send, ASendmailThatHangsIsEndedAfterTheTimeout) {
    std::string dir = cvtest::TempDir("send_hanging_program");
    // exec replaces the shell with sleep, so the process the game started is the one that hangs;
    // otherwise ending the shell could leave sleep running.
    mailtest::WriteScript(dir + "sendmail", "exec sleep 300\n");
    GameRun run =
        Start("hang", kRival, kLocal, ChallengeData(),
              std::string(kToSend) + "await-send\nwait 4\nquit\nwait 2\n",
              "[mail]\nTransport = sendmail\nSendmail = " + dir + "sendmail\nSmtpTimeout = 1\n");
    // The mail timeout of one second applies to the sendmail program as well. The sleep is far
    // longer, so an orderly exit shows that the game ended it.
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.log.find("did not finish within 1 seconds and was ended"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("send: \"Your response could not be sent\""), std::string::npos);
}

// --- play again and quit ---

TEST(PlayAgain, TheRematchIsAgainstTheOtherPlayer) {
    // The local player stands once in each place, so a rematch that simply took player 0 or player
    // 1 would fail one of the cases.
    struct Case {
        const char* name;
        const char* player0;
        const char* player1;
        const char* opponent;
    };
    for (const Case& c :
         {Case{"local_second", kRival, kLocal, kRival},
          Case{"local_first", kLocal, "other@there.example", "other@there.example"}}) {
        SCOPED_TRACE(c.name);
        // The mail settings are empty because the script leaves before anything is sent.
        GameRun run = Start(std::string("again_") + c.name, c.player0, c.player1, ResultData(),
                            "press toPlayAgain\nwait 8\nscreenshot again\ndump-gui\n"
                            "press buttonOne\nwait 8\nquit\nwait 2\n",
                            "");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_NE(run.r.err.find("state: 2 -> 12"), std::string::npos) << run.r.err;
        EXPECT_NE(run.log.find("playagain: rematch against \"" + std::string(c.opponent) + "\""),
                  std::string::npos)
            << run.log;
        EXPECT_EQ(Caption(run.r.err, "buttonOne"), "Rematch");
        KeepFrame(run, "again", std::string("playagain_") + c.name);
    }
}

TEST(Quit, NoGoesBackWhereThePlayerWasAndQuitEnds) {
    // The steps are: close box, "no", close box, close box again on the quit screen, then
    // buttonTwo to quit. The long wait at the end leaves the game time to stop by itself.
    GameRun run = Start("quit", kRival, kLocal, ChallengeData(),
                        "quit\nwait 4\nscreenshot quit\npress buttonOne\nwait 8\n"
                        "quit\nwait 4\nquit\nwait 4\npress buttonTwo\nwait 8\nwait 100\n",
                        "");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // From the challenged screen and back; the close box on the quit screen opens it
    // again and "no" still leads back; Quit ends the program before the script does.
    EXPECT_TRUE(InOrder(run.r.err,
                        {"state: 2 -> 13", "state: 13 -> 2", "state: 2 -> 13", "state: 13 -> 13"}))
        << run.r.err;
    // After the quit screen was opened on top of itself there is no further return, since
    // buttonTwo was pressed.
    EXPECT_EQ(run.r.err.find("state: 13 -> 2", run.r.err.find("state: 13 -> 13")),
              std::string::npos);
    // The line is logged at each of the three openings. The third was made from state 13 and still
    // names 2: the quit screen keeps the state it first came from, or "no" would lead back to
    // itself.
    EXPECT_EQ(Count(run.log, "quit: \"no\" leads back to state 2"), 3u) << run.log;
    EXPECT_NE(run.log.find("<< ENDAPP >>"), std::string::npos);
    KeepFrame(run, "quit", "quit");
}

}  // namespace
