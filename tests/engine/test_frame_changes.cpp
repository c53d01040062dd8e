// What a frame changed: the parts the display is sent, worked out from the drawing steps.
#include <gtest/gtest.h>

#include <cstring>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_frame.h"
#include "cvdx/cvdx_texture.h"
#include "engine/engine_fixture.h"
#include "platform/frame_scale.h"

namespace cv {
namespace {

bool Covers(const std::vector<Rect>& rects, const Rect& r) {
    // Every pixel of r lies in one of rects.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            bool in = false;
            for (const Rect& c : rects)
                in = in || (x >= c.left && x < c.right && y >= c.top && y < c.bottom);
            if (!in) return false;
        }
    return true;
}

int64_t TotalArea(const std::vector<Rect>& rects) {
    int64_t a = 0;
    for (const Rect& r : rects) a += static_cast<int64_t>(r.Width()) * r.Height();
    return a;
}

class FrameChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(display_.Result(), DD_OK);
        CVDX_GradientFill(*BackgroundSurface, 10, 20, 200, 200, 220, 30);
        ball_ = CVDX_CreateSurface(20, 20);
        CVDX_FillSurface(*ball_, 255, 0, 255);
        CVDX_FillRect(*ball_, 4, 4, 16, 16, 250, 200, 0);
        ball_->SetColourKey(ColourKey);
    }

    // A frame as screens draw them: the background whole, then the ball keyed.
    FrameChanges Frame(int ballX, int ballY) {
        CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
        CVDX_BltAt(*BackBuffer, ballX, ballY, *ball_, nullptr, kBltKeySrc);
        return CVDX_FinishFrame();
    }

    test::HeadlessDisplay display_;
    std::unique_ptr<Surface> ball_;
};

TEST_F(FrameChangesTest, OnlyWhatMovedChanges) {
    EXPECT_TRUE(Frame(100, 100).whole);  // the first frame of a display
    FrameChanges same = Frame(100, 100);
    EXPECT_FALSE(same.whole);
    EXPECT_TRUE(same.rects.empty());

    FrameChanges moved = Frame(300, 150);
    ASSERT_FALSE(moved.whole);
    EXPECT_TRUE(Covers(moved.rects, {100, 100, 120, 120}));
    EXPECT_TRUE(Covers(moved.rects, {300, 150, 320, 170}));
    EXPECT_LE(TotalArea(moved.rects), 2 * 20 * 20);

    // A change of the source's pixels is a change, though nothing moved.
    CVDX_FillRect(*ball_, 8, 8, 12, 12, 0, 0, 0);
    FrameChanges repainted = Frame(300, 150);
    EXPECT_TRUE(Covers(repainted.rects, {300, 150, 320, 170}));
    EXPECT_LE(TotalArea(repainted.rects), 20 * 20);

    // Partly off the screen: clipped to it.
    FrameChanges edge = Frame(690, 290);
    for (const Rect& r : edge.rects) {
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 700);
        EXPECT_LE(r.bottom, 300);
    }
}

TEST_F(FrameChangesTest, WritesPastTheStepsChangeEverythingTwice) {
    Frame(100, 100);
    Frame(100, 100);
    // Straight into the back buffer's pixels, as no step notes it.
    std::memset(BackBuffer->Row(10), 0, 40);
    EXPECT_TRUE(Frame(100, 100).whole);
    // The next frame no longer has that write, so it differs wherever it was.
    EXPECT_TRUE(Frame(100, 100).whole);
    EXPECT_TRUE(Frame(100, 100).rects.empty());

    CVDX_InvalidateFrame();
    EXPECT_TRUE(Frame(100, 100).whole);
    EXPECT_TRUE(Frame(100, 100).rects.empty());
}

