#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "engine/sprite_scene.h"

namespace cv {
namespace {

using test::MakeStrip;

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
        Sprites().Clear();
        Sprites().ViewX = Sprites().PreviousViewX = 0;
        TextureSet& set = test::MakeTestSet("spritetest");
        // 8 frames of 10 x 4; frame f is grey level 10 * (f + 1), left column magenta.
        set.Add(MakeStrip("strip", 10, 4, 8, [](int x, int, int f) {
            return x == 0 ? 0xFF00FFu : uint32_t(10 * (f + 1)) * 0x010101u;
        }));
        set.Add(MakeStrip("wide", 200, 2, 1,
                          [](int x, int, int) { return x < 100 ? 0x00FF00u : 0x0000FFu; }));
        set.Add(MakeStrip("dot", 4, 4, 1, [](int x, int y, int) {
            return (x == 1 || x == 2) && (y == 1 || y == 2) ? 0x800000u : 0xFF00FFu;
        }));
        set.Add(MakeStrip("arrow", 3, 2, 1,
                          [](int x, int y, int) { return uint32_t(x) << 16 | uint32_t(y) << 8; }));
    }
    void TearDown() override {
        Sprites().Clear();
        Textures().FreeSet("spritetest");
    }
    static Sprite* AddSprite(float x, float y, int depth, uint32_t flags = 0,
                             const char* texture = "strip", int frames = 8) {
        auto s = std::make_unique<Sprite>();
        EXPECT_TRUE(s->Create(x, y, depth, frames, flags, texture));
        return Sprites().Add(std::move(s));
    }
    static AnimatedSprite* AddAnimated(int animations, uint32_t flags = 0) {
        auto s = std::make_unique<AnimatedSprite>();
        EXPECT_TRUE(s->Create(50, 50, 1, 8, animations, flags, "strip"));
        return static_cast<AnimatedSprite*>(Sprites().Add(std::move(s)));
    }
    // Frames shown over n ticks (the frame after each tick).
    static std::vector<int> Play(AnimatedSprite* s, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            Sprites().Tick();
            out.push_back(s->GetFrame());
        }
        return out;
    }
};

TEST_F(SpriteTest, CreationChecksTextureAndFrameCount) {
    Sprite s;
    EXPECT_TRUE(s.Create(0, 0, 1, 8, 0, "STRIP"));  // names are lower-cased
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.frameHeight, 4);
    EXPECT_EQ(s.flags & (kSpriteActive | kSpriteVisible | kSpriteFrameChanged),
              kSpriteActive | kSpriteVisible | kSpriteFrameChanged);
    Sprite blended;
    EXPECT_TRUE(blended.Create(0, 0, 1, 8, kSpriteBlended, "strip"));
    EXPECT_TRUE(blended.flags & kSpriteBlendedMark);
    for (int frames : {0, -1, 33}) {
        Sprite bad;
        EXPECT_FALSE(bad.Create(0, 0, 1, frames, 0, "strip")) << frames;
    }
    Sprite missing;
    EXPECT_FALSE(missing.Create(0, 0, 1, 1, 0, "nosuchtexture"));
    Sprite frameTest;
    frameTest.Create(0, 0, 1, 8, 0, "strip");
    frameTest.SetFrame(8);  // not below the frame count
    frameTest.SetFrame(-1);
    EXPECT_EQ(frameTest.GetFrame(), 0);
    frameTest.SetFrame(7);
    EXPECT_EQ(frameTest.GetFrame(), 7);
}

