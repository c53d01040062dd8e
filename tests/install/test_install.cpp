// The game as a player installs it. A saved mail that carries a received challenge
// opens the same screen as the file itself; the installed tree and the Debian package
// are checked by check_installed.sh and check_deb.sh, run here on received files written
// outside the build tree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "mail/mail_mime.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

namespace fs = std::filesystem;
using namespace cvtest;

constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

Received AChallenge() {
    return File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose").Bytes()));
}

// The mail the herald sends a challenged knight: a short text and the file attached.
std::string MailCarrying(const std::vector<uint8_t>& file, const char* name, const char* type) {
    cv::MimeMessage m;
    m.fromAddress = "herald@tiltmatch.corvane.example";
    m.to = kLocal;
    m.subject = "You have been challenged";
    m.body = "Sir Rival challenges you. Open the attached file in Corvane Tiltmatch!\n";
    m.date = cv::FormatMailDate(2026, 6, 1, 12, 0, 0, 1, 0);
    m.messageId = "<challenge-1@tiltmatch.corvane.example>";
    if (name) {
        m.hasAttachment = true;
        m.attachment = {name, type, file};
    }
    return cv::BuildMimeMessage(m);
}

// The challenged screen's trace, dumps and texts, up to its screenshot (whose line names
// the run's folder).
std::string ChallengedScreen(const GameRun& run) {
    const std::string shown = run.After("state: 1 -> 2");
    return shown.substr(0, shown.find("screenshot: "));
}

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string text = ReadFile(path);
    return {text.begin(), text.end()};
}

// Launch, the titles, Respond: the challenged screen, dumped and shot.
const std::string kToTheChallenged =
    std::string(kToTheMenu) +
    "wait 30\ndump-gui\ndump-texts\nscreenshot challenged\nquit\nwait 2\n";

