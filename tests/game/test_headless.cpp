#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/run_game.h"

namespace {

using cvtest::ReadFile;
using cvtest::RunGame;
using cvtest::RunHeadless;
using cvtest::TempDir;
using cvtest::WriteFile;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Headless, ScriptedRunStartsAndEndsCleanly) {
    std::string dir = TempDir("headless_basic");
    auto r = RunHeadless("# a comment\nwait 3\nmove 10 10\nclick left 20 20\nquit\n", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The start-up lines come before the log opens: only standard error has them.
    EXPECT_NE(r.err.find("<< STARTAPP >>"), std::string::npos);
    EXPECT_NE(r.err.find("Using base directory: " CV_BASE_DIR "/\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("state: 0 -> 18"), std::string::npos);
    std::string log = ReadFile(dir + "Tiltmatch.log");
    EXPECT_EQ(log.find("<< STARTAPP >>"), std::string::npos);
    EXPECT_EQ(log.find("Using base directory"), std::string::npos);
    EXPECT_NE(log.find("\n\n<< ENDAPP >>\n\n"), std::string::npos);
    EXPECT_EQ(log.find("state:"), std::string::npos);  // traces never reach the log
}

TEST(Headless, LogIsEmptiedAtEachStart) {
    std::string dir = TempDir("headless_log");
    WriteFile(dir + "Tiltmatch.log", std::string(100000, 'x'));
    auto r = RunHeadless("wait 1\n", dir);
    EXPECT_EQ(r.exitCode, 0);
    std::string log = ReadFile(dir + "Tiltmatch.log");
    EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos);  // nothing of the old content
    EXPECT_EQ(Count(log, "<< ENDAPP >>"), 1u);
}

TEST(Headless, ScreenshotWritesAFrame) {
    std::string dir = TempDir("headless_shot");
    auto r = RunHeadless("wait 2\nscreenshot first\n", dir, {"--frames", dir + "shots"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string png = ReadFile(dir + "shots/first.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Headless, BadScriptsEndWithCodeTwo) {
    std::string dir = TempDir("headless_badscript");
    auto r = RunHeadless("wait 1\nfly away\n", dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("line 2"), std::string::npos);
    auto k = RunHeadless("key NOSUCHKEY\n", dir);
    EXPECT_EQ(k.exitCode, 2);
}

TEST(Headless, HelpAndVersion) {
    auto h = RunGame({"--help"});
    EXPECT_EQ(h.exitCode, 0);
    EXPECT_NE(h.out.find("--headless"), std::string::npos);
    auto v = RunGame({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_NE(v.out.find("Corvane Tiltmatch!"), std::string::npos);
}

struct SettingsCase {
    const char* name;
    std::string settings;  // whole file; empty: no file
    std::vector<std::string> expect;
    std::vector<std::string> reject;
};

TEST(Headless, SettingsLines) {
    std::string dir = TempDir("headless_settings");
    std::string longDir(300, 'd');
    const SettingsCase cases[] = {
        {"no file", "", {"Couldn't open registry key, using executable path " CV_BASE_DIR "/\n"},
         {"Product Version"}},
        {"full key",
         "[Corvane Tiltmatch!]\nInstallDir=" CV_BASE_DIR "\nMajorVersion=1\nMinorVersion=2\n"
         "TestServer=1\nMusic=0\nGameID=0\nUserDir=" + dir + "\n",
         {"Using base directory: " CV_BASE_DIR "/\n", "Product Version 1.2\n",
          "Using internal test email server\n", "Program settings specify no music, disabling...\n"},
         {"Couldn't open registry key"}},
        {"missing InstallDir", "[Corvane Tiltmatch!]\nMajorVersion=1\nUserDir=" + dir + "\n",
         {"Couldn't read InstallDir value from registry\n",
          "Couldn't read product version from registry\n",
          "Couldn't open registry key, using executable path "},
         {}},
        {"over-long InstallDir", "[Corvane Tiltmatch!]\nInstallDir=/" + longDir + "\nUserDir=" + dir + "\n",
         {"Couldn't read InstallDir value from registry\n"}, {}},
        {"InstallDir that does not exist",
         "[Corvane Tiltmatch!]\nInstallDir=/no/such/dir\nUserDir=" + dir + "\n",
         {"Couldn't read InstallDir value from registry\n"}, {"Using base directory: /no/such"}},
        {"Music 7 ignored", "[Corvane Tiltmatch!]\nMusic=7\nUserDir=" + dir + "\n", {},
         {"disabling"}},
    };
    for (const auto& c : cases) {
        std::string settings = dir + "s.ini";
        if (c.settings.empty())
            unlink(settings.c_str());
        else
            WriteFile(settings, c.settings);
        WriteFile(dir + "script.txt", "wait 1\n");
        auto r = RunGame({"--headless", "--settings", settings, "--script", dir + "script.txt"}, dir,
                         {"XDG_DATA_HOME=" + dir + "xdg"});
        EXPECT_EQ(r.exitCode, 0) << c.name;
        for (const auto& e : c.expect) EXPECT_NE(r.err.find(e), std::string::npos) << c.name << ": " << e;
        for (const auto& e : c.reject) EXPECT_EQ(r.err.find(e), std::string::npos) << c.name << ": " << e;
    }
}

TEST(Headless, SigtermEndsThroughNormalShutdown) {
    std::string dir = TempDir("headless_sigterm");
    WriteFile(dir + "s.ini", "[Corvane Tiltmatch!]\nInstallDir=" CV_BASE_DIR "\nUserDir=" + dir + "\n");
    pid_t pid = fork();
    if (pid == 0) {
        freopen((dir + "err.txt").c_str(), "w", stderr);
        execl(CV_TILTMATCH_EXE, CV_TILTMATCH_EXE, "--headless", "--settings",
              (dir + "s.ini").c_str(), (char*)nullptr);
        _exit(127);
    }
    // Without a script the headless game runs on until it is told to stop.
    for (int i = 0; i < 200 && ReadFile(dir + "Tiltmatch.log").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(dir + "Tiltmatch.log").find("<< ENDAPP >>"), std::string::npos);
}

}  // namespace