TEST_F(SpriteTest, LayersAndOrderWithinALayer) {
    Sprite* far = AddSprite(0, 0, 100);
    Sprite* near = AddSprite(0, 0, 10);
    Sprite* mid = AddSprite(0, 0, 50);
    EXPECT_EQ(Sprites().LayerDepths(), (std::vector<int>{100, 50, 10}));
    Sprite* blendA = AddSprite(0, 0, 50, kSpriteBlended);
    Sprite* lastB = AddSprite(0, 0, 50, kSpriteLast);
    Sprite* second = AddSprite(0, 0, 50);
    EXPECT_EQ(Sprites().DrawingOrder(),
              (std::vector<Sprite*>{far, second, mid, blendA, lastB, near}));
    EXPECT_EQ(Sprites().Count(), 6);
    auto taken = Sprites().Remove(near);
    EXPECT_EQ(taken.get(), near);
    EXPECT_EQ(Sprites().LayerDepths(), (std::vector<int>{100, 50}));
    EXPECT_FALSE(Sprites().Remove(near));
    EXPECT_EQ(Sprites().Count(), 5);
    Sprites().Clear();
    EXPECT_EQ(Sprites().Count(), 0);
    EXPECT_EQ(Sprites().LayerCount(), 0);
}

TEST_F(SpriteTest, StartDelay) {
    Sprite* s = AddSprite(0, 0, 1);
    s->vx = 1;
    s->startDelay = 3;
    Sprites().Tick();
    Sprites().Tick();
    EXPECT_EQ(s->x, 0);
    EXPECT_FALSE(s->Active());
    Sprites().Tick();
    EXPECT_EQ(s->x, 1);
    EXPECT_TRUE(s->Active());
    // At or below 0 the delay has elapsed: the sprite moves at once.
    Sprite* t = AddSprite(0, 0, 1);
    t->vx = 2;
    t->startDelay = -4;
    Sprites().Tick();
    EXPECT_EQ(t->x, 2);
}

TEST_F(SpriteTest, KeyedDrawAtItsCentre) {
    Surface dst(700, 300, CVDX_DisplayFormat());
    Sprite* s = AddSprite(100.5f, 20, 1, kSpriteKeyed);  // 100.5 rounds to 100 (ties to even)
    s->SetFrame(2);
    Sprites().Draw(dst);
    // Left = 100 - 5, top = 20 - 2; column 0 of the frame is magenta and not drawn.
    EXPECT_EQ(CVDXGetPixel(dst, 95, 18), 0u);
    EXPECT_EQ(CVDXGetPixel(dst, 96, 18), 30u * 0x010101);
    EXPECT_EQ(CVDXGetPixel(dst, 104, 21), 30u * 0x010101);
    EXPECT_EQ(CVDXGetPixel(dst, 105, 21), 0u);
    EXPECT_EQ(CVDXGetPixel(dst, 96, 22), 0u);
    EXPECT_FALSE(s->flags & kSpriteFrameChanged);
    // Unkeyed: the magenta column is drawn.
    Sprite* plain = AddSprite(300, 100, 1);
    Sprites().Draw(dst);
    EXPECT_EQ(CVDXGetPixel(dst, 295, 98), 0xFF00FFu);
    (void)plain;
}

TEST_F(SpriteTest, OffScreenSpritesUploadWhenBack) {
    Surface dst(700, 300, CVDX_DisplayFormat());
    Sprite* s = AddSprite(-100, 20, 1);
    Sprites().Draw(dst);  // first draw: uploads frame 0, finds it off screen
    EXPECT_TRUE(s->flags & kSpriteOffScreen);
    s->SetFrame(3);
    Sprites().Draw(dst);
    EXPECT_TRUE(s->flags & kSpriteFrameChanged) << "no upload while off screen";
    s->x = 50;
    Sprites().Draw(dst);  // back on screen: drawn with its old frame, then uploaded
    EXPECT_EQ(CVDXGetPixel(dst, 50, 20), 10u * 0x010101);
    Sprites().Draw(dst);
    EXPECT_EQ(CVDXGetPixel(dst, 50, 20), 40u * 0x010101);
}

