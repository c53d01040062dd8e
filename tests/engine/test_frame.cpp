#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_png.h"
#include "engine/engine_fixture.h"
#include "engine/sprite_scene.h"
#include "support/run_game.h"

namespace cv {
namespace {

using platform::PixelLayout;

// One scene through every path of the engine: gradient background, a stretched
// panel, a line, keyed, tiled, parallax, flipped, additive and faded sprites.
void DrawScene() {
    TextureSet& set = test::MakeTestSet("framescene");
    set.Add(test::MakeStrip("ball", 40, 40, 2, [](int x, int y, int f) {
        return test::Ball(x, y, 40, f == 0 ? 0xE03020u : 0x20A0E0u);
    }));
    set.Add(test::MakeStrip("hedge", 50, 24, 1, [](int x, int y, int) {
        return y < 6 + (x % 10 < 5 ? x % 5 : 5 - x % 5) ? 0xFF00FFu
                                                        : (y % 4 ? 0x2F7F2Fu : 0x1F5F1Fu);
    }));
    set.Add(test::MakeStrip("glow", 60, 60, 1, [](int x, int y, int) {
        int dx = x - 30, dy = y - 30, d2 = dx * dx + dy * dy;
        return d2 >= 900 ? 0xFF00FFu : static_cast<uint32_t>(255 - d2 * 255 / 900) * 0x010100u;
    }));
    set.Add(test::MakeStrip("flag", 30, 20, 1, [](int x, int y, int) {
        return x < 15 ? (y < 10 ? 0xFFFFFFu : 0xC00000u) : 0x0000C0u;
    }));

    CVDX_GradientFill(*BackgroundSurface, 40, 60, 160, 200, 220, 255);
    CVDX_GradientFill(*PanelSurface, 90, 60, 30, 20, 10, 0);
    Rect panel{420, 40, 680, 140};
    CVDX_Blt(*BackgroundSurface, &panel, *PanelSurface, nullptr);
    CVDX_FillRect(*BackgroundSurface, 0, 260, 700, 300, 90, 70, 40);
    CVDX_Blt(*BackBuffer, nullptr, *BackgroundSurface, nullptr);
    CVDX_DrawLine(*BackBuffer, 10, 290, 690, 250, 255, 255, 0);

    SpriteManager& m = Sprites();
    m.Clear();
    m.ViewX = 120;
    auto add = [&](float x, float y, int depth, uint32_t flags, const char* tex, int frames) {
        auto s = std::make_unique<Sprite>();
        EXPECT_TRUE(s->Create(x, y, depth, frames, flags, tex));
        return m.Add(std::move(s));
    };
    add(300, 248, 9, kSpriteKeyed | kSpriteTiled | kSpriteParallax, "hedge", 1);
    add(250, 120, 5, kSpriteKeyed, "ball", 2);
    add(330, 130, 5, kSpriteKeyed, "ball", 2)->SetFrame(1);
    add(560, 200, 2, kSpriteKeyed | kSpriteFlipped | kSpriteMirrored, "flag", 1);
    add(400, 150, 2, kSpriteBlended | kSpriteAdditive, "glow", 1);
    Sprite* faded = add(700, 90, 2, kSpriteBlended, "ball", 2);
    faded->opacity = 160;
    m.Draw(*BackBuffer);
    CVDX_Flip();
    m.Clear();
    Textures().FreeSet("framescene");
}

// Largest error of a channel of the layout's precision, after widening to 8 bits.
int Tolerance(PixelLayout l) {
    switch (l) {
        case PixelLayout::RGB32:
        case PixelLayout::BGR32:
            return 0;
        default:
            return 24;  // 5 bits, rounded down at upload and again in blends
    }
}

TEST(FrameTest, SixLayoutsShowTheSamePicture) {
    std::string dir = cvtest::TempDir("engine_frames");
    std::vector<uint8_t> reference;
    for (PixelLayout l : test::kAllLayouts) {
        test::HeadlessDisplay display(l, dir);
        ASSERT_EQ(display.Result(), DD_OK);
        DrawScene();
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(display.Headless().LastFrameRgb(rgb, w, h));
        ASSERT_EQ(w, 700);
        ASSERT_EQ(h, 300);
        WritePngRgb(dir + "scene_" + test::LayoutName(l) + ".png", w, h, rgb.data());
        if (reference.empty()) {
            reference = rgb;
            continue;
        }
        const int tolerance = Tolerance(l);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < rgb.size(); ++i) {
            int d = std::abs(int(rgb[i]) - int(reference[i]));
            if (d > worst) worst = d, worstAt = i;
        }
        EXPECT_LE(worst, tolerance) << test::LayoutName(l) << " at pixel " << worstAt / 3 % 700
                                    << "," << worstAt / 3 / 700 << " channel " << worstAt % 3;
    }
    // The scene really was drawn: the keyed ball's centre and the sky both show.
    auto at = [&](int x, int y) { return &reference[(static_cast<size_t>(y) * 700 + x) * 3]; };
    EXPECT_EQ(at(130, 120)[0], 0xE0);  // ball at 250 - view 120
    EXPECT_GT(at(5, 5)[2], 150);       // sky
}

TEST(FrameTest, F11WritesAScreenShotInAHeadlessRun) {
    std::string dir = cvtest::TempDir("engine_f11");
    auto r = cvtest::RunHeadless("wait 2\nkey F11\nkey F11\nwait 1\n", dir, {},
                                 "PixelFormat = 555BGR\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(dir + "grab000.raw"), 630000u);
    EXPECT_EQ(std::filesystem::file_size(dir + "grab001.raw"), 630000u);
    EXPECT_TRUE(std::filesystem::exists(dir + "grab001.png"));
    std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_NE(log.find("==================\nTaking screen shot\n" + dir +
                       "grab000.raw\n=================="),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace cv
