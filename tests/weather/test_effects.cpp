// Special effects: each kind through its life, the particles' motion, the flare's
// reflections, the creatures' exits, and effects whose textures or numbers are bad.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/sprite_scene.h"
#include "scene_fixture.h"

namespace cv::test {
namespace {

class EffectTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        LoadSceneSets();
    }
    static SpecialEffect* Make(int kind, int x, int y, int depth, uint32_t flags,
                               const std::string& texture) {
        auto e = std::make_unique<SpecialEffect>();
        EXPECT_TRUE(e->Create(kind, x, y, depth, flags, texture)) << kind << " " << texture;
        return Effects().Add(std::move(e));
    }
    // Ticks until the effect ends; the number of ticks it took, or -1 past the limit.
    static int RunToEnd(SpecialEffect& e, int limit) {
        for (int t = 1; t <= limit; ++t) {
            Tick();
            if (!e.Running()) return t;
        }
        return -1;
    }
    static std::vector<Sprite*> SpritesOf(const SpecialEffect& e) {
        std::vector<Sprite*> out;
        for (int i = 0; i < kEffectMaxParticles; ++i)
            if (Sprite* s = e.Particle(i)) out.push_back(s);
        if (Sprite* s = e.MainSprite()) out.push_back(s);
        return out;
    }
};

struct KindCase {
    const char* name;
    int kind;
    const char* texture;
    uint32_t flags;
    int sprites;
    std::function<void(SpecialEffect&)> prepare;  // before each start
    int ticks;                                    // to its end; 0: runs until stopped
};