TEST_F(SpriteTest, TilingCoversTheScreen) {
    struct Case {
        float x, view;
    };
    for (Case c : {Case{1000, 0}, Case{-3000, 0}, Case{350, 0}, Case{1000, 5000}}) {
        Sprites().Clear();
        Surface dst(700, 300, CVDX_DisplayFormat());
        Sprite* s = AddSprite(c.x, 150, 1, kSpriteTiled, "wide", 1);
        Sprites().ViewX = c.view;
        Sprites().Draw(dst);
        for (int x = 0; x < 700; ++x) ASSERT_NE(CVDXGetPixel(dst, x, 150), 0u) << c.x << " " << x;
        // The pattern repeats at the sprite's width.
        for (int x = 0; x + 200 < 700; x += 37)
            ASSERT_EQ(CVDXGetPixel(dst, x, 150), CVDXGetPixel(dst, x + 200, 150));
        (void)s;
    }
}

TEST_F(SpriteTest, ParallaxAndScreenFixed) {
    Sprite* back = AddSprite(500, 10, 4, kSpriteParallax);
    Sprite* plain = AddSprite(500, 10, 4);
    Sprite* fixed = AddSprite(500, 10, 4, kSpriteScreenFixed);
    Rect b0 = back->ScreenRect(), p0 = plain->ScreenRect(), f0 = fixed->ScreenRect();
    Sprites().ViewX = 100;
    EXPECT_EQ(back->ScreenRect().left - b0.left, -50);  // half as fast as the view
    EXPECT_EQ(plain->ScreenRect().left - p0.left, -100);
    EXPECT_EQ(fixed->ScreenRect().left, f0.left);
    EXPECT_FLOAT_EQ(back->parallaxScale, 0.5f);
    Sprites().Tick();
    EXPECT_EQ(Sprites().PreviousViewX, 100);
}

TEST_F(SpriteTest, RoundingAndClamping) {
    EXPECT_EQ(RoundPosition(0.5f), 0);
    EXPECT_EQ(RoundPosition(1.5f), 2);
    EXPECT_EQ(RoundPosition(2.5f), 2);
    EXPECT_EQ(RoundPosition(-0.5f), 0);
    EXPECT_EQ(RoundPosition(-1.5f), -2);
    EXPECT_EQ(RoundPosition(2.4f), 2);
    EXPECT_EQ(RoundPosition(-2.6f), -3);
    EXPECT_EQ(RoundPosition(1e30f), 1000000);
    EXPECT_EQ(RoundPosition(-std::numeric_limits<float>::infinity()), -1000000);
    EXPECT_EQ(RoundPosition(std::nanf("")), -1000000);
    Surface dst(700, 300, CVDX_DisplayFormat());
    AddSprite(std::nanf(""), 1e30f, 1, kSpriteTiled, "wide", 1);
    Sprites().Draw(dst);  // neither crashes nor draws
    for (int x = 0; x < 700; x += 50) EXPECT_EQ(CVDXGetPixel(dst, x, 150), 0u);
}

TEST_F(SpriteTest, UploadFlags) {
    Surface dst(700, 300, CVDX_DisplayFormat());
    Sprite* s = AddSprite(101, 101, 1, kSpriteFlipped | kSpriteMirrored, "arrow", 1);
    Sprites().Draw(dst);
    // left = 101 - 1 = 100, top = 101 - 1 = 100. Mirrored and flipped: (0, 0) shows (2, 1).
    EXPECT_EQ(CVDXGetPixel(dst, 100, 100), 0x020100u);
    EXPECT_EQ(CVDXGetPixel(dst, 102, 101), 0x000000u);
    EXPECT_EQ(CVDXGetPixel(dst, 101, 100), 0x010100u);
    (void)s;
}

