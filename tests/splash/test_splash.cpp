// The splash from launch to the titles, run headless on the installed data.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cvutil/cvu_png.h"
#include "support/run_game.h"

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Mean brightness of a box, 0..255.
    double Mean(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
        return n ? sum / n : 0;
    }
};

Frame Load(const std::string& path) {
    Frame f;
    EXPECT_TRUE(cv::ReadPngRgb(path, f.width, f.height, f.rgb)) << path;
    return f;
}

TEST(Splash, StagesHoldTheirMinimumTimesAndReachTheTitles) {
    std::string dir = cvtest::TempDir("splash_run");
    // Ticks below are the splash's own (StateTicks), one less than the script's count.
    auto r = cvtest::RunHeadless(
        "wait 3\nscreenshot early\nwait 25\nscreenshot presents\nwait 50\nscreenshot logo\n"
        "wait 25\nscreenshot lances\nwait 40\nquit\nwait 2\n",
        dir, {"--frames", dir});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // In a headless run loading takes no time, so every stage holds exactly its minimum:
    // the picture stays 15 ticks after fading in, the logo 30.
    const char* stages[] = {"splash: phase 1 at tick 19\n",
                            "splash: phase 3 at tick 66\n",
                            "splash: phase 5 at tick 98\n",
                            "splash: phase 7 at tick 112\n",
                            "state: 18 -> 1\n",
                            "state: 1 -> 13\n"};
    size_t at = 0;
    for (const char* s : stages) {
        size_t found = r.err.find(s, at);
        EXPECT_NE(found, std::string::npos) << s << r.err;
        if (found != std::string::npos) at = found;
    }

    std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    for (const char* set : {"splash", "generic", "specfx", "font", "level", "menu", "crests"}) {
        std::regex loaded(std::string("Loading texture set ") + set +
                          " \\.* [1-9][0-9]* textures OK\n");
        EXPECT_TRUE(std::regex_search(log, loaded)) << set;
    }
    EXPECT_NE(log.find("Texture Load of \"specfx\" took 0ms\n"), std::string::npos);
    EXPECT_NE(log.find("Texture Load of \"level\" took 0ms\n"), std::string::npos);
    EXPECT_NE(log.find("Start GameState \"titles\" took 0ms\n"), std::string::npos);

    Frame early = Load(dir + "early.png"), presents = Load(dir + "presents.png");
    Frame logo = Load(dir + "logo.png"), lances = Load(dir + "lances.png");
    // The maker's picture fades in, then gives way to the logo; the lances close in.
    EXPECT_LT(early.Mean(150, 100, 550, 260), presents.Mean(150, 100, 550, 260));
    EXPECT_GT(presents.Mean(150, 100, 550, 260), 10);
    double changed = 0;
    for (size_t i = 0; i < presents.rgb.size(); ++i) changed += presents.rgb[i] != logo.rgb[i];
    EXPECT_GT(changed / static_cast<double>(presents.rgb.size()), 0.05);
    EXPECT_LT(logo.Mean(0, 100, 120, 140), lances.Mean(0, 100, 120, 140));  // lance 1 arrived
}

TEST(Splash, CloseBoxDuringTheSplashEndsAtOnce) {
    std::string dir = cvtest::TempDir("splash_close");
    auto r = cvtest::RunHeadless("wait 30\nquit\nwait 100\n", dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.find("state: 18 -> 1"), std::string::npos);
    EXPECT_NE(cvtest::ReadFile(dir + "Tiltmatch.log").find("<< ENDAPP >>"), std::string::npos);
}

TEST(Splash, MissingSplashSetEndsWithStartError) {
    std::string dir = cvtest::TempDir("splash_missing");
    std::string empty = cvtest::TempDir("splash_empty_install");
    cvtest::WriteFile(dir + "settings.ini",
                      "[Corvane Tiltmatch!]\nInstallDir = " + empty + "\nUserDir = " + dir + "\n");
    cvtest::WriteFile(dir + "script.txt", "wait 5\n");
    auto r = cvtest::RunGame(
        {"--headless", "--settings", dir + "settings.ini", "--script", dir + "script.txt"}, dir);
    EXPECT_EQ(r.exitCode, -5);
    EXPECT_NE(r.err.find("messagebox: [Fatal Error] Error Starting Application"), std::string::npos)
        << r.err;
}

}  // namespace
