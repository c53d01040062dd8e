// The weather scene: what flags and hour choose, wind, clouds and falling particles, the
// hit effect on the knight struck, scenery with missing pictures, and a long storm.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/sprite_scene.h"
#include "game/shell/actions.h"
#include "game/screens/kit/gamestate.h"
#include "scene_fixture.h"
#include "support/hooked_screen.h"
#include "support/run_game.h"

namespace cv::test {
namespace {

// Every landscape and cloud picture the scene can choose.
std::vector<std::string> AllSceneryNames() {
    std::vector<std::string> out;
    for (int palette = 0; palette < 4; ++palette)
        for (int period = 0; period < 4; ++period)
            for (const std::string& n : LandscapeNames(palette, period)) out.push_back(n);
    for (const char* kind : {"cold", "warm"})
        for (int n = 1; n <= 8; ++n)
            for (const char* size : {"sml", "big"})
                out.push_back(std::string("cloud") + kind + std::to_string(n) + size);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

class WeatherTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoadSceneSets();
    }
    // A fresh scene at the hour: the scenery pictures of an earlier one are gone.
    Weather& Make(uint32_t flags, int hour, uint64_t seed = kFixedRandomSeed) {
        ClearSpritesAndEffects();
        Textures().FreeSet(std::string("level"));
        EXPECT_TRUE(Textures().LoadSet("level"));
        SetClock(hour);
        CVDX_SeedRandom(seed);
        weather_ = std::make_unique<Weather>();
        weather_->Create(flags);
        return *weather_;
    }
    static TextureSet* Level() { return Textures().FindSet("level"); }
    static int RunToEndOf(SpecialEffect& e, int limit = 1000) {
        for (int t = 1; t <= limit; ++t) {
            Tick();
            if (!e.Running()) return t;
        }
        return -1;
    }
    static std::set<std::string> SceneryLoaded() {
        std::set<std::string> out;
        for (const std::string& n : AllSceneryNames())
            if (Level()->Find(NameKey(n))) out.insert(n);
        return out;
    }
    static Rgb BackgroundRow(int y) {
        std::vector<uint8_t> rgb;
        CVDX_SurfaceToRgb(*BackgroundSurface, rgb);
        const uint8_t* p = &rgb[static_cast<size_t>(y) * ScreenWidth * 3];
        return {p[0], p[1], p[2]};
    }
    // Knight sprites the hit effects are placed on: riders at y 220, lances above them.
    void MakeKnights(float x0, float x1) {
        TextureSet& set = MakeTestSet("knights");
        set.Add(MakeStrip("testknight", 16, 16, 1, [](int, int, int) { return 0x808080u; }));
        for (int i = 0; i < 2; ++i) {
            auto rider = std::make_unique<Sprite>();
            ASSERT_TRUE(rider->Create(i ? x1 : x0, 220, 4, 1, kSpriteKeyed, "testknight"));
            auto lance = std::make_unique<Sprite>();
            ASSERT_TRUE(
                lance->Create(i ? x1 - 60 : x0 + 60, 190, 4, 1, kSpriteKeyed, "testknight"));
            riders_[i] = Sprites().Add(std::move(rider));
            lances_[i] = Sprites().Add(std::move(lance));
            weather_->SetKnight(i, Watched<Sprite>(riders_[i], riders_[i]->Token()),
                                Watched<Sprite>(lances_[i], lances_[i]->Token()));
        }
    }

