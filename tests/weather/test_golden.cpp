// Whole weather scenes drawn headless with the fixed seed and compared with reference
// pictures in tests/weather/golden/. After an intended change of the look, run
//   test_weather --update-golden --gtest_filter='Golden*'
// to rewrite them, and look at every rewritten picture before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cvutil/cvu_png.h"
#include "engine/sprite_scene.h"
#include "scene_fixture.h"

namespace cv::test {

bool g_updateGolden = false;

namespace {

// Channels may differ this much at any pixel (rounding of blends between builds).
constexpr int kTolerance = 6;

struct GoldenScene {
    const char* name;
    uint32_t flags;
    int hour;
    int ticks;       // ticks run before the frame is drawn
    int hitKind;     // a knight's blow calls up this effect ...
    int hitAt;       // ... at this tick
    float struckAt;  // world x of the knight struck
};

class GoldenTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoadSceneSets();
    }

    // The scene as a screen shows it: the sky copied onto the back buffer each tick, the
    // sprites drawn over it, the frame presented.
    std::vector<uint8_t> Render(const GoldenScene& g) {
        SetClock(g.hour);
        CVDX_SeedRandom(kFixedRandomSeed);
        Sprites().ViewX = Sprites().PreviousViewX = -350;  // the meeting point centred
        Weather w;
        w.Create(g.flags);
        // Hidden stand-ins for the two knights: the effects are placed on them.
        TextureSet& set = MakeTestSet("stand-ins");
        set.Add(MakeStrip("standin", 8, 8, 1, [](int, int, int) { return 0xFF00FFu; }));
        for (int i = 0; i < 2; ++i) {
            auto rider = std::make_unique<Sprite>();
            const float x = i == 1 ? g.struckAt : -g.struckAt;
            EXPECT_TRUE(rider->Create(x, 220, 4, 1, kSpriteKeyed, "standin"));
            rider->SetVisible(false);
            Sprite* r = Sprites().Add(std::move(rider));
            w.SetKnight(i, Watched<Sprite>(r, r->Token()), Watched<Sprite>(r, r->Token()));
        }
        for (int t = 0; t < g.ticks; ++t) {
            CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
            if (t == g.hitAt && g.hitKind != kHitNone) {
                EXPECT_TRUE(w.HasEffect(g.hitKind)) << g.name;
                w.ShowHitEffect(g.hitKind, 0);
            }
            w.FollowAttacker(g.hitKind, 0);
            Tick(&w);
        }
        Sprites().Draw(*BackBuffer);
        CVDX_Flip();
        std::vector<uint8_t> rgb;
        int width = 0, height = 0;
        auto& headless = static_cast<platform::HeadlessPlatform&>(platform::Get());
        EXPECT_TRUE(headless.LastFrameRgb(rgb, width, height));
        EXPECT_EQ(width, ScreenWidth);
        EXPECT_EQ(height, ScreenHeight);
        ClearSpritesAndEffects();
        Textures().FreeSet(std::string("stand-ins"));
        return rgb;
    }
};

std::string GoldenPath(const std::string& name) {
    return std::string(CV_SOURCE_DIR) + "/tests/weather/golden/" + name + ".png";
}

const GoldenScene kScenes[] = {
    // The default flags at 13:00: sun with its halo, few clouds, the warm landscape.
    {"clear_noon", 265, 13, 30, kHitNone, 0, 0},
    // The same flags at 23:00: the moon high on the left, stars.
    {"night_stars_moon", 265, 23, 30, kHitNone, 0, 0},
    // Dull, warm, raining in a strong wind, a thunderstorm: lightning on the knight struck.
    {"rain_lightning", 0x4AA, 16, 40, kHitLightning, 37, 120},
    // Snowy landscape in the afternoon, snowing, and a snow burst on the knight struck.
    {"snow", 0x140, 10, 40, kHitSnowBurst, 32, 60},
};

TEST_F(GoldenTest, ScenesMatchTheirReferencePictures) {
    for (const GoldenScene& g : kScenes) {
        SCOPED_TRACE(g.name);
        const std::vector<uint8_t> frame = Render(g);
        ASSERT_EQ(frame.size(), static_cast<size_t>(ScreenWidth) * ScreenHeight * 3);
        // The same seed draws the same picture.
        EXPECT_EQ(Render(g), frame);

        const std::string path = GoldenPath(g.name);
        if (g_updateGolden) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(WritePngRgb(path, ScreenWidth, ScreenHeight, frame.data())) << path;
            std::printf("rewrote %s\n", path.c_str());
            continue;
        }
        int width = 0, height = 0;
        std::vector<uint8_t> golden;
        ASSERT_TRUE(ReadPngRgb(path, width, height, golden))
            << path << " is missing: run test_weather --update-golden";
        ASSERT_EQ(width, ScreenWidth);
        ASSERT_EQ(height, ScreenHeight);
        ASSERT_EQ(golden.size(), frame.size());
        int off = 0, worst = 0;
        for (size_t i = 0; i < frame.size(); i += 3) {
            int d = 0;
            for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(frame[i + c] - golden[i + c]));
            worst = std::max(worst, d);
            if (d > kTolerance) ++off;
        }
        if (off > 0) {
            const std::string actual = std::string(CV_TEST_TMP) + "/golden_" + g.name + ".png";
            std::filesystem::create_directories(CV_TEST_TMP);
            WritePngRgb(actual, ScreenWidth, ScreenHeight, frame.data());
            ADD_FAILURE() << off << " pixels differ from " << path << " by up to " << worst
                          << "; this run drew " << actual;
        }
    }
}

}  // namespace
}  // namespace cv::test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--update-golden") cv::test::g_updateGolden = true;
    return RUN_ALL_TESTS();
}