TEST_F(SpriteTest, BlendedDrawing) {
    Surface dst(700, 300, CVDX_DisplayFormat());
    CVDX_ColourFill(dst, nullptr, 0x404040);
    // Additive, partly off the left edge: left = -1 - 2 = -3, so only column 3 is on screen.
    AddSprite(-1, 10, 1, kSpriteBlended | kSpriteAdditive, "dot", 1);
    Sprite* faded = AddSprite(200, 10, 1, kSpriteBlended, "dot", 1);
    faded->opacity = 128;
    Sprites().Draw(dst);
    EXPECT_EQ(CVDXGetPixel(dst, 0, 9), 0x404040u);  // frame column 3 is magenta: left alone
    // Opacity 128 of 0x80 red over 0x40: 0x40 + (0x40 * 128 >> 8) = 0x60; green and blue
    // 0x40 + (-0x40 * 128 >> 8) = 0x20.
    EXPECT_EQ(CVDXGetPixel(dst, 199, 9), 0x602020u);
    EXPECT_EQ(CVDXGetPixel(dst, 198, 9), 0x404040u);
    CVDX_ColourFill(dst, nullptr, 0x404040);
    AddSprite(0, 30, 1, kSpriteBlended | kSpriteAdditive, "dot", 1);
    Sprites().Draw(dst);
    // Frame columns 2 and 3 land on x 0 and 1: column 2 is the dot (0x800000 added).
    EXPECT_EQ(CVDXGetPixel(dst, 0, 29), 0xC04040u);
    EXPECT_EQ(CVDXGetPixel(dst, 1, 29), 0x404040u);
}

TEST_F(SpriteTest, PlainAnimationLoops) {
    AnimatedSprite* s = AddAnimated(2);
    ASSERT_TRUE(s->DefineAnimation(0, 3, {2, 5, 7, -1}));
    s->SetAnimation(0, -1, 0);
    EXPECT_EQ(s->GetFrame(), 2);
    EXPECT_EQ(Play(s, 10), (std::vector<int>{2, 2, 5, 5, 5, 7, 7, 7, 2, 2}));
    EXPECT_EQ(s->GetAnimDelay(), 3);
    s->SetAnimDelay(0);  // ignored
    EXPECT_EQ(s->GetAnimDelay(), 3);
}

TEST_F(SpriteTest, PingPong) {
    AnimatedSprite* s = AddAnimated(1);
    s->DefineAnimation(0, 1, {0, 1, 2, -1});
    s->SetAnimation(0, -1, kAnimPingPong);
    std::vector<int> seen{s->GetFrame()};
    for (int f : Play(s, 8)) seen.push_back(f);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 1, 0, 1, 2, 1, 0}));
}

TEST_F(SpriteTest, QueuedRequestsAndOnce) {
    AnimatedSprite* s = AddAnimated(4);
    s->DefineAnimation(0, 1, {0, 1, -1});
    s->DefineAnimation(1, 1, {4, -1});
    s->DefineAnimation(2, 1, {6, 7, -1});
    s->DefineAnimation(3, 2, {3, -1});
    s->SetAnimation(0, -1, 0);
    s->SetAnimation(1, -1, kAnimQueue | kAnimOnce);
    s->SetAnimation(2, -1, kAnimQueue | kAnimOnce);
    EXPECT_EQ(s->PendingRequests(), 2);
    for (int i = 0; i < 4; ++i) s->SetAnimation(3, -1, kAnimQueue);
    EXPECT_EQ(s->PendingRequests(), 5);  // the sixth request was ignored
    // Drop the three extra requests again by restarting 0 and queueing 1 and 2 anew.
    s->SetAnimation(0, -1, 0);
    s->SetAnimation(1, -1, kAnimQueue | kAnimOnce);
    s->SetAnimation(2, -1, kAnimQueue | kAnimOnce);
    // 0 plays to the end of its cycle; then the last pushed (2) plays once, ending on 7
    // and starting 1 behind it, which holds 4 and deactivates the sprite.
    EXPECT_EQ(Play(s, 6), (std::vector<int>{1, 6, 7, 4, 4, 4}));
    EXPECT_FALSE(s->Active());
    EXPECT_EQ(s->CurrentAnimation(), 1);
    // A running one-shot is not restarted; a finished one (sprite inactive) is.
    s->SetAnimation(2, -1, kAnimOnce);
    EXPECT_EQ(s->GetFrame(), 6);
    EXPECT_TRUE(s->Active());
    s->SetAnimation(2, -1, kAnimOnce);
    EXPECT_EQ(s->CurrentAnimation(), 2);
    Sprites().Tick();
    s->SetAnimation(2, -1, kAnimOnce);  // running: ignored, stays on 7
    EXPECT_EQ(s->GetFrame(), 7);
    // A once animation holds its last frame and stops the sprite's movement too.
    s->vx = 1;
    Play(s, 1);  // moves, reaches the end, stops
    float x = s->x;
    Play(s, 3);
    EXPECT_EQ(s->GetFrame(), 7);
    EXPECT_FALSE(s->Active());
    EXPECT_EQ(s->x, x);
}