    std::unique_ptr<Weather> weather_;
    Sprite* riders_[2] = {};
    Sprite* lances_[2] = {};
};

struct SceneCase {
    uint32_t flags;
    int hour;
    const char* period;
    int palette;
    std::array<const char*, 3> layers;
    Rgb top, bottom;
    const char* cloud;
    int clouds;
    enum Body { kNone, kSun, kMoon } body;
    ScenePoint bodyAt;
    int stars, drops, flakes;
    int effect;
    float windMin, windMax;
    const char* barrier;
};

TEST_F(WeatherTest, FlagsAndHourChooseTheScene) {
    using B = SceneCase;
    const SceneCase cases[] = {
        // The screens without a result: clear, warm, moderate wind, at noon.
        {265,
         13,
         "Noon",
         1,
         {"forewarm1", "midwarm1", "backwarm1"},
         {41, 148, 255},
         {169, 191, 255},
         "cloudwarm1",
         20,
         B::kSun,
         {331, 100},
         0,
         0,
         0,
         kHitFlare,
         6,
         8.95f,
         "tilt1"},
        {0x1,
         0,
         "Night",
         0,
         {"foresnow3", "midsnow3", "backsnow3"},
         {0, 1, 4},
         {7, 48, 171},
         "cloudwarm4",
         20,
         B::kMoon,
         {265, 100},
         32,
         0,
         0,
         kHitFlare,
         2.5f,
         3.7f,
         "tilt3"},
        {0x1,
         5,
         "Night",
         0,
         {"foresnow3", "midsnow3", "backsnow3"},
         {0, 1, 4},
         {7, 48, 171},
         "cloudwarm4",
         20,
         B::kMoon,
         {540, 285.185f},
         32,
         0,
         0,
         kHitFlare,
         2.5f,
         3.7f,
         "tilt3"},
        // Rain wins over snow; the snow burst is still the hit effect.
        {0x60,
         13,
         "Noon",
         0,
         {"foresnow1", "midsnow1", "backsnow1"},
         {41, 148, 255},
         {169, 191, 255},
         "cloudwarm1",
         60,
         B::kNone,
         {},
         0,
         30,
         0,
         kHitSnowBurst,
         2.5f,
         3.7f,
         "tilt1"},
        // Cold clouds in the dull evening.
        {0x6,
         7,
         "Evening",
         2,
         {"foresnow1", "midsnow4", "backsnow5"},
         {51, 54, 68},
         {165, 129, 114},
         "cloudcold7",
         60,
         B::kNone,
         {},
         0,
         0,
         0,
         kHitNone,
         2.5f,
         3.7f,
         "tilt2"},
        {0x6,
         18,
         "Afternoon",
         2,
         {"foresnow1", "midsnow1", "backsnow4"},
         {94, 104, 139},
         {166, 149, 206},
         "cloudcold6",
         60,
         B::kNone,
         {},
         0,
         0,
         0,
         kHitNone,
         2.5f,
         3.7f,
         "tilt2"},
        // ... but not at noon, and never without dull light.
        {0x6,
         12,
         "Noon",
         2,
         {"foresnow1", "midsnow1", "backsnow4"},
         {124, 137, 183},
         {193, 202, 228},
         "cloudwarm5",
         60,
         B::kNone,
         {},
         0,
         0,
         0,
         kHitNone,
         2.5f,
         3.7f,
         "tilt2"},
        {0x44,
         18,
         "Afternoon",
         0,
         {"foresnow1", "midsnow1", "backsnow1"},
         {29, 82, 244},
         {203, 140, 210},
         "cloudwarm2",
         60,
         B::kNone,
         {},
         0,
         0,
         20,
         kHitSnowBurst,
         2.5f,
         3.7f,
         "tilt1"},
        // A clear, warm night with a storm: lightning wins over the flare.
        {0x489,
         22,
         "Night",
         1,
         {"forewarm2", "midwarm2", "backwarm3"},
         {0, 1, 4},
         {7, 48, 171},
         "cloudwarm4",
         20,
         B::kMoon,
         {155, 129.630f},
         32,
         0,
         0,
         kHitLightning,
         10,
         14.95f,
         "tilt3"},
        {0xA,
         20,
         "Evening",
         3,
         {"forewarm4", "midwarm3", "backwarm5"},
         {28, 33, 47},
         {110, 75, 38},
         "cloudwarm7",
         60,
         B::kNone,
         {},
         0,
         0,
         0,
         kHitNone,
         2.5f,
         3.7f,
         "tilt2"},
        {0x10B,
         9,
         "Afternoon",
         3,
         {"forewarm4", "midwarm1", "backwarm4"},
         {53, 58, 77},
         {144, 133, 204},
         "cloudwarm6",
         20,
         B::kSun,
         {199, 136.978f},
         0,
         0,
         0,
         kHitFlare,
         6,
         8.95f,
         "tilt2"},
        {0xB,
         15,
         "Noon",
         3,
         {"forewarm3", "midwarm1", "backwarm4"},
         {89, 98, 129},
         {181, 198, 249},
         "cloudwarm5",
         20,
         B::kSun,
         {397, 109.244f},
         0,
         0,
         0,
         kHitFlare,
         2.5f,
         3.7f,
         "tilt2"},
        // Rain hides the stars but not the moon.
        {0x21,
         2,
         "Night",
         0,
         {"foresnow3", "midsnow3", "backsnow3"},
         {0, 1, 4},
         {7, 48, 171},
         "cloudwarm4",
         20,
         B::kMoon,
         {375, 129.630f},
         0,
         30,
         0,
         kHitFlare,
         2.5f,
         3.7f,
         "tilt3"},
        {0x9,
         6,
         "Evening",
         1,
         {"forewarm1", "midwarm1", "backwarm2"},
         {255, 68, 0},
         {254, 251, 0},
         "cloudwarm3",
         20,
         B::kSun,
         {100, 213.244f},
         0,
         0,
         0,
         kHitFlare,
         2.5f,
         3.7f,
         "tilt1"},
        {0x8,
         21,
         "Evening",
         1,
         {"forewarm1", "midwarm1", "backwarm2"},
         {255, 68, 0},
         {254, 251, 0},
         "cloudwarm3",
         60,
         B::kNone,
         {},
         0,
         0,
         0,
         kHitNone,
         2.5f,
         3.7f,
         "tilt1"},
    };
    const std::vector<uint8_t> tilt3 = [] {
        TextureSet* set = Level();
        set->LoadSingle("level\\weather\\", "tilt3");
        return set->Find(NameKey("tilt3"))->pixels;
    }();
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "flags 0x" << std::hex << c.flags << std::dec << " at " << c.hour << ":00");
        Weather& w = Make(c.flags, c.hour);
        EXPECT_STREQ(WeatherPeriodName(w.Period()), c.period);
        EXPECT_EQ(w.Palette(), c.palette);

