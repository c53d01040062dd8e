/*
 * Checks how addresses and files are handed to the desktop and how other programs are run. The
 * opener tests pass in a function that records its targets or refuses them, so nothing is really
 * opened. The program tests start real commands such as cat, sh, dd and grep, and compare exit
 * status, output and the amount of input taken.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "osutil/osutil.h"
#include "support/run_game.h"

namespace cv::os {
namespace {

TEST(Openers, OnlyWebPagesAndExistingFilesReachTheOpener) {
    std::vector<std::string> opened;
    DesktopOpener record = [&](const std::string& t) {
        opened.push_back(t);
        return true;
    };
    struct Case {
        const char* address;
        int result;
    };
    // A scheme counts in either case but needs something after it. A line break, the byte 7F and
    // bytes beyond ASCII each get an address refused.
    const Case cases[] = {
        {"http://example.org/", 0},
        {"HTTPS://example.org/a?b=c", 0},
        {"https://", 1},
        {"ftp://example.org/", 1},
        {"file:///etc/passwd", 1},
        {"-http://x", 1},
        {"http://x/\nrm", 1},
        {"http://x/\x7F", 1},
        {"http://x/\xC3\xA9", 1},
        {"", 1},
        {"javascript:alert(1)", 1},
        {"www.example.org", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenWebPage(c.address, record), c.result) << c.address;
    // Refused addresses must not reach the opener at all, so the record holds just the two
    // accepted ones, unchanged and in order.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"http://example.org/", "HTTPS://example.org/a?b=c"}));

    std::string dir = cvtest::TempDir("openers");
    cvtest::WriteFile(dir + "readme.txt", "hi");
    opened.clear();
    EXPECT_EQ(OpenDocument(dir + "readme.txt", record), 0);
    EXPECT_EQ(OpenDocument(dir + "missing.txt", record), 1);
    EXPECT_EQ(opened, (std::vector<std::string>{dir + "readme.txt"}));

    // An opener that reports failure gives the same result 1 as a refused address, and so does
    // having no opener.
    DesktopOpener refuse = [](const std::string&) { return false; };
    EXPECT_EQ(OpenWebPage("http://example.org/", refuse), 1);
    EXPECT_EQ(OpenDocument(dir + "readme.txt", refuse), 1);
    EXPECT_EQ(OpenWebPage("http://example.org/", nullptr), 1);
}

TEST(Openers, TargetsHandedToTheDesktop) {
    struct Case {
        const char* target;
        bool openable;
    };
    // A colon alone does not make a scheme: in gfx/a:b.txt it comes after a slash and belongs to a
    // path. A target with a leading dash could be read as an option by the program that receives
    // it.
    const Case cases[] = {
        {"/home/me/readme.txt", true},
        {"gfx/a:b.txt", true},
        {"http://x", true},
        {"HTTPS://x", true},
        {"mailto:a@b", false},
        {"-rf", false},
        {"", false},
        {"/tmp/a\nb", false},
        {"file:///etc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOpenableTarget(c.target), c.openable) << c.target;
}

TEST(Programs, RunWithInputAndOutput) {
    std::string in = "one\ntwo\n", out;
    EXPECT_EQ(RunProgram({"cat"}, &in, &out), 0);
    EXPECT_EQ(out, in);
    EXPECT_EQ(RunProgram({"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(RunProgram({"/no/such/program"}), -1);
    EXPECT_EQ(RunProgram({}), -1);
    EXPECT_TRUE(ProgramOnPath("sh"));
    EXPECT_FALSE(ProgramOnPath("no-such-program-anywhere"));
}

// What a bounded run says of its input: how much the program really took, whether it
// reads to the end, stops early on a small input or on one larger than the pipe holds.
TEST(Programs, ABoundedRunCountsTheInputTheProgramTook) {
    const std::string small(100, 'x'), large(300000, 'y');
    const struct {
        const char* script;
        const std::string* input;
        size_t taken;
    } cases[] = {
        {"cat > /dev/null", &small, 100},
        {"cat > /dev/null", &large, 300000},
        {"exit 0", &small, 0},
        {"dd bs=1 count=10 of=/dev/null status=none", &small, 10},
        {"dd bs=1000 count=1 of=/dev/null status=none", &large, 1000},
    };
    for (const auto& c : cases) {
        RunOutcome run = RunProgramWithin({"sh", "-c", c.script}, *c.input, 20000, nullptr);
        EXPECT_EQ(run.end, RunEnd::Exited) << c.script;
        EXPECT_EQ(run.status, 0) << c.script;
        EXPECT_EQ(run.inputTaken, c.taken) << c.script << " of " << c.input->size();
    }
}

// A process that blocks SIGTERM while it waits for it still starts programs that SIGTERM
// ends.
TEST(Programs, StartWithNoSignalBlocked) {
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A blocked signal stays blocked across fork and exec, so a child inherits this mask unless it
    // is reset before the program starts.
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &term, &before), 0);
    std::string out;
    // The program that opens /proc/self is grep itself, so it prints its own mask. SIGTERM is
    // signal 15, and an inherited block would show as 0000000000004000.
    const int rc = RunProgram({"grep", "SigBlk", "/proc/self/status"}, nullptr, &out);
    const RunOutcome within = RunProgramWithin(
        {"grep", "-q", "SigBlk:.0000000000000000", "/proc/self/status"}, "", 20000, nullptr);
    // The mask is restored before the checks, so that it is back in place for later tests whatever
    // they find.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "SigBlk:\t0000000000000000\n");
    EXPECT_EQ(within.end, RunEnd::Exited);
    EXPECT_EQ(within.status, 0);
}

}  // namespace
}  // namespace cv::os
