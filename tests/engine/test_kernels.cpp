// The vector kernels give exactly what the pixel-at-a-time reference gives, on every
// instruction set this machine can run, every layout, and rows of any width and start.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_kernels.h"
#include "engine/engine_fixture.h"
#include "engine/kernel_reference.h"

namespace cv {
namespace {

using platform::PixelLayout;
using test::kAllLayouts;

enum class Kind { kKeyed, kAdditive, kAlpha };
const Kind kKinds[] = {Kind::kKeyed, Kind::kAdditive, Kind::kAlpha};
const char* KindName(Kind k) {
    return k == Kind::kKeyed ? "keyed" : k == Kind::kAdditive ? "additive" : "alpha";
}

// One layout's parameters as the blits pass them to the kernels.
struct LayoutParams {
    PixelFormat format;
    int bpp;
    uint32_t mask;  // colour bits
    uint32_t key;   // the display's key in this layout
    uint32_t channels[3];
    kernels::Fields16 fields;
};

LayoutParams ParamsOf(PixelLayout l) {
    LayoutParams p;
    p.format = CVDX_FormatOf(l);
    EXPECT_TRUE(CVDX_SelectPixelFormat(p.format));
    p.bpp = p.format.BytesPerPixel();
    p.mask = p.format.ColourMask();
    p.key = ColourKey & (p.bpp == 4 ? 0xFFFFFFu : 0xFFFFu);
    p.channels[0] = p.format.red;
    p.channels[1] = p.format.green;
    p.channels[2] = p.format.blue;
    p.fields = p.format.green == 0x07E0 ? kernels::Fields16::k565 : kernels::Fields16::k555;
    return p;
}

void RunNew(Kind k, const LayoutParams& p, const uint8_t* s, uint8_t* d, int n, uint32_t key,
            int opacity) {
    if (p.bpp == 4) {
        if (k == Kind::kKeyed) kernels::KeyedRow32(s, d, n, key);
        if (k == Kind::kAdditive) kernels::AdditiveRow32(s, d, n, key);
        if (k == Kind::kAlpha) kernels::AlphaRow32(s, d, n, key, opacity);
    } else {
        if (k == Kind::kKeyed) kernels::KeyedRow16(s, d, n, key, p.mask);
        if (k == Kind::kAdditive) kernels::AdditiveRow16(s, d, n, key, p.fields);
        if (k == Kind::kAlpha) kernels::AlphaRow16(s, d, n, key, opacity, p.fields);
    }
}

void RunReference(Kind k, const LayoutParams& p, const uint8_t* s, uint8_t* d, int n, uint32_t key,
                  int opacity) {
    if (p.bpp == 4) {
        if (k == Kind::kKeyed) reference::KeyedRow32(s, d, n, key);
        if (k == Kind::kAdditive) reference::AdditiveRow32(s, d, n, key);
        if (k == Kind::kAlpha) reference::AlphaRow32(s, d, n, key, opacity);
    } else {
        if (k == Kind::kKeyed) reference::KeyedRow16(s, d, n, key, p.mask);
        if (k == Kind::kAdditive) reference::AdditiveRow16(s, d, n, key, p.channels);
        if (k == Kind::kAlpha) reference::AlphaRow16(s, d, n, key, opacity, p.channels);
    }
}

// Mostly arbitrary bits (the top byte and bit 15 of 5-5-5 included), with plenty of keys,
// keys with a stray top byte, black and white, so every branch of every rule is taken.
uint32_t RandomPixel(std::mt19937& rng, const LayoutParams& p, uint32_t key) {
    const uint32_t all = p.bpp == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    switch (rng() % 10) {
        case 0:
        case 1:
            return key;
        case 2:
            return (key | (rng() & ~p.mask)) & all;
        case 3:
            return 0;
        case 4:
            return rng() & ~p.mask & all;
        case 5:
            return p.mask;
        case 6:
            return all;
        default:
            return rng() & all;
    }
}

void Fill(std::mt19937& rng, const LayoutParams& p, uint32_t key, std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i + p.bpp <= bytes.size(); i += p.bpp) {
        uint32_t v = RandomPixel(rng, p, key);
        std::memcpy(bytes.data() + i, &v, p.bpp);
    }
}

// One row of n pixels from byte offset so into byte offset do, with pixels on both sides
// of the row that no kernel may touch.
struct RowCase {
    int n, srcOffset, dstOffset;
};

// Widths around the vector widths (4 to 32 pixels a vector), starts off every alignment,
// odd byte offsets included.
const RowCase kRowCases[] = {
    {0, 0, 0},   {1, 0, 0},   {2, 2, 6},    {3, 1, 1},    {4, 0, 0},    {5, 4, 8},
    {7, 3, 5},   {8, 0, 0},   {9, 8, 4},    {15, 2, 14},  {16, 0, 0},   {17, 12, 20},
    {31, 1, 7},  {32, 0, 0},  {33, 28, 36}, {47, 6, 2},   {63, 16, 48}, {64, 0, 0},
    {65, 4, 60}, {100, 3, 9}, {127, 0, 2},  {129, 64, 0}, {255, 5, 13}, {700, 0, 0},
};

// False (and a failure naming the case) where the kernel and the reference differ.
bool CheckRow(Kind k, const LayoutParams& p, std::mt19937& rng, const RowCase& c, uint32_t key,
              int opacity) {
    const size_t guard = 64;
    std::vector<uint8_t> src(c.srcOffset + static_cast<size_t>(c.n) * p.bpp + guard);
    std::vector<uint8_t> dst(c.dstOffset + static_cast<size_t>(c.n) * p.bpp + guard);
    Fill(rng, p, key, src);
    Fill(rng, p, key, dst);
    std::vector<uint8_t> want = dst;
    RunReference(k, p, src.data() + c.srcOffset, want.data() + c.dstOffset, c.n, key, opacity);
    RunNew(k, p, src.data() + c.srcOffset, dst.data() + c.dstOffset, c.n, key, opacity);
    if (dst == want) return true;
    size_t at = std::mismatch(dst.begin(), dst.end(), want.begin()).first - dst.begin();
    ADD_FAILURE() << KindName(k) << " n=" << c.n << " offsets " << c.srcOffset << "/" << c.dstOffset
                  << " key=" << std::hex << key << std::dec << " opacity=" << opacity
                  << ": first difference at byte " << at << " of " << dst.size()
                  << " (row from byte " << c.dstOffset << ")";
    return false;
}

// Every target Highway compiled that this machine runs, one after the other.
template <class Body>
void OnEveryTarget(Body body) {
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        body();
    }
    hwy::SetSupportedTargetsForTest(0);
}