        // Landscape: the three pictures of the table on their depths, and no others.
        std::set<std::string> expected(c.layers.begin(), c.layers.end());
        expected.insert(std::string(c.cloud) + "sml");
        expected.insert(std::string(c.cloud) + "big");
        EXPECT_EQ(SceneryLoaded(), expected);
        const auto layers = w.Layers();
        ASSERT_EQ(layers.size(), 3u);
        const int depths[3] = {5, 15, 25};
        const float ys[3] = {280, 230, 235};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(layers[i]->depth, depths[i]);
            EXPECT_FLOAT_EQ(layers[i]->y, ys[i]);
            EXPECT_EQ(layers[i]->flags & 0x10401u, 0x10401u);
            const Texture* t = Level()->Find(NameKey(c.layers[i]));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(layers[i]->width, t->width);
        }

        // Sky: the gradient on the background, top row to bottom row.
        EXPECT_EQ(w.Sky().top, c.top);
        EXPECT_EQ(BackgroundRow(0), c.top);
        const Rgb bottom = BackgroundRow(ScreenHeight - 1);
        EXPECT_NEAR(bottom.r, c.bottom.r, 1);
        EXPECT_NEAR(bottom.g, c.bottom.g, 1);
        EXPECT_NEAR(bottom.b, c.bottom.b, 1);

        EXPECT_EQ(static_cast<int>(w.Clouds().size()), c.clouds);
        EXPECT_EQ(w.Starry() ? static_cast<int>(w.Particles().size()) : 0, c.stars);
        EXPECT_EQ(w.Raining() ? static_cast<int>(w.Particles().size()) : 0, c.drops);
        EXPECT_EQ(w.Snowing() ? static_cast<int>(w.Particles().size()) : 0, c.flakes);

        EXPECT_EQ(w.Sun() != nullptr, c.body == B::kSun);
        EXPECT_EQ(w.Halo() != nullptr, c.body == B::kSun);
        EXPECT_EQ(w.Moon() != nullptr, c.body == B::kMoon);
        if (Sprite* body = c.body == B::kSun ? w.Sun() : w.Moon()) {
            EXPECT_NEAR(body->x, c.bodyAt.x, 0.01f);
            EXPECT_NEAR(body->y, c.bodyAt.y, 0.01f);
            EXPECT_EQ(body->depth, 60);
            EXPECT_TRUE(body->flags & kSpriteScreenFixed);
        }
        if (Sprite* halo = w.Halo()) {
            EXPECT_FLOAT_EQ(halo->x, w.Sun()->x);
            EXPECT_FLOAT_EQ(halo->y, w.Sun()->y);
            EXPECT_EQ(halo->depth, 59);
            EXPECT_EQ(halo->opacity, 50);
            EXPECT_EQ(halo->flags & 0x20013u, 0x20013u);
        }

        // The one hit effect, and only it answers.
        EXPECT_EQ(w.EffectKind(), c.effect);
        EXPECT_EQ(Effects().Count(), c.effect == kHitNone ? 0 : 1);
        for (int kind = -1; kind <= 4; ++kind)
            EXPECT_EQ(w.HasEffect(kind), kind != kHitNone && kind == c.effect) << kind;

        EXPECT_GE(std::fabs(w.Wind()), c.windMin);
        EXPECT_LE(std::fabs(w.Wind()), c.windMax);

        // The playback's barrier "tilt" shows the barrier of this light.
        const std::string barrier = c.barrier;
        ASSERT_TRUE(Level()->Find(NameKey(barrier)));
        EXPECT_EQ(Level()->Find(NameKey("tilt"))->pixels, Level()->Find(NameKey(barrier))->pixels);
        EXPECT_EQ(barrier == "tilt3", Level()->Find(NameKey("tilt"))->pixels == tilt3);
    }
}