TEST_F(SpriteTest, BadAnimationsChangeNothing) {
    AnimatedSprite* s = AddAnimated(4);
    s->SetFrame(3);
    s->SetAnimation(-1, 1, 0);  // negative: ignored
    s->SetAnimation(4, 1, 0);   // beyond the count: ignored
    EXPECT_FALSE(s->DefineAnimation(-2, 1, {1, -1}));
    EXPECT_EQ(s->GetFrame(), 3);
    // Undefined animation: empty and frozen.
    s->SetAnimation(1, -1, 0);
    EXPECT_EQ(s->GetAnimDelay(), 0);
    Play(s, 3);
    EXPECT_EQ(s->GetFrame(), 3);
    // Frames outside the sprite's 8 change nothing; good ones in between still show.
    s->DefineAnimation(0, 1, {50, 5, -3, -1});
    s->SetAnimation(0, -1, 0);
    EXPECT_EQ(Play(s, 3), (std::vector<int>{5, 5, 5}));
    // Sequences of one frame, and an empty one, in every direction.
    const uint32_t modes[] = {0,
                              kAnimPingPong,
                              kAnimBackward | kAnimPingPong,
                              kAnimRandom,
                              kAnimOnce | kAnimBackward,
                              kAnimBackward | kAnimLoop};
    s->DefineAnimation(2, 1, {6, -1});
    s->DefineAnimation(3, 1, std::span<const int>());
    for (uint32_t m : modes) {
        s->SetAnimation(2, -1, m);
        EXPECT_EQ(Play(s, 4), (std::vector<int>{6, 6, 6, 6})) << m;
        s->SetAnimation(3, 1, m);
        Play(s, 4);
        EXPECT_EQ(s->GetFrame(), 6) << m;
    }
    // A negative delay counts down past 0: the animation steps every tick.
    s->DefineAnimation(0, -5, {1, 2, -1});
    s->SetAnimation(0, -1, 0);
    EXPECT_EQ(Play(s, 3), (std::vector<int>{2, 1, 2}));
}

TEST_F(SpriteTest, SpriteFromASurfaceIsSharedAndNeverUploaded) {
    auto surface = std::shared_ptr<Surface>(CVDX_CreateSurface(6, 6));
    CVDX_ColourFill(*surface, nullptr, 0x123456);
    auto s = std::make_unique<Sprite>();
    ASSERT_TRUE(s->CreateFromSurface(20, 20, 1, 1, kSpriteKeyed, surface));
    EXPECT_EQ(surface.use_count(), 2);
    Sprites().Add(std::move(s));
    Surface dst(700, 300, CVDX_DisplayFormat());
    Sprites().Draw(dst);
    EXPECT_EQ(CVDXGetPixel(dst, 17, 17), 0x123456u);
    Sprites().Clear();
    EXPECT_EQ(surface.use_count(), 1);
}

}  // namespace
}  // namespace cv
