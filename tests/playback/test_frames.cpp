// Frames of a whole match: the impacts of two passes compared with reference pictures in
// tests/playback/golden/, and a strip of the match (the ride, the meeting, the fall, the
// outcome) kept in build/testtmp/playback_frames/ to look at. After an intended change
// of the look, run
//   test_playback --update-golden --gtest_filter='PlaybackFrames*'
// and look at every rewritten picture before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cvutil/cvu_png.h"
#include "playback/playback_fixture.h"

namespace {

bool g_updateGolden = false;

// Channels may differ this much at any pixel (rounding of blends between builds).
constexpr int kTolerance = 6;
constexpr int kWidth = 700, kHeight = 300;

using cvtest::SetPass;

std::string GoldenPath(const std::string& name) {
    return std::string(CV_SOURCE_DIR) + "/tests/playback/golden/" + name + ".png";
}

void CompareWithGolden(const std::string& frame, const std::string& name) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(cv::ReadPngRgb(frame, width, height, rgb)) << frame;
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const std::string path = GoldenPath(name);
    if (g_updateGolden) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(cv::WritePngRgb(path, width, height, rgb.data())) << path;
        std::printf("rewrote %s\n", path.c_str());
        return;
    }
    std::vector<uint8_t> golden;
    ASSERT_TRUE(cv::ReadPngRgb(path, width, height, golden))
        << path << " is missing: run test_playback --update-golden";
    ASSERT_EQ(golden.size(), rgb.size());
    int off = 0, worst = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(rgb[i + c] - golden[i + c]));
        worst = std::max(worst, d);
        if (d > kTolerance) ++off;
    }
    EXPECT_EQ(off, 0) << off << " pixels differ from " << path << " by up to " << worst
                      << "; this run drew " << frame;
}

// Both struck on the body in pass 1 (sparks, blood, the flare); in pass 2 knight 0 is
// thrown and the local knight 1 wins.
cv::ResultRecord TwoPassMatch() {
    cv::ResultRecord r = cvtest::PlainResult();
    SetPass(r, 1, 0, 40, 18, 120);
    SetPass(r, 1, 1, 30, 17, 120);
    SetPass(r, 2, 0, 120, 0, 0);
    SetPass(r, 2, 1, 0, 17, 100);
    return r;
}

TEST(PlaybackFrames, ImpactsMatchTheirReferencesAndTheMatchIsKeptAsAStrip) {
    struct Shot {
        int tick;  // of the script, from the first tick of the playback
        const char* name;
        bool golden;
    };
    // The impacts fall on ticks 347 and 788 of the state at speed 14.
    const Shot shots[] = {
        {200, "ride", false},        {352, "impact_pass1", true}, {400, "after_pass1", false},
        {792, "impact_pass2", true}, {830, "fall", false},        {1250, "outcome", false},
    };
    std::string script;
    int at = 0;
    for (const Shot& s : shots) {
        script += "wait " + std::to_string(s.tick - at) + "\nscreenshot " + s.name + "\n";
        at = s.tick;
    }
    const cvtest::PlaybackRun run = cvtest::PlayResult("frames", TwoPassMatch(), script);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_TRUE(run.Has("playback: pass 1 impact at tick 347")) << run.playback;
    ASSERT_TRUE(run.Has("playback: pass 2 impact at tick 788")) << run.playback;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        cvtest::KeepFrame(run, s.name, std::string("strip_") + s.name);
        if (s.golden) CompareWithGolden(run.Frame(s.name), s.name);
    }
}

// The whole match shown through each frame's changed parts alone is the whole match:
// the headless display checks every frame against the full composition.
TEST(PlaybackFrames, EveryChangeOfTheMatchIsShown) {
    ::setenv("CV_CHECK_FRAMES", "1", 1);
    const cvtest::PlaybackRun run =
        cvtest::PlayResult("frame_changes", TwoPassMatch(), "wait 1000\n");
    ::unsetenv("CV_CHECK_FRAMES");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_TRUE(run.Has("playback: pass 2 impact at tick 788")) << run.playback;
    EXPECT_EQ(run.r.err.find("differs outside its changed parts"), std::string::npos) << run.r.err;
    const size_t at = run.r.err.rfind("frames: ");
    ASSERT_NE(at, std::string::npos) << run.r.err;
    EXPECT_NE(run.r.err.find(" 0 missed", at), std::string::npos) << run.r.err.substr(at);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--update-golden") g_updateGolden = true;
    return RUN_ALL_TESTS();
}