TEST_F(WeatherTest, WindFollowsItsFlagsAndBlowsBothWays) {
    struct WindCase {
        uint32_t flags;
        int base;
    };
    const WindCase cases[] = {{0, 50}, {0x100, 120}, {0x80, 200}, {0x180, 200}};
    for (const WindCase& c : cases) {
        SCOPED_TRACE(c.flags);
        std::set<int> sizes;
        int left = 0;
        for (uint64_t seed = 1; seed <= 300; ++seed) {
            ClearSpritesAndEffects();
            CVDX_SeedRandom(seed);
            Weather scene;
            scene.Create(c.flags);
            const float wind = scene.Wind();
            const int w = static_cast<int>(std::lround(std::fabs(wind) * 20));
            EXPECT_FLOAT_EQ(std::fabs(wind), w / 20.0f);
            sizes.insert(w);
            if (wind < 0) ++left;
        }
        EXPECT_EQ(*sizes.begin(), c.base);
        EXPECT_EQ(*sizes.rbegin(), c.base + c.base / 2 - 1);
        EXPECT_GT(left, 100);
        EXPECT_LT(left, 200);
    }
}

TEST_F(WeatherTest, CloudsDriftAtDifferentSpeedsAndWrapAround) {
    Weather& w = Make(0x100, 12);
    const float wind = w.Wind();
    std::set<float> speeds;
    int i = 0;
    for (Sprite* s : w.Clouds()) {
        const bool big = (i++ & 1) != 0;
        EXPECT_EQ(s->depth, big ? 50 : 52);
        EXPECT_GE(s->x, -4800);
        EXPECT_LT(s->x, 4800);
        EXPECT_GE(s->y, 80);
        EXPECT_LT(s->y, 180);
        // wind/4 and up to a quarter more, in a hundred steps.
        const float extra = (s->vx - wind / 4) / (wind / 4);
        EXPECT_GE(extra, -1e-5f);
        EXPECT_LE(extra, 99.0f / 400 + 1e-5f);
        speeds.insert(s->vx);
    }
    EXPECT_GT(speeds.size(), 20u);

    Sprite* a = w.Clouds()[0];
    Sprite* b = w.Clouds()[1];
    a->x = 4801;
    b->x = -4801;
    w.Tick();
    EXPECT_FLOAT_EQ(a->x, -4800);
    EXPECT_FLOAT_EQ(b->x, 4800);
}