TEST_F(FrameChangesTest, WhatAKeyedStepKeptFromBeneathStaysChanged) {
    // Without a background beneath it, the ball's transparent pixels show what the
    // last frame left there; where that changed, the ball's area changed too.
    Frame(100, 100);
    Frame(100, 100);
    CVDX_FillRect(*BackBuffer, 90, 90, 130, 130, 0, 0, 255);
    CVDX_BltAt(*BackBuffer, 100, 100, *ball_, nullptr, kBltKeySrc);
    FrameChanges filled = CVDX_FinishFrame();
    EXPECT_TRUE(Covers(filled.rects, {0, 0, 700, 300}));  // the background went
    CVDX_BltAt(*BackBuffer, 100, 100, *ball_, nullptr, kBltKeySrc);
    FrameChanges keyedOnly = CVDX_FinishFrame();
    EXPECT_TRUE(Covers(keyedOnly.rects, {90, 90, 130, 130}));
}

// A source rewritten only in part (an animation's patch) changes only that part of
// where it is copied; a write of unknown extent, or more part writes than the source
// remembers, changes all of it.
TEST_F(FrameChangesTest, ASourceRewrittenInPartChangesOnlyThatPart) {
    auto banner = CVDX_CreateSurface(200, 50);
    std::vector<uint8_t> rgb(200 * 50 * 3, 90);
    auto frame = [&] {
        CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
        CVDX_BltAt(*BackBuffer, 100, 20, *banner);
        return CVDX_FinishFrame();
    };
    struct Case {
        const char* name;
        int partWrites;  // patches of 10 x 10 at (20, 5) written between two frames
        bool whole;      // and a write of unknown extent after them
        bool onlyPatch;  // what the frame must count as changed
    } cases[] = {
        {"one patch", 1, false, true},
        {"as many patches as it remembers", 4, false, true},
        {"more than it remembers", 5, false, false},
        {"a patch, then a whole write", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame();
        frame();
        for (int i = 0; i < c.partWrites; ++i) {
            rgb[(5 * 200 + 20) * 3] = static_cast<uint8_t>(rgb[(5 * 200 + 20) * 3] + 7);
            CVDX_UploadImagePart(*banner, rgb.data(), 200, 50, {20, 5, 30, 15});
        }
        if (c.whole) CVDX_UploadImage(*banner, rgb.data(), 200, 50);
        const FrameChanges changed = frame();
        ASSERT_FALSE(changed.whole);
        EXPECT_TRUE(Covers(changed.rects, {120, 25, 130, 35}));
        if (c.onlyPatch)
            EXPECT_EQ(TotalArea(changed.rects), 10 * 10);
        else
            EXPECT_TRUE(Covers(changed.rects, {100, 20, 300, 70}));
    }
}

// Steps into the back buffer are drawn at the flip, where the frame changed; what they
// read must be drawn as it was when each step was asked for. Each case draws one frame
// into the back buffer and the same steps into a plain surface, drawn as they come.
TEST_F(FrameChangesTest, KeptStepsDrawWhatTheirSurfacesHeldWhenAsked) {
    struct Case {
        const char* name;
        // Draws into dst; returns a pixel read from dst on the way (0 when none).
        uint32_t (*draw)(Surface& dst, Surface& ball);
    };
    const Case cases[] = {
        {"the source repainted after it was drawn",
         [](Surface& dst, Surface& ball) -> uint32_t {
             CVDX_BltAt(dst, 100, 100, ball, nullptr, kBltKeySrc);
             CVDX_FillRect(ball, 4, 4, 16, 16, 0, 90, 0);
             CVDX_BltAt(dst, 300, 100, ball, nullptr, kBltKeySrc);
             CVDX_FillRect(ball, 4, 4, 16, 16, 250, 200, 0);
             return 0;
         }},
        {"the source freed after it was drawn",
         [](Surface& dst, Surface&) -> uint32_t {
             auto spot = CVDX_CreateSurface(30, 10);
             CVDX_FillSurface(*spot, 9, 99, 199);
             CVDX_BltAt(dst, 40, 250, *spot);
             spot.reset();
             CVDX_FillRect(dst, 45, 252, 50, 254, 255, 255, 255);
             return 0;
         }},
        {"the frame read half drawn",
         [](Surface& dst, Surface& ball) -> uint32_t {
             CVDX_BltAt(dst, 200, 50, ball, nullptr, kBltKeySrc);
             const uint32_t seen = CVDXGetPixel(dst, 210, 60);
             auto copy = CVDX_CreateSurface(20, 20);
             Rect from{200, 50, 220, 70};
             CVDX_Blt(*copy, nullptr, dst, &from);
             CVDX_BltAt(dst, 500, 200, *copy);
             return seen;
         }},
        {"written past the steps",
         [](Surface& dst, Surface& ball) -> uint32_t {
             CVDX_BltAt(dst, 600, 20, ball, nullptr, kBltKeySrc);
             std::memset(dst.Row(25) + 600 * dst.Format().BytesPerPixel(), 0x7f, 40);
             CVDX_DrawLine(dst, 590, 10, 650, 40, 255, 0, 0);
             return 0;
         }},
    };
    Surface drawn(BackBuffer->Width(), BackBuffer->Height(), BackBuffer->Format());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(100, 100);
        Frame(100, 100);
        CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
        const uint32_t seen = c.draw(*BackBuffer, *ball_);
        CVDX_FinishFrame();
        CVDX_BltAt(drawn, 0, 0, *BackgroundSurface);
        EXPECT_EQ(seen, c.draw(drawn, *ball_));
        EXPECT_EQ(std::memcmp(BackBuffer->Pixels(), drawn.Pixels(),
                              static_cast<size_t>(drawn.Pitch()) * drawn.Height()),
                  0);
    }
}