TEST(Kernels, RowsMatchTheReferenceOnEveryLayoutAndTarget) {
    OnEveryTarget([] {
        std::mt19937 rng(34);
        for (PixelLayout l : kAllLayouts) {
            SCOPED_TRACE(test::LayoutName(l));
            const LayoutParams p = ParamsOf(l);
            for (Kind k : kKinds) {
                // One failure per kernel and layout is enough to read.
                bool same = true;
                for (const RowCase& c : kRowCases)
                    same = same && CheckRow(k, p, rng, c, p.key, 128);
                // Every opacity, on rows that end in a part vector.
                for (int a = 0; a <= 255 && k == Kind::kAlpha; ++a)
                    same = same && CheckRow(k, p, rng, {37, 4, 2}, p.key, a);
                // Random widths, starts, keys (also ones outside the colour bits) and opacities.
                for (int i = 0; i < 300 && same; ++i) {
                    RowCase c{static_cast<int>(rng() % 200), static_cast<int>(rng() % 16),
                              static_cast<int>(rng() % 16)};
                    uint32_t key = i % 3 == 0 ? RandomPixel(rng, p, p.key) & p.mask : p.key;
                    if (k != Kind::kKeyed && i % 5 == 0)
                        key = rng() & (p.bpp == 4 ? 0xFFFFFF : 0xFFFF);
                    same = CheckRow(k, p, rng, c, key, static_cast<int>(rng() % 256));
                }
            }
        }
    });
}