TEST_F(WeatherTest, RainAndSnowFallAtWholeSpeedsAndComeBackFromTheTop) {
    struct FallCase {
        uint32_t flags;
        int count;
        float drift;  // times the wind
        // The slowest and fastest fall for a wind.
        std::function<std::pair<int, int>(float wind)> speeds;
    };
    const FallCase cases[] = {
        {0x20, 30, 1.5f,
         [](float w) {
             const int a = std::abs(static_cast<int>(w));
             return std::pair{a / 10 + 5, (a + 29) / 10 + 5};
         }},
        {0x40, 20, 0.5f,
         [](float w) {
             const int a = std::abs(static_cast<int>(w / 4));
             return std::pair{a + 2, a + 3};
         }},
    };
    for (const FallCase& c : cases) {
        SCOPED_TRACE(c.flags);
        std::set<int> winds;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Weather& w = Make(c.flags | 0x80, 12, seed);
            const auto drops = w.Particles();
            ASSERT_EQ(static_cast<int>(drops.size()), c.count);
            const auto [slowest, fastest] = c.speeds(w.Wind());
            std::set<float> seen;
            for (Sprite* s : drops) {
                EXPECT_EQ(s->depth, 1);
                EXPECT_TRUE(s->flags & kSpriteScreenFixed);
                EXPECT_FLOAT_EQ(s->vx, w.Wind() * c.drift);
                EXPECT_EQ(s->vy, std::floor(s->vy));
                EXPECT_GE(s->vy, slowest);
                EXPECT_LE(s->vy, fastest);
                EXPECT_GE(s->y, 70);
                EXPECT_LT(s->y, 300);
                EXPECT_GE(s->x, 0);
                EXPECT_LT(s->x, 700);
                seen.insert(s->vy);
            }
            EXPECT_GE(seen.size(), 2u);
            winds.insert(static_cast<int>(w.Wind()));
        }
        EXPECT_GT(winds.size(), 5u);

        // Wrapping at the sides, back to the top from below, and not dragged by the camera.
        Weather& w = Make(c.flags, 12);
        const auto drops = w.Particles();
        drops[0]->x = 701;
        drops[1]->x = -3;
        drops[2]->y = 301;
        Sprites().PreviousViewX = 100;
        Sprites().ViewX = 140;
        w.Tick();
        EXPECT_FLOAT_EQ(drops[0]->x, 1);
        EXPECT_FLOAT_EQ(drops[1]->x, 697);
        EXPECT_FLOAT_EQ(drops[2]->y, 70);
        EXPECT_EQ(drops[2]->vy, std::floor(drops[2]->vy));
        for (Sprite* s : drops) EXPECT_FLOAT_EQ(s->vx, w.Wind() * c.drift - 20);
    }
}

TEST_F(WeatherTest, StarsTwinkleOnTheTickCount) {
    Weather& w = Make(0x1, 1);
    const auto stars = w.Particles();
    ASSERT_EQ(stars.size(), 32u);
    for (Sprite* s : stars) {
        EXPECT_EQ(s->depth, 100);
        EXPECT_EQ(s->frameCount, 2);
        EXPECT_GE(s->y, 70);
        EXPECT_LT(s->y, 220);
    }
    int changes = 0;
    for (int t = 0; t < 100; ++t) {
        std::vector<int> before;
        for (Sprite* s : stars) before.push_back(s->GetFrame());
        StateTicks = t;
        w.Tick();
        for (size_t i = 0; i < stars.size(); ++i) {
            const int f = stars[i]->GetFrame();
            if (f != before[i]) {
                ++changes;
                EXPECT_EQ(f, t & 1);
            }
        }
    }
    // One in ten a tick, half of them already on that frame: about 160.
    EXPECT_GT(changes, 80);
    EXPECT_LT(changes, 260);
}

