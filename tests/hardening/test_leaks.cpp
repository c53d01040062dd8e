// Whole runs under the sanitizers: in the sanitizer build the game is built with them,
// so a leak at exit, a bad access or undefined behaviour anywhere on the way fails the
// run (LeakSanitizer's exit code is not 0) and names itself on standard error. In the
// normal build the same runs must simply end cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_game.h"

namespace {

// Leak checking on whatever the environment says, stopping at the first report.
const std::vector<std::string> kSanitizerEnv = {
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0",
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1", "LSAN_OPTIONS=exitcode=23"};

cvtest::RunResult RunChecked(const std::string& dir, const std::string& script) {
    cvtest::WriteFile(
        dir + "settings.ini",
        "[Corvane Tiltmatch!]\nInstallDir = " CV_BASE_DIR "\nUserDir = " + dir + "\n");
    cvtest::WriteFile(dir + "script.txt", script);
    return cvtest::RunGame(
        {"--headless", "--settings", dir + "settings.ini", "--script", dir + "script.txt"}, dir,
        kSanitizerEnv, 600);
}

void ExpectNoReport(const cvtest::RunResult& r) {
    for (const char* report : {"LeakSanitizer", "AddressSanitizer", "runtime error:"})
        EXPECT_EQ(r.err.find(report), std::string::npos) << report << "\n" << r.err;
}

// From launch through the splash to the titles, then out by the titles' Quit button:
// everything the start-up made is released again.
TEST(WholeRun, LaunchSplashTitlesAndQuitLeakNothing) {
    const std::string dir = cvtest::TempDir("leaks_titles");
    // The first click ends the click-to-start of the splash's logo, the second quits.
    auto r = RunChecked(dir, "wait 140\npress buttonFive\nwait 10\npress buttonFive\nwait 40\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectNoReport(r);
    EXPECT_NE(r.err.find("state: 18 -> 1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("state: 1 -> 13\n"), std::string::npos) << r.err;
    EXPECT_NE(cvtest::ReadFile(dir + "Tiltmatch.log").find("<< ENDAPP >>"), std::string::npos);
}

// The window's close box during the splash, before the titles were ever entered.
TEST(WholeRun, QuitDuringTheSplashLeaksNothing) {
    const std::string dir = cvtest::TempDir("leaks_splash");
    auto r = RunChecked(dir, "wait 30\nquit\nwait 100\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectNoReport(r);
    EXPECT_EQ(r.err.find("state: 18 -> 1"), std::string::npos) << r.err;
}

}  // namespace