GameRun Open(const std::string& name, const std::string& fileName, const std::string& contents) {
    GameRun run;
    run.dir = TempDir("install_" + name);
    WriteFile(run.dir + "profiles.cfg", ProfilesImage({{kLocal, "Sir Here"}}));
    WriteFile(run.dir + fileName, contents);
    run.r = RunHeadless(kToTheChallenged, run.dir,
                        {"--frames", run.dir, "--clock", "2026-06-01 12:00", run.dir + fileName});
    run.log = ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

TEST(SavedMail, OpensTheChallengedScreenExactlyAsItsAttachmentDoes) {
    const std::string dir = TempDir("install_files");
    ASSERT_TRUE(WriteReceived(dir + "challenge.cvdft", AChallenge()));
    const std::vector<uint8_t> file = Bytes(dir + "challenge.cvdft");
    const std::string mail = MailCarrying(file, "challenge.cvdft", "application/x-cvdf");

    GameRun direct = Open("direct", "challenge.cvdft", std::string(file.begin(), file.end()));
    ASSERT_EQ(direct.r.exitCode, 0) << direct.r.err;
    ASSERT_TRUE(Entered(direct.r.err, 1, 2)) << direct.r.err;
    const std::string shown = ChallengedScreen(direct);
    // Named .eml, and saved under a name that says nothing: known by its headers.
    for (const char* name : {"challenge.eml", "saved-message"}) {
        SCOPED_TRACE(name);
        GameRun viaMail = Open("mail", name, mail);
        ASSERT_EQ(viaMail.r.exitCode, 0) << viaMail.r.err;
        EXPECT_EQ(viaMail.r.err.find("Load Error"), std::string::npos) << viaMail.r.err;
        EXPECT_NE(viaMail.log.find("Reading the attachment challenge.cvdft of a saved mail"),
                  std::string::npos)
            << viaMail.log;
        ASSERT_TRUE(Entered(viaMail.r.err, 1, 2)) << viaMail.r.err;
        EXPECT_EQ(ChallengedScreen(viaMail), shown);
        EXPECT_EQ(ReadFile(viaMail.dir + "challenged.png"),
                  ReadFile(direct.dir + "challenged.png"));
        if (std::string(name) == "challenge.eml")
            KeepFrame(viaMail, "challenged", "install_frames", "challenged_from_mail");
    }
    EXPECT_TRUE(ShowsText(shown, "A fine goose")) << shown;
}

TEST(SavedMail, WithoutAReceivedFileIsRefusedAndTheGameGoesOnAsWithoutOne) {
    const struct {
        const char* name;
        const char* attachment;  // null: none
        const char* type;
    } cases[] = {
        {"no_attachment", nullptr, nullptr},
        {"other_attachment", "notes.txt", "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> text = {'h', 'i', '\n'};
        GameRun run = Open(c.name, "mail.eml", MailCarrying(text, c.attachment, c.type));
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_NE(run.r.err.find("The mail carries no Tiltmatch file."), std::string::npos)
            << run.r.err;
        EXPECT_TRUE(Entered(run.r.err, 18, 1)) << run.r.err;
        EXPECT_FALSE(Entered(run.r.err, 1, 2)) << run.r.err;  // New Challenge, not Respond
    }
}

// A data folder named by InstallDir that does not hold the program (an installation, a
// shared copy) is only read: without UserDir the game writes into the XDG data folder,
// banner included, and the banner check agrees before the game has ever run.
TEST(UserFolder, AnInstallationsDataFolderIsNeverWritten) {
    const std::string dir = TempDir("install_datafolder");
    const std::string data = dir + "data/", xdg = dir + "xdg/";
    fs::create_directories(data);
    for (const char* part : {"brc", "gfx", "sfx", "music", "player.bch", "catalogue.txt"})
        fs::create_symlink(std::string(CV_BASE_DIR) + "/" + part, data + part);
    // The data's own banner folder holds only the default banner.
    fs::remove(data + "gfx");
    fs::create_directories(data + "gfx/banner");
    for (const auto& e : fs::directory_iterator(std::string(CV_BASE_DIR) + "/gfx"))
        if (e.path().filename() != "banner")
            fs::create_symlink(e.path(), data + "gfx/" + e.path().filename().string());
    fs::copy_file(std::string(CV_BASE_DIR) + "/gfx/banner/default.mng",
                  data + "gfx/banner/default.mng");
    WriteFile(dir + "settings.ini", "[Corvane Tiltmatch!]\nInstallDir = " + data + "\n");
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + xdg};

    RunResult check = RunGame({"--settings", dir + "settings.ini", "--check-gui"}, dir, env);
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_NE(check.out.find(" 0 unresolved, 0 warnings"), std::string::npos) << check.out;

    WriteFile(dir + "script.txt", "wait 160\nclick left 100 150\nwait 25\nquit\nwait 2\n");
    RunResult run =
        RunGame({"--headless", "--settings", dir + "settings.ini", "--script", dir + "script.txt"},
                dir, env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Using base directory: " + data), std::string::npos) << run.err;
    EXPECT_TRUE(Entered(run.err, 18, 1)) << run.err;
    const std::string user = xdg + "corvane-tiltmatch/";
    EXPECT_TRUE(fs::exists(user + "Tiltmatch.log"));
    EXPECT_EQ(ReadFile(user + "gfx/banner/advert.mng"), ReadFile(data + "gfx/banner/default.mng"));
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(data)) written.push_back(e.path().filename());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"brc", "catalogue.txt", "gfx", "music",
                                                 "player.bch", "sfx"}));
    EXPECT_FALSE(fs::exists(data + "gfx/banner/advert.mng"));
}

// Received files where a player keeps them: a folder of their own, not the build tree.
std::string ReceivedFolder() {
    char pattern[] = "/tmp/tiltmatch-received.XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return {};
    const std::string dir = std::string(made) + "/";
    if (!WriteReceived(dir + "challenge.cvdft", AChallenge())) return {};
    WriteFile(dir + "challenge.eml", MailCarrying(Bytes(dir + "challenge.cvdft"), "challenge.cvdft",
                                                  "application/x-cvdf"));
    return dir;
}

RunResult RunCheck(const std::string& script, const std::string& received) {
    const std::string out = received + "check.out";
    const std::string command = "bash '" + std::string(CV_SOURCE_DIR) + "/tests/install/" + script +
                                "' '" CV_BUILD_DIR "' '" + received + "' >'" + out + "' 2>&1";
    RunResult r;
    const int status = std::system(command.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    return r;
}

TEST(InstalledTree, PassesTheDesktopChecksAndRunsFromReadOnlyData) {
    if (!CV_PACKAGED_BUILD) GTEST_SKIP() << "checked in the plain build";
    const std::string received = ReceivedFolder();
    ASSERT_FALSE(received.empty());
    RunResult r = RunCheck("check_installed.sh", received);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("installed tree checked"), std::string::npos) << r.out;
    fs::remove_all(received);
}

TEST(DebianPackage, InstallsAndRunsTheGameToTheTitles) {
    if (!CV_PACKAGED_BUILD) GTEST_SKIP() << "checked in the plain build";
    const std::string received = ReceivedFolder();
    ASSERT_FALSE(received.empty());
    RunResult r = RunCheck("check_deb.sh", received);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("package checked"), std::string::npos) << r.out;
    fs::remove_all(received);
}

}  // namespace