TEST_F(WeatherTest, HitEffectsAppearOnTheKnightStruck) {
    // Snow burst: placed on the struck rider, started.
    Weather& snow = Make(0x40, 12);
    MakeKnights(-300, 250);
    SpecialEffect* e = snow.Effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, kEffectBurst);
    EXPECT_EQ(e->duration, 50);
    EXPECT_EQ(e->spread, 6);
    EXPECT_FLOAT_EQ(e->gravity, 0);
    snow.ShowHitEffect(kHitSnowBurst, 0);
    EXPECT_TRUE(e->Running());
    EXPECT_EQ(e->x, 250);
    EXPECT_EQ(e->y, 220);
    EXPECT_FLOAT_EQ(e->Particle(0)->x, 250);

    // Lightning: moved to the struck rider's x, its height kept.
    Weather& storm = Make(0x441, 12);
    MakeKnights(-300, 250);
    e = storm.Effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, kEffectLightning);
    EXPECT_FALSE(e->MainSprite()->flags & kSpriteVisible);
    // Snow and clear sky are set too, but the effect made is the lightning.
    storm.ShowHitEffect(kHitFlare, 1);
    storm.ShowHitEffect(kHitSnowBurst, 1);
    storm.FollowAttacker(kHitFlare, 1);
    EXPECT_FALSE(e->Running());
    EXPECT_EQ(e->x, 0);
    EXPECT_EQ(e->y, 100);
    storm.ShowHitEffect(kHitLightning, 1);
    EXPECT_TRUE(e->Running());
    EXPECT_EQ(e->x, -300);
    EXPECT_EQ(e->y, 100);
    EXPECT_TRUE(e->MainSprite()->flags & kSpriteVisible);
    EXPECT_FLOAT_EQ(e->MainSprite()->x, -300);

    // A clear sky: lightning is not there to call up; bad knight numbers do nothing.
    Weather& clear = Make(0x9, 12);
    MakeKnights(-300, 250);
    e = clear.Effect();
    ASSERT_NE(e, nullptr);
    for (int kind : {0, 2, 3, 7}) clear.ShowHitEffect(kind, 0);
    clear.ShowHitEffect(kHitFlare, 2);
    clear.ShowHitEffect(kHitFlare, -1);
    EXPECT_FALSE(e->Running());
}

TEST_F(WeatherTest, FlareFollowsTheAttackersLance) {
    Weather& w = Make(265, 13);
    MakeKnights(-600, 600);
    SpecialEffect* e = w.Effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, kEffectFlare);
    w.ShowHitEffect(kHitFlare, 0);
    ASSERT_TRUE(e->Running());
    lances_[0]->vx = 12;
    lances_[0]->SetActive(true);
    for (int t = 0; t < 15; ++t) {
        w.FollowAttacker(kHitFlare, 0);
        w.FollowAttacker(kHitLightning, 1);  // only the flare follows
        Tick(&w);
        EXPECT_EQ(e->x, RoundPosition(lances_[0]->x - 12)) << t;
        EXPECT_EQ(e->y, 240) << t;
        // The main flare drawn where the lance was when the tick began.
        EXPECT_FLOAT_EQ(e->Particle(0)->x, e->x) << t;
        EXPECT_FLOAT_EQ(e->Particle(0)->y, 240) << t;
    }
    EXPECT_FLOAT_EQ(lances_[0]->x, -540 + 15 * 12);
    EXPECT_EQ(RunToEndOf(*e), 5);
}