TEST_F(EffectTest, EveryKindStartsRunsToItsEndAndStartsAgain) {
    const KindCase cases[] = {
        {"spark burst", kEffectBurst, "spark", 0, 8, [](SpecialEffect&) {}, 30},
        {"bouncing burst", kEffectBurst, "spark", kEffectBounce, 8, [](SpecialEffect&) {}, 75},
        {"flare", kEffectFlare, "flare", 0, 6, [](SpecialEffect& e) { e.SetDuration(20); }, 20},
        {"lightning", kEffectLightning, "lightning", 0, 1, [](SpecialEffect&) {}, -1},
        {"glint", kEffectGlint, "alphastar", 0, 1, [](SpecialEffect& e) { e.SetPathStep(0.05f); },
         0},
        {"bird", kEffectBird, "bird", 0, 1,
         [](SpecialEffect& e) {
             e.x = 1300;
             e.dx = -10;
         },
         201},
        {"bee", kEffectBee, "bee", 0, 1,
         [](SpecialEffect& e) {
             e.x = -200;
             e.dx = 5;
         },
         -1},
        {"butterfly", kEffectButterfly, "butterfly", 0, 1,
         [](SpecialEffect& e) {
             e.x = 1300;
             e.dx = -5;
         },
         -1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialEffect* e = Make(c.kind, 0, 100, 4, c.flags, c.texture);
        EXPECT_EQ(e->spriteCount, c.sprites);
        EXPECT_FALSE(e->Running());
        for (int round = 0; round < 2; ++round) {
            c.prepare(*e);
            e->Start();
            ASSERT_TRUE(e->Running());
            for (Sprite* s : SpritesOf(*e)) {
                EXPECT_TRUE(s->flags & kSpriteVisible);
                EXPECT_TRUE(s->Active());
            }
            if (c.ticks == 0) {
                // Runs until its owner stops it.
                EXPECT_EQ(RunToEnd(*e, 500), -1);
                e->Stop();
            } else if (c.ticks > 0) {
                EXPECT_EQ(RunToEnd(*e, 1000), c.ticks);
            } else {
                EXPECT_GT(RunToEnd(*e, 2000), 0);
            }
            EXPECT_FALSE(e->Running());
            for (Sprite* s : SpritesOf(*e)) {
                EXPECT_FALSE(s->flags & kSpriteVisible);
                EXPECT_FALSE(s->Active());
            }
        }
        ClearSpritesAndEffects();
    }
}

TEST_F(EffectTest, LightningRunsFourToElevenTicks) {
    SpecialEffect* e = Make(kEffectLightning, 0, 100, 4, 0, "lightning");
    std::set<int> lengths;
    for (int i = 0; i < 200; ++i) {
        e->SetDuration(10);  // replaced by the start's own draw
        e->Start();
        const int n = RunToEnd(*e, 50);
        EXPECT_EQ(n, e->duration);
        lengths.insert(n);
    }
    EXPECT_EQ(*lengths.begin(), 4);
    EXPECT_EQ(*lengths.rbegin(), 11);
    EXPECT_EQ(lengths.size(), 8u);
}

TEST_F(EffectTest, BurstStartedTwiceRunsOnceThenAgainAfterItsEnd) {
    SpecialEffect* e = Make(kEffectBurst, 50, 80, 4, 0, "spark");
    e->SetDuration(20);
    e->Start();
    std::vector<float> speeds;
    for (int i = 0; i < 8; ++i) speeds.push_back(e->Particle(i)->vx);
    for (int t = 0; t < 5; ++t) Tick();
    e->Start();  // within its duration: ignored
    EXPECT_EQ(e->remaining, 15);
    EXPECT_EQ(RunToEnd(*e, 100), 15);
    e->Start();
    EXPECT_TRUE(e->Running());
    EXPECT_EQ(e->remaining, 20);
    EXPECT_FLOAT_EQ(e->Particle(0)->x, 50);
    EXPECT_FLOAT_EQ(e->Particle(0)->y, 80);
}

TEST_F(EffectTest, BurstSpeedsCoverTheSpreadExactly) {
    SpecialEffect* e = Make(kEffectBurst, 0, 0, 4, 0, "spark");
    e->dx = 3;
    e->dy = -4;
    e->SetSpread(2);
    e->SetDuration(1);
    std::set<int> vx, vy;
    for (int i = 0; i < 100; ++i) {
        e->Start();
        for (int p = 0; p < 8; ++p) {
            vx.insert(static_cast<int>(e->Particle(p)->vx) - e->dx);
            vy.insert(static_cast<int>(e->Particle(p)->vy) - e->dy);
        }
        e->Tick();
        ASSERT_FALSE(e->Running());
    }
    EXPECT_EQ(vx, (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(vy, (std::set<int>{-3, -2, -1, 0}));
}

TEST_F(EffectTest, ParticlesSlowFallAndMoveInTheSpriteTick) {
    SpecialEffect* e = Make(kEffectBurst, 100, 200, 4, 0, "spark");
    e->SetGravity(0.5f);
    e->Start();
    Sprite* p = e->Particle(3);
    float vx = p->vx, vy = p->vy, x = 100, y = 200;
    for (int t = 0; t < 3; ++t) {
        Tick();
        vx *= 0.95f;
        vy = vy * 0.95f + 0.5f;
        x += vx;
        y += vy;
        EXPECT_FLOAT_EQ(p->vx, vx) << t;
        EXPECT_FLOAT_EQ(p->vy, vy) << t;
        EXPECT_FLOAT_EQ(p->x, x) << t;
        EXPECT_FLOAT_EQ(p->y, y) << t;
    }
    // The tick that ends the burst hides the particles without moving them on.
    EXPECT_EQ(RunToEnd(*e, 100), 27);
    EXPECT_FALSE(p->Active());
}

TEST_F(EffectTest, BouncingParticlesStayAboveTheGround) {
    SpecialEffect* e = Make(kEffectBurst, 0, 240, 4, kEffectBounce, "spark");
    EXPECT_EQ(e->duration, 75);
    e->dy = 12;  // thrown down onto the ground
    e->Start();
    int bounces = 0;
    for (int t = 0; t < 74; ++t) {
        std::vector<float> before;
        for (int i = 0; i < 8; ++i) before.push_back(e->Particle(i)->vy);
        Effects().Tick();
        for (int i = 0; i < 8; ++i) {
            Sprite* p = e->Particle(i);
            EXPECT_LE(p->y, 250.0f) << t;
            if (p->y == 250.0f && p->vy < 0 && before[i] > 0) {
                ++bounces;
                EXPECT_FLOAT_EQ(p->vy, -(before[i] * 0.95f + 0.75f) * 0.8f);
            }
        }
        Sprites().Tick();
    }
    EXPECT_GT(bounces, 0);
    EXPECT_TRUE(e->Running());
    Effects().Tick();
    EXPECT_FALSE(e->Running());
}

struct Degenerate {
    const char* name;
    int kind;
    const char* texture;
    int depth;
    int spread;
    int duration;
};

TEST_F(EffectTest, BadSpreadDepthOrDurationEndsOnTheNextTick) {
    const Degenerate cases[] = {
        {"burst spread 0", kEffectBurst, "spark", 4, 0, 30},
        {"burst spread -3", kEffectBurst, "spark", 4, -3, 30},
        {"burst duration 0", kEffectBurst, "spark", 4, 8, 0},
        {"burst duration -5", kEffectBurst, "spark", 4, 8, -5},
        {"flare depth 0", kEffectFlare, "flare", 0, 0, 20},
        {"flare depth -2", kEffectFlare, "flare", -2, 0, 20},
        {"flare duration 0", kEffectFlare, "flare", 4, 0, 0},
        {"flare duration -1", kEffectFlare, "flare", 4, 0, -1},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(c.name);
        SpecialEffect* e = Make(c.kind, 350, 150, c.depth, 0, c.texture);
        e->SetSpread(c.spread);
        e->SetDuration(c.duration);
        e->Start();
        EXPECT_TRUE(e->Running());
        Tick();
        EXPECT_FALSE(e->Running());
        for (Sprite* s : SpritesOf(*e)) EXPECT_FALSE(s->flags & kSpriteVisible);
        // And it can be started again.
        e->Start();
        EXPECT_TRUE(e->Running());
        ClearSpritesAndEffects();
    }
}

struct FlareCase {
    float viewX;
    int anchorX, anchorY;
};

TEST_F(EffectTest, FlareReflectionsMirrorThroughTheScreenCentre) {
    const float divisors[6] = {1, 1, 2, 1.2f, 2.2f, 3.2f};
    const FlareCase cases[] = {
        {0, 350, 150}, {-350, 0, 150},  {200, 550, 150},  // anchor on the centre
        {0, 500, 100}, {-350, 300, 60}, {200, 100, 260},
    };
    for (const FlareCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "view " << c.viewX << " anchor " << c.anchorX << "," << c.anchorY);
        Sprites().ViewX = Sprites().PreviousViewX = c.viewX;
        SpecialEffect* e = Make(kEffectFlare, 0, 0, 4, kEffectRunning, "flare");
        EXPECT_FALSE(e->Running());  // a flare never runs before its start
        e->SetDuration(5);
        e->x = static_cast<int16_t>(c.anchorX);
        e->y = static_cast<int16_t>(c.anchorY);
        e->Start();
        Effects().Tick();
        Sprite* main = e->Particle(0);
        // The main flare keeps the anchor, seen through its depth's parallax.
        EXPECT_FLOAT_EQ(main->x, c.anchorX);
        EXPECT_FLOAT_EQ(main->y, c.anchorY);
        const float mx = CentreX(*main) - 350, my = CentreY(*main) - 150;
        for (int i = 1; i < 6; ++i) {
            Sprite* s = e->Particle(i);
            EXPECT_NEAR(CentreX(*s), 350 - mx / divisors[i], 1.0f) << i;
            EXPECT_NEAR(CentreY(*s), 150 - my / divisors[i], 1.0f) << i;
            if (c.anchorX == c.viewX + 350 && c.anchorY == 150) {
                EXPECT_EQ(CentreX(*s), 350) << i;
                EXPECT_EQ(CentreY(*s), 150) << i;
            }
        }
        ClearSpritesAndEffects();
    }
}

TEST_F(EffectTest, BirdLeavesTheSceneOnEitherSide) {
    SpecialEffect* e = Make(kEffectBird, -500, 100, 5, 0, "bird");
    e->x = 1300;
    e->dx = -10;
    e->Start();
    EXPECT_TRUE(e->MainSprite()->flags & kSpriteMirrored);
    AnimatedSprite* s = e->MainSprite();
    Tick();
    EXPECT_FLOAT_EQ(s->x, 1290);
    EXPECT_NEAR(s->y, std::sin(12.9) * 30 + 15 + 100, 1e-3);
    EXPECT_EQ(RunToEnd(*e, 1000), 200);
    EXPECT_FLOAT_EQ(s->x, -710);
    e->x = 1500;
    e->Start();
    Tick();
    EXPECT_FALSE(e->Running());
    e->x = -200;
    e->dx = 10;
    e->Start();
    EXPECT_FALSE(s->flags & kSpriteMirrored);
    EXPECT_EQ(RunToEnd(*e, 1000), 161);  // beyond 2 x 700 at x 1410
}

TEST_F(EffectTest, InsectOnTheScreenLayerEndsAtTheScreenEdges) {
    SpecialEffect* e = Make(kEffectBee, -10, 240, 0, 0, "bee");
    e->dx = 2;
    e->Start();
    AnimatedSprite* s = e->MainSprite();
    Tick();
    // Speed from the height it had, height from where it stood; then it moves.
    EXPECT_NEAR(s->vx, std::sin(240.0 / 500) * 2 + 2, 1e-4);
    EXPECT_NEAR(s->y, std::sin(-10.0 / 50) * 30 + 240, 1e-3);
    const int n = RunToEnd(*e, 5000);
    ASSERT_GT(n, 0);
    EXPECT_GT(s->x, 710.0f);
    EXPECT_LT(s->x, 716.0f);
}

TEST_F(EffectTest, GlintRunsAlongItsPathAndStartsOver) {
    SpecialEffect* e = Make(kEffectGlint, 100, 50, 4, 0, "alphastar_r");
    e->dx = 200;
    e->dy = -40;
    e->SetPathStep(0.25f);
    e->Start();
    AnimatedSprite* s = e->MainSprite();
    const float expectT[] = {0, 0.25f, 0.5f, 0.75f, 1.0f, 0, 0.25f};
    for (float t : expectT) {
        Effects().Tick();
        EXPECT_FLOAT_EQ(s->x, 100 + 200 * t);
        EXPECT_FLOAT_EQ(s->y, 50 - 40 * t);
    }
    EXPECT_TRUE(e->Running());
}

TEST_F(EffectTest, MissingTexturesLeaveNoEmptySprites) {
    TextureSet& set = MakeTestSet("partial");
    set.Add(MakeStrip("odd_main", 8, 8, 1, [](int, int, int) { return 0xFFFFFFu; }));
    set.Add(MakeStrip("odd_sec2", 8, 8, 1, [](int, int, int) { return 0xFFFFFFu; }));
    const int before = Sprites().Count();
    auto burst = std::make_unique<SpecialEffect>();
    EXPECT_FALSE(burst->Create(kEffectBurst, 0, 0, 4, 0, "nosuchspark"));
    EXPECT_EQ(burst->spriteCount, 0);
    auto flare = std::make_unique<SpecialEffect>();
    EXPECT_FALSE(flare->Create(kEffectFlare, 0, 0, 4, 0, "odd"));
    EXPECT_EQ(flare->spriteCount, 2);
    auto bird = std::make_unique<SpecialEffect>();
    EXPECT_FALSE(bird->Create(kEffectBird, 0, 0, 4, 0, "nosuchbird"));
    EXPECT_EQ(Sprites().Count(), before + 2);
    for (Sprite* s : Sprites().DrawingOrder()) EXPECT_NE(s, nullptr);
    SpecialEffect* effects[] = {Effects().Add(std::move(burst)), Effects().Add(std::move(flare)),
                                Effects().Add(std::move(bird))};
    for (SpecialEffect* e : effects) {
        e->SetDuration(3);
        e->Start();
    }
    for (int t = 0; t < 5; ++t) Tick();
    for (SpecialEffect* e : effects) EXPECT_FALSE(e->Running());
}

TEST_F(EffectTest, ClearingTakesEffectsBeforeSprites) {
    SpecialEffect* e = Make(kEffectBurst, 0, 0, 4, 0, "spark");
    e->Start();
    Make(kEffectFlare, 0, 0, 4, 0, "flare")->Start();
    EXPECT_EQ(Effects().Count(), 2);
    EXPECT_EQ(Effects().RunningCount(), 2);
    ClearSpritesAndEffects();
    EXPECT_EQ(Effects().Count(), 0);
    EXPECT_EQ(Sprites().Count(), 0);
    // Sprites cleared on their own leave running effects without a sprite to touch.
    e = Make(kEffectBurst, 0, 0, 4, 0, "spark");
    e->Start();
    Sprites().Clear();
    EXPECT_EQ(e->Particle(0), nullptr);
    for (int t = 0; t < 40; ++t) Tick();
    EXPECT_FALSE(e->Running());
}

TEST_F(EffectTest, SceneryCallbacksRunWhileTheirOwnerLives) {
    int ticks = 0;
    {
        LifeToken owner;
        Scenery().Add(owner, [&] { ++ticks; });
        TickScenery();
        TickScenery();
        EXPECT_EQ(Scenery().Count(), 1);
    }
    TickScenery();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(Scenery().Count(), 0);
    LifeToken owner;
    Scenery().Add(owner, [&] {
        ++ticks;
        Scenery().Clear();  // a callback may empty the list it runs from
    });
    TickScenery();
    TickScenery();
    EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace cv::test
