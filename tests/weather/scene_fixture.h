// Shared set-up of the weather and effect tests: a headless 700 x 300 display, the
// installed scenery pictures, a fixed clock and a fixed random seed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "game/screens/kit/gamestate.h"
#include "game/scene/scenery.h"
#include "game/scene/effects.h"
#include "game/scene/weather.h"
#include "platform/platform_headless.h"
#include "support/test_clock.h"

namespace cv::test {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<platform::HeadlessPlatform>();
        platform::Install(std::move(p));
        platform::Get().CreateGameWindow("test", 700, 300);
        ASSERT_EQ(CVDX_InitDDraw(700, 300, platform::PixelLayout::RGB32, 1), 0);
        SetBaseDir(CV_BASE_DIR);
        InitNameKeys();
        CVDX_SeedRandom(kFixedRandomSeed);
        SetClock(12);
        Sprites().ViewX = Sprites().PreviousViewX = 0;
        StateTicks = 0;
    }
    void TearDown() override {
        ClearSpritesAndEffects();
        Textures().FreeAll();
        Sprites().ViewX = Sprites().PreviousViewX = 0;
        CVDX_FreeDDraw();
        platform::Get().DestroyGameWindow();
        platform::Uninstall();
    }

    static void SetClock(int hour, int minute = 0) {
        platform::Get().OverrideClock(ClockAt(hour, minute));
    }
    // The sets the scene screens load before they make their weather.
    static void LoadSceneSets() {
        ASSERT_TRUE(Textures().LoadSet("level"));
        ASSERT_TRUE(Textures().LoadSet("specfx"));
    }
    // One tick of the main loop as far as the scenery goes.
    static void Tick(Weather* w = nullptr) {
        if (w) w->Tick();
        TickScenery();
        Sprites().Tick();
        ++StateTicks;
    }
    static float CentreX(const Sprite& s) {
        Rect r = s.ScreenRect();
        return static_cast<float>(r.left + s.width / 2);
    }
    static float CentreY(const Sprite& s) {
        Rect r = s.ScreenRect();
        return static_cast<float>(r.top + s.frameHeight / 2);
    }
};

}  // namespace cv::test