TEST_F(WeatherTest, MissingPicturesLeaveNoEmptySpritesAndTheBarrierAlone) {
    // An installation without the raindrop, the snowflake, the sun, the lightning and the
    // day barrier.
    namespace fs = std::filesystem;
    const std::string base = cvtest::TempDir("weather_partial");
    const fs::path from = fs::path(CV_BASE_DIR) / "gfx";
    const std::set<std::string> missing = {"raindrop.bmp", "snowflake.bmp", "sun.bmp",
                                           "lightning.bmp", "tilt1.bmp"};
    for (const char* dir : {"level", "level/weather", "specfx"}) {
        fs::create_directories(fs::path(base) / "gfx" / dir);
        for (const auto& f : fs::directory_iterator(from / dir))
            if (f.is_regular_file() && !missing.count(f.path().filename().string()))
                fs::create_symlink(f.path(), fs::path(base) / "gfx" / dir / f.path().filename());
    }
    ClearSpritesAndEffects();
    Textures().FreeAll();
    SetBaseDir(base);
    LoadSceneSets();
    const std::vector<uint8_t> tilt = Level()->Find(NameKey("tilt"))->pixels;

    for (uint32_t flags : {0x20u | 0x400u, 0x40u, 0x109u}) {
        SCOPED_TRACE(flags);
        Make(flags, 13);
        Weather& w = *weather_;
        const int count = Level()->Count();
        EXPECT_TRUE(w.Particles().empty());
        EXPECT_EQ(w.Sun(), nullptr);
        EXPECT_EQ(w.Halo(), nullptr) << "no halo round a missing sun";
        EXPECT_EQ(w.Layers().size(), 3u);
        for (Sprite* s : Sprites().DrawingOrder()) {
            ASSERT_NE(s, nullptr);
            EXPECT_GT(s->width, 0);
        }
        // The day barrier could not be read: the playback's barrier keeps its picture.
        EXPECT_EQ(Level()->Find(NameKey("tilt"))->pixels, tilt);
        // An effect with nothing to show is not there to call up.
        EXPECT_EQ(w.EffectKind(), flags == 0x109 ? kHitFlare : kHitNone);
        EXPECT_EQ(Effects().Count(), flags == 0x109 ? 1 : 0);
        for (int t = 0; t < 50; ++t) Tick(&w);
        w.ShowHitEffect(w.EffectKind(), 0);
        for (int t = 0; t < 50; ++t) Tick(&w);
        w.Create(flags);  // entered again: the set does not grow
        EXPECT_EQ(Level()->Count(), count);
    }
    ClearSpritesAndEffects();
    Textures().FreeAll();
    SetBaseDir(CV_BASE_DIR);
}

TEST_F(WeatherTest, EnteringAgainReusesTheBarrier) {
    Make(0x109, 13);
    const int count = Level()->Count();
    const Texture* tilt = Level()->Find(NameKey("tilt"));
    for (int hour : {13, 2, 13, 20}) {
        SetClock(hour);
        ClearSpritesAndEffects();
        Weather w;
        w.Create(0x109);
        EXPECT_EQ(Level()->Find(NameKey("tilt")), tilt) << hour;
        EXPECT_EQ(tilt->pixels, Level()->Find(NameKey(hour == 2 ? "tilt3" : "tilt1"))->pixels);
    }
    // The night's scenery was added once; the barrier and the day's pictures not again.
    SetClock(2);
    ClearSpritesAndEffects();
    Weather again;
    const int afterNight = Level()->Count();
    again.Create(0x109);
    EXPECT_EQ(Level()->Count(), afterNight);
    EXPECT_GT(afterNight, count);
}