std::unique_ptr<Surface> Copy(const Surface& s) {
    auto c = std::make_unique<Surface>(s.Width(), s.Height(), s.Format());
    std::memcpy(c->Pixels(), s.Pixels(), static_cast<size_t>(s.Pitch()) * s.Height());
    return c;
}

bool SamePixels(const Surface& a, const Surface& b) {
    return std::equal(a.Pixels(), a.Pixels() + static_cast<size_t>(a.Pitch()) * a.Height(),
                      b.Pixels());
}

// Through the blits themselves: clipped areas of surfaces, opacities outside 0..255
// (clamped), and the keyed blit both without and with its cache of opaque runs.
TEST(Kernels, BlitsMatchTheReferenceRowByRow) {
    std::mt19937 rng(3434);
    for (PixelLayout l : kAllLayouts) {
        SCOPED_TRACE(test::LayoutName(l));
        const LayoutParams p = ParamsOf(l);
        for (int i = 0; i < 60; ++i) {
            const int sw = 1 + static_cast<int>(rng() % 90), sh = 1 + static_cast<int>(rng() % 12);
            Surface src(sw, sh, p.format), dst(100, 16, p.format);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x) {
                    uint32_t v = RandomPixel(rng, p, p.key);
                    std::memcpy(src.Row(y) + x * p.bpp, &v, p.bpp);
                }
            for (int y = 0; y < dst.Height(); ++y)
                for (int x = 0; x < dst.Width(); ++x) {
                    uint32_t v = RandomPixel(rng, p, p.key);
                    std::memcpy(dst.Row(y) + x * p.bpp, &v, p.bpp);
                }
            src.SetColourKey(ColourKey);
            Rect sr{static_cast<int>(rng() % sw), static_cast<int>(rng() % sh), 0, 0};
            sr.right = sr.left + 1 + static_cast<int>(rng() % (sw - sr.left));
            sr.bottom = sr.top + 1 + static_cast<int>(rng() % (sh - sr.top));
            Point at{static_cast<int>(rng() % (dst.Width() - sr.Width() + 1)),
                     static_cast<int>(rng() % (dst.Height() - sr.Height() + 1))};
            const int opacities[] = {-3, 0, 1, 127, 255, 256, 300};
            const int opacity = opacities[i % 7];
            for (Kind k : kKinds) {
                auto want = Copy(dst);
                for (int y = 0; y < sr.Height(); ++y)
                    RunReference(k, p, src.Row(sr.top + y) + sr.left * p.bpp,
                                 want->Row(at.y + y) + at.x * p.bpp, sr.Width(), p.key,
                                 std::clamp(opacity, 0, 255));
                Rect dr{at.x, at.y, at.x + sr.Width(), at.y + sr.Height()};
                // The keyed blit's second and third rounds copy the cached opaque runs.
                const int rounds = k == Kind::kKeyed ? 3 : 1;
                for (int r = 0; r < rounds; ++r) {
                    auto got = Copy(dst);
                    if (k == Kind::kKeyed) {
                        ASSERT_EQ(CVDX_Blt(*got, &dr, src, &sr, kBltKeySrc), DD_OK);
                    } else if (k == Kind::kAdditive) {
                        CVDXAdditiveBlit(src, &sr, *got, &at);
                    } else {
                        CVDXAlphaBlit(src, &sr, *got, &at, opacity);
                    }
                    ASSERT_TRUE(SamePixels(*got, *want))
                        << KindName(k) << " case " << i << " round " << r << " opacity " << opacity;
                }
            }
        }
    }
}

}  // namespace
}  // namespace cv