TEST(FrameRects, MergedToTheLimitAndCoveringEveryInput) {
    std::vector<Rect> input;
    for (int i = 0; i < 40; ++i)
        input.push_back({i * 17, (i * 7) % 280, i * 17 + 9, (i * 7) % 280 + 12});
    input.push_back({5, 5, 5, 40});  // empty
    std::vector<Rect> merged = input;
    CVDX_MergeRects(merged, kMaxFrameRects);
    EXPECT_LE(merged.size(), static_cast<size_t>(kMaxFrameRects));
    for (const Rect& r : input)
        if (!r.Empty()) {
            EXPECT_TRUE(Covers(merged, r));
        }
    for (const Rect& r : merged) EXPECT_FALSE(r.Empty());

    // Overlapping ones become one without growing.
    std::vector<Rect> pair{{0, 0, 10, 10}, {0, 5, 10, 20}};
    CVDX_MergeRects(pair, kMaxFrameRects);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0], (Rect{0, 0, 10, 20}));
}

// The window's scaling of a changed part: every pixel a scale x scale block, nothing
// outside the part's image touched, for each pixel size and scale.
TEST(FrameScale, EachPixelBecomesABlockAndNothingElseIsTouched) {
    constexpr int kW = 37, kH = 9;  // odd sizes, so the wide loops leave remainders
    const platform::FrameRect part{3, 2, 34, 8};
    for (int bpp : {2, 4}) {
        for (int scale = 1; scale <= 3; ++scale) {
            SCOPED_TRACE(testing::Message() << bpp << " bytes, scale " << scale);
            std::vector<uint8_t> src(static_cast<size_t>(kW) * kH * bpp);
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 1);
            const int dstPitch = kW * scale * bpp + 12;
            std::vector<uint8_t> dst(static_cast<size_t>(dstPitch) * kH * scale, 0xEE);
            platform::ScalePart(src.data(), kW * bpp, dst.data(), dstPitch, bpp, part, scale);
            for (int y = 0; y < kH * scale; ++y)
                for (int x = 0; x < kW * scale; ++x) {
                    const int sx = x / scale, sy = y / scale;
                    const bool inside =
                        sx >= part.left && sx < part.right && sy >= part.top && sy < part.bottom;
                    for (int b = 0; b < bpp; ++b) {
                        const uint8_t got = dst[static_cast<size_t>(y) * dstPitch + x * bpp + b];
                        const uint8_t want =
                            inside ? src[(static_cast<size_t>(sy) * kW + sx) * bpp + b] : 0xEE;
                        ASSERT_EQ(got, want) << "at " << x << "," << y;
                    }
                }
        }
    }
}

}  // namespace
}  // namespace cv