TEST_F(WeatherTest, AStormRunsLongWithoutGrowing) {
    // Everything at once: lightning, rain, strong wind, a scrolling camera, a spark burst
    // and a bird, each started again and again.
    Weather& w = Make(0x4A3, 1);
    MakeKnights(-200, 200);
    auto sparks = std::make_unique<SpecialEffect>();
    ASSERT_TRUE(sparks->Create(kEffectBurst, 0, 200, 4, kEffectBounce, "spark"));
    SpecialEffect* burst = Effects().Add(std::move(sparks));
    auto birdFx = std::make_unique<SpecialEffect>();
    ASSERT_TRUE(birdFx->Create(kEffectBird, -500, 100, 5, 0, "bird"));
    SpecialEffect* bird = Effects().Add(std::move(birdFx));
    const int sprites = Sprites().Count();
    const int effects = Effects().Count();
    const int textures = Level()->Count();
    const auto drops = w.Particles();
    const auto clouds = w.Clouds();
    ASSERT_EQ(drops.size(), 30u);
    int lightnings = 0;
    Sprites().ViewX = Sprites().PreviousViewX = -350;
    for (int t = 0; t < 100000; ++t) {
        Sprites().PreviousViewX = Sprites().ViewX;
        Sprites().ViewX = static_cast<float>(std::lround(900 * std::sin(t / 300.0))) - 350;
        if (t % 40 == 0) {
            w.ShowHitEffect(kHitLightning, t / 40 % 2);
            if (w.Effect()->Running()) ++lightnings;
            burst->x = static_cast<int16_t>(Sprites().ViewX + 350);
            burst->Start();
        }
        if (t % 500 == 0) {
            bird->x = 1300;
            bird->dx = -10;
            bird->Start();
        }
        Tick(&w);
        if (t % 997 == 0) {
            ASSERT_EQ(Sprites().Count(), sprites) << t;
            ASSERT_EQ(Effects().Count(), effects) << t;
            ASSERT_LE(Effects().RunningCount(), effects) << t;
            for (Sprite* s : drops) {
                ASSERT_GE(s->x, -50) << t;
                ASSERT_LE(s->x, 750) << t;
                ASSERT_GE(s->y, 70) << t;
                ASSERT_LE(s->y, 300 + 30) << t;
                ASSERT_LE(std::fabs(s->vy), 30) << t;
            }
            for (Sprite* s : clouds) ASSERT_LE(std::fabs(s->x), 4800 + 10) << t;
            if (t % 9970 == 0) {
                Sprites().Draw(*BackBuffer);
                CVDX_Flip();
            }
        }
    }
    EXPECT_EQ(Sprites().Count(), sprites);
    EXPECT_EQ(Effects().Count(), effects);
    EXPECT_EQ(Level()->Count(), textures);
    EXPECT_EQ(lightnings, 2500);
}

}  // namespace
}  // namespace cv::test

namespace cv::test {
namespace {

bool g_leaveRan = false;
int g_effectsAtLeave = -1;

TEST_F(WeatherTest, QuitEmptiesTheEffectsWithTheSprites) {
    Weather& w = Make(0x4A1, 13);
    MakeKnights(-100, 100);
    w.ShowHitEffect(kHitLightning, 0);
    ASSERT_EQ(Effects().RunningCount(), 1);
    LifeToken owner;
    Scenery().Add(owner, [] {});
    g_leaveRan = false;
    // The screen's own Leave runs first and still finds its effects.
    cvtest::RegisterHookedScreen<kStateChat>({{},
                                              [] {
                                                  g_leaveRan = true;
                                                  g_effectsAtLeave = Effects().Count();
                                              },
                                              {},
                                              {},
                                              {}});
    ASSERT_TRUE(SetGameState(kStateChat));
    ActionArgs args;
    EXPECT_TRUE(ActionQuit(&args));
    EXPECT_TRUE(g_leaveRan);
    EXPECT_EQ(g_effectsAtLeave, 1);
    EXPECT_EQ(Effects().Count(), 0);
    EXPECT_EQ(Scenery().Count(), 0);
    EXPECT_EQ(Sprites().Count(), 0);
    // The scene object may outlive what it made: it touches none of it.
    EXPECT_TRUE(w.Clouds().empty());
    EXPECT_EQ(w.Effect(), nullptr);
    EXPECT_FALSE(w.HasEffect(kHitLightning));
    w.ShowHitEffect(kHitLightning, 0);
    w.FollowAttacker(kHitFlare, 0);
    for (int t = 0; t < 5; ++t) Tick(&w);
    EXPECT_EQ(CurrentScreen(), nullptr);
    UnregisterAllGameStates();
}

}  // namespace
}  // namespace cv::test
