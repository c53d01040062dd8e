// Every frame of a run shown through its changed parts alone must be the whole frame:
// the headless display checks each one (CV_CHECK_FRAMES) against the full composition.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_game.h"

namespace {

using namespace cvtest;

// The summary line the check writes when the display closes.
std::string Summary(const std::string& err) {
    const size_t at = err.rfind("frames: ");
    return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
}

TEST(FrameChanges, AnimatedScreensShowEveryChangeAndStillOnesNone) {
    ::setenv("CV_CHECK_FRAMES", "1", 1);
    const std::string dir = TempDir("frame_changes");
    // The splash, the titles' scrolling scene with its menu and the mouse moving over
    // it, the options pages, a typed name with its blinking caret, the quit screen.
    const std::string script =
        "wait 150\n"
        "click left 350 150\n"
        "wait 30\n"
        "move 576 130\nwait 10\nmove 560 200\nwait 10\n"
        "state 3 1\nwait 40\n"
        "state 3 2\nwait 40\n"
        "state 14\nwait 20\n"
        "type Sir Tester\nwait 40\n"
        "state 13\nwait 200\n"
        "quit\nwait 2\n";
    const RunResult r = RunHeadless(script, dir, {"--no-audio"});
    ::unsetenv("CV_CHECK_FRAMES");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("differs outside its changed parts"), std::string::npos) << r.err;
    const std::string summary = Summary(r.err);
    ASSERT_NE(summary.find(" presented"), std::string::npos) << r.err;
    EXPECT_NE(summary.find(" 0 missed"), std::string::npos) << summary;
    // The quit screen stands still: most of its frames send nothing.
    const int unchanged = std::atoi(summary.substr(summary.find("whole, ") + 7).c_str());
    EXPECT_GT(unchanged, 100) << summary;
}

}  // namespace
