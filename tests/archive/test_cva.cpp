#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "osutil/osutil.h"
#include "support/run_game.h"

namespace {

using namespace std::string_literals;

// The tool is built beside the test programs (named without going through the test
// area, which does not exist before the first test makes it).
const std::string kCva =
    std::string(CV_TEST_TMP).substr(0, std::string(CV_TEST_TMP).rfind('/')) + "/bin/cva";

struct ToolRun {
    int code = -1;
    std::string out;
};

ToolRun Cva(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kCva};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun r;
    r.code = cv::os::RunProgram(argv, nullptr, &r.out);
    return r;
}

TEST(Cva, PackListExtractRoundTrip) {
    ASSERT_TRUE(cvtest::FileExists(kCva)) << kCva;
    std::string dir = cvtest::TempDir("cva_roundtrip");
    ASSERT_EQ(::mkdir((dir + "in").c_str(), 0755), 0);
    const std::string data = "A B \xFF\0 "s;
    cvtest::WriteFile(dir + "in/Knight.BMP", data);
    cvtest::WriteFile(dir + "in/empty.wav", "");
    cvtest::WriteFile(dir + "in/with space.bmp", "x");  // no archive can hold it
    ASSERT_EQ(::mkdir((dir + "in/sub").c_str(), 0755), 0);

    ToolRun pack = Cva({"pack", dir + "set.cva", dir + "in"});
    EXPECT_EQ(pack.code, 0);
    EXPECT_EQ(pack.out, "packed 2 files into " + dir + "set.cva\n");

    ToolRun list = Cva({"list", dir + "set.cva"});
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.out.find(" 7 knight.bmp\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(" 0 empty.wav\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("2 entries\n"), std::string::npos) << list.out;

    EXPECT_EQ(Cva({"extract", dir + "set.cva", dir + "out/new"}).code, 0);
    EXPECT_EQ(cvtest::ReadFile(dir + "out/new/knight.bmp"), data);
    EXPECT_TRUE(cvtest::FileExists(dir + "out/new/empty.wav"));
    EXPECT_FALSE(cvtest::FileExists(dir + "out/new/with space.bmp"));

    // Repacking into the folder does not swallow the old archive.
    EXPECT_EQ(Cva({"pack", dir + "in/self.cva", dir + "in"}).code, 0);
    EXPECT_EQ(Cva({"pack", dir + "in/self.cva", dir + "in"}).out,
              "packed 2 files into " + dir + "in/self.cva\n");
}

TEST(Cva, FailuresAreReported) {
    ASSERT_TRUE(cvtest::FileExists(kCva)) << kCva;
    std::string dir = cvtest::TempDir("cva_failures");
    cvtest::WriteFile(dir + "truncated.cva", "CVA01a a 1 x b 50 yy");
    cvtest::WriteFile(dir + "plain.txt", "hello");
    cvtest::WriteFile(dir + "evil.cva", "CVA01a ../escape 1 x ok 1 y \xFF"s);
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{}, 2},
        {{"list"}, 2},
        {{"frobnicate", "a", "b"}, 2},
        {{"list", dir + "missing.cva"}, 1},
        {{"list", dir + "plain.txt"}, 1},
        {{"list", dir + "truncated.cva"}, 1},
        {{"extract", dir + "truncated.cva", dir + "t"}, 1},
        {{"extract", dir + "evil.cva", dir + "e/x"}, 1},
        {{"pack", dir + "a.cva", dir + "no-such-folder"}, 1},
        {{"pack", dir + "no-such-folder/a.cva", dir}, 1},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        EXPECT_EQ(Cva(c.args).code, c.code) << label;
    }
    // The entries read whole are still extracted; the hostile name goes nowhere.
    EXPECT_EQ(cvtest::ReadFile(dir + "t/a"), "x");
    EXPECT_EQ(cvtest::ReadFile(dir + "e/x/ok"), "y");
    EXPECT_FALSE(cvtest::FileExists(dir + "e/escape"));
}

// Entry names are the archive's, not ours: listed and warned about with their control
// characters escaped, never sent raw to the terminal.
TEST(Cva, HostileEntryNamesAreListedEscaped) {
    ASSERT_TRUE(cvtest::FileExists(kCva)) << kCva;
    const std::string dir = cvtest::TempDir("cva_hostile");
    cvtest::WriteFile(dir + "evil.cva", "CVA01a \x1b]2;owned\x07X 1 a ok\x1b[2J 1 b \xFF"s);
    std::string out;
    // Both streams, as a terminal shows them.
    const int code = cv::os::RunProgram(
        {"/bin/sh", "-c", "\"$0\" list \"$1\" 2>&1", kCva, dir + "evil.cva"}, nullptr, &out);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("         1 \\x1B]2;owned\\x07X\n"), std::string::npos) << out;
    EXPECT_NE(out.find("         1 ok\\x1B[2J\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cva: warning: \"\\x1B]2;owned\\x07X\" has upper-case letters"),
              std::string::npos)
        << out;
    for (char c : out) EXPECT_FALSE(c == '\x1b' || c == '\x07') << out;
}

}  // namespace
