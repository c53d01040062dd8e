#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "cvdx/cvdx_dd.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_png.h"
#include "engine/engine_fixture.h"

namespace cv {
namespace {

using platform::PixelLayout;
using test::kAllLayouts;

PixelFormat Select(PixelLayout layout) {
    PixelFormat f = CVDX_FormatOf(layout);
    EXPECT_TRUE(CVDX_SelectPixelFormat(f));
    return f;
}

uint32_t Raw(const Surface& s, int x, int y) {
    return CVDXGetPixel(s, x, y);
}

void SetRaw(Surface& s, int x, int y, uint32_t v) {
    int bpp = s.Format().BytesPerPixel();
    std::memcpy(s.Row(y) + x * bpp, &v, bpp);  // little-endian: low bytes first
}

TEST(PixelFormats, ColourKeyPerLayout) {
    const uint32_t expected[] = {0x00FF00FF, 0x00FF00FF, 0xF81F, 0xF81F, 0x7C1F, 0x7C1F};
    for (int i = 0; i < 6; ++i) {
        Select(kAllLayouts[i]);
        EXPECT_EQ(ColourKey, expected[i]) << test::LayoutName(kAllLayouts[i]);
    }
}

TEST(PixelFormats, UnknownFormatIsRefusedAndChangesNothing) {
    Select(PixelLayout::RGB565);
    EXPECT_FALSE(CVDX_SelectPixelFormat({24, 0xFF0000, 0xFF00, 0xFF}));
    EXPECT_FALSE(CVDX_SelectPixelFormat({16, 0xF800, 0x07E0, 0x003F}));
    EXPECT_EQ(ColourKey, 0xF81Fu);
    EXPECT_EQ(CVDX_DisplayFormat().bits, 16);
}

TEST(PixelFormats, ChannelTables) {
    Select(PixelLayout::RGB565);
    EXPECT_EQ(RedTable[255], 31 << 11);
    EXPECT_EQ(RedTable[128], 16 << 11);
    EXPECT_EQ(GreenTable[255], 63 << 5);
    EXPECT_EQ(BlueTable[255], 31);
    EXPECT_EQ(BlueTable[128], 16);
    EXPECT_EQ(BlueTable[7], 0);
    Select(PixelLayout::BGR555);
    EXPECT_EQ(RedTable[255], 31);
    EXPECT_EQ(BlueTable[128], 16 << 10);
    EXPECT_EQ(GreenTable[255], 31 << 5);
}

struct ConvCase {
    PixelLayout layout;
    uint8_t r, g, b;
    uint32_t line;   // CVDXLineConverter
    uint32_t pixel;  // CVDXPixelConverter of the same colour
};

TEST(PixelFormats, Converters) {
    const ConvCase cases[] = {
        {PixelLayout::RGB565, 255, 255, 255, 0xFFDF, 0xFFFF},
        {PixelLayout::RGB565, 255, 0, 255, 0xF81F, 0xF81F},
        {PixelLayout::RGB565, 0, 128, 0, 0x03E0, 0x0400},
        {PixelLayout::BGR565, 255, 0, 0, 0x001F, 0x001F},
        {PixelLayout::BGR565, 0, 0, 255, 0xF800, 0xF800},
        {PixelLayout::RGB555, 255, 255, 255, 0x7FDF, 0x7FFF},
        {PixelLayout::BGR555, 8, 0, 0, 0x0001, 0x0001},
        {PixelLayout::RGB32, 0x12, 0x34, 0x56, 0x123456, 0x123456},
        {PixelLayout::BGR32, 0x12, 0x34, 0x56, 0x563412, 0x563412},
    };
    for (const ConvCase& c : cases) {
        PixelFormat f = Select(c.layout);
        uint8_t rgb[6] = {c.r, c.g, c.b, c.r, c.g, c.b};
        uint8_t out[8] = {};
        CVDXLineConverter(rgb, out, 2);
        uint32_t first = 0, second = 0;
        std::memcpy(&first, out, f.BytesPerPixel());
        std::memcpy(&second, out + f.BytesPerPixel(), f.BytesPerPixel());
        EXPECT_EQ(first, c.line) << test::LayoutName(c.layout) << " " << int(c.g);
        EXPECT_EQ(second, c.line);
        EXPECT_EQ(CVDX_ColourToPixel(uint32_t(c.r) << 16 | c.g << 8 | c.b), c.pixel)
            << test::LayoutName(c.layout);
    }
}

TEST(PixelFormats, PutAndGetPixelStayInside) {
    for (PixelLayout l : kAllLayouts) {
        PixelFormat f = Select(l);
        Surface s(3, 2, f);
        CVDXPutPixel(s, 2, 1, 0xFF00FF);
        EXPECT_EQ(Raw(s, 2, 1), ColourKey & f.ColourMask());
        CVDXPutPixel(s, 3, 0, 0xFFFFFF);  // outside: ignored
        CVDXPutPixel(s, -1, 0, 0xFFFFFF);
        EXPECT_EQ(Raw(s, 0, 0), 0u);
        EXPECT_EQ(Raw(s, 0, 1), 0u);
        EXPECT_EQ(CVDXGetPixel(s, 5, 5), 0u);
    }
}

// Reference of the additive rule, channel by channel from the masks.
uint32_t AdditiveRef(const PixelFormat& f, uint32_t s, uint32_t d) {
    if (f.bits == 32) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i)
            out |= std::min<uint32_t>(255, (s >> (8 * i) & 0xFF) + (d >> (8 * i) & 0xFF))
                   << (8 * i);
        return out;
    }
    uint32_t out = 0;
    for (uint32_t m : {f.red, f.green, f.blue}) out |= std::min(m, (s & m) + (d & m));
    return out;
}

uint32_t AlphaRef(const PixelFormat& f, uint32_t s, uint32_t d, int a) {
    uint32_t out = 0;
    for (uint32_t m : {f.red, f.green, f.blue}) {
        int shift = std::countr_zero(m);
        int64_t sc = (s & m) >> shift, dc = (d & m) >> shift;
        int64_t diff = (sc - dc) * a;
        int64_t fl = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);  // floor
        out |= static_cast<uint32_t>(dc + fl) << shift;
    }
    return out;
}

TEST(Blending, AdditiveSkipsZeroAndKeyAndSaturates) {
    for (PixelLayout l : kAllLayouts) {
        PixelFormat f = Select(l);
        Surface src(4, 1, f), dst(4, 1, f);
        uint32_t halfRed = CVDX_ColourToPixel(0x800000), green = CVDX_ColourToPixel(0x004000);
        SetRaw(src, 0, 0, 0);
        SetRaw(src, 1, 0, ColourKey);
        SetRaw(src, 2, 0, halfRed);
        SetRaw(src, 3, 0, halfRed);
        for (int x = 0; x < 4; ++x) SetRaw(dst, x, 0, x == 3 ? (halfRed | green) : halfRed);
        CVDXAdditiveBlit(src, nullptr, dst, nullptr);
        EXPECT_EQ(Raw(dst, 0, 0), halfRed) << test::LayoutName(l);
        EXPECT_EQ(Raw(dst, 1, 0), halfRed);
        EXPECT_EQ(Raw(dst, 2, 0), f.red) << "two half reds make full red, nothing spills";
        EXPECT_EQ(Raw(dst, 3, 0), f.red | green);
    }
}

TEST(Blending, MatchesTheChannelRulesOnEveryLayout) {
    std::mt19937 rng(7);
    for (PixelLayout l : kAllLayouts) {
        PixelFormat f = Select(l);
        const int n = 512;
        Surface src(n, 1, f), dst(n, 1, f), add(n, 1, f);
        std::vector<uint32_t> s(n), d(n);
        for (int i = 0; i < n; ++i) {
            s[i] = rng() & f.ColourMask();
            d[i] = rng() & f.ColourMask();
            if (i < 8) s[i] = i % 2 ? f.ColourMask() : 0;  // extremes
            if (i >= 8 && i < 16) d[i] = i % 2 ? f.ColourMask() : 0;
            SetRaw(src, i, 0, s[i]);
        }
        for (int a : {0, 1, 128, 254, 255}) {
            for (int i = 0; i < n; ++i) SetRaw(dst, i, 0, d[i]);
            CVDXAlphaBlit(src, nullptr, dst, nullptr, a);
            for (int i = 0; i < n; ++i) {
                uint32_t want =
                    s[i] == (ColourKey & f.ColourMask()) ? d[i] : AlphaRef(f, s[i], d[i], a);
                ASSERT_EQ(Raw(dst, i, 0), want) << test::LayoutName(l) << " a=" << a << " i=" << i;
            }
        }
        for (int i = 0; i < n; ++i) SetRaw(add, i, 0, d[i]);
        CVDXAdditiveBlit(src, nullptr, add, nullptr);
        for (int i = 0; i < n; ++i) {
            uint32_t key = ColourKey & f.ColourMask();
            uint32_t want = (s[i] == 0 || s[i] == key) ? d[i] : AdditiveRef(f, s[i], d[i]);
            ASSERT_EQ(Raw(add, i, 0), want) << test::LayoutName(l) << " i=" << i;
        }
    }
}

TEST(Blending, OpacityEdgeValues) {
    PixelFormat f = Select(PixelLayout::RGB32);
    Surface white(1, 1, f), dst(1, 1, f);
    SetRaw(white, 0, 0, 0xFFFFFF);
    CVDXAlphaBlit(white, nullptr, dst, nullptr, 0);
    EXPECT_EQ(Raw(dst, 0, 0), 0u);
    CVDXAlphaBlit(white, nullptr, dst, nullptr, 255);
    EXPECT_EQ(Raw(dst, 0, 0), 0xFEFEFEu) << "255 over black gives 254, red included";
    // Black over white at 255: 255 + floor(-255 * 255 / 256) = 0.
    Surface black(1, 1, f);
    SetRaw(dst, 0, 0, 0xFFFFFF);
    CVDXAlphaBlit(black, nullptr, dst, nullptr, 255);
    EXPECT_EQ(Raw(dst, 0, 0), 0u);
}

TEST(Blending, TopByteIsIgnoredByTheKeyAndZeroTests) {
    PixelFormat f = Select(PixelLayout::RGB32);
    Surface src(2, 1, f), dst(2, 1, f);
    SetRaw(src, 0, 0, 0xAAFF00FF);  // magenta with a stray top byte: still the key
    SetRaw(src, 1, 0, 0xAA000000);  // black with a stray top byte: still nothing to add
    SetRaw(dst, 0, 0, 0x101010);
    SetRaw(dst, 1, 0, 0x101010);
    CVDXAdditiveBlit(src, nullptr, dst, nullptr);
    EXPECT_EQ(Raw(dst, 0, 0), 0x101010u);
    EXPECT_EQ(Raw(dst, 1, 0), 0x101010u);
    CVDXAlphaBlit(src, nullptr, dst, nullptr, 255);
    EXPECT_EQ(Raw(dst, 0, 0), 0x101010u);
    src.SetColourKey(ColourKey);
    Surface target(2, 1, f);
    ASSERT_EQ(CVDX_Blt(target, nullptr, src, nullptr, kBltKeySrc), DD_OK);
    EXPECT_EQ(Raw(target, 0, 0), 0u);
    EXPECT_EQ(Raw(target, 1, 0), 0xAA000000u);
}

// A small picture with keyed holes for the blit tests.
Surface Pattern(const PixelFormat& f, int w, int h) {
    Surface s(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            CVDXPutPixel(s, x, y,
                         (x + y) % 3 == 0 ? 0xFF00FF : (x * 40) << 16 | (y * 40) << 8 | 0x33);
    s.SetColourKey(ColourKey);
    return s;
}

TEST(Blit, KeyedClippedBlitMatchesPixelRule) {
    for (PixelLayout l : kAllLayouts) {
        PixelFormat f = Select(l);
        Surface src = Pattern(f, 6, 5);
        uint32_t bg = CVDX_ColourToPixel(0x204060);
        // Three rounds: the plain kernel, the one that builds the runs, the cached runs.
        for (int round = 0; round < 3; ++round) {
            Surface dst(8, 4, f);
            CVDX_ColourFill(dst, nullptr, bg);
            ASSERT_EQ(CVDX_BltAt(dst, -2, 1, src, nullptr, kBltKeySrc), DD_OK);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x) {
                    int sx = x + 2, sy = y - 1;
                    uint32_t want = bg;
                    if (sx < 6 && sy >= 0 && sy < 5 && (sx + sy) % 3 != 0) want = Raw(src, sx, sy);
                    ASSERT_EQ(Raw(dst, x, y), want)
                        << test::LayoutName(l) << " round " << round << " at " << x << "," << y;
                }
        }
    }
}

TEST(Blit, CachedRunsFollowChangedContents) {
    PixelFormat f = Select(PixelLayout::RGB32);
    Surface src = Pattern(f, 4, 1);
    Surface dst(4, 1, f);
    CVDX_BltAt(dst, 0, 0, src, nullptr, kBltKeySrc);
    CVDX_BltAt(dst, 0, 0, src, nullptr, kBltKeySrc);  // builds the runs
    CVDXPutPixel(src, 0, 0, 0x123456);                // was keyed
    CVDX_ColourFill(dst, nullptr, 0);
    CVDX_BltAt(dst, 0, 0, src, nullptr, kBltKeySrc);
    EXPECT_EQ(Raw(dst, 0, 0), 0x123456u);
}

TEST(Blit, StretchNearestNeighbour) {
    PixelFormat f = Select(PixelLayout::RGB565);
    Surface src(2, 2, f);
    const uint32_t c[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) CVDXPutPixel(src, i % 2, i / 2, c[i]);
    Surface dst(4, 4, f);
    Rect whole{0, 0, 4, 4};
    ASSERT_EQ(CVDX_Blt(dst, &whole, src, nullptr), DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Raw(dst, x, y), Raw(src, x / 2, y / 2));
    // Partly outside: clipped, the visible part still maps as the whole would.
    Surface small(3, 3, f);
    Rect off{-1, -1, 3, 3};
    ASSERT_EQ(CVDX_Blt(small, &off, src, nullptr), DD_OK);
    EXPECT_EQ(Raw(small, 0, 0), Raw(src, 0, 0));
    EXPECT_EQ(Raw(small, 1, 0), Raw(src, 1, 0));
    EXPECT_EQ(Raw(small, 2, 2), Raw(src, 1, 1));
}

TEST(Blit, RefusesBadRectanglesAndMissingKey) {
    PixelFormat f = Select(PixelLayout::RGB32);
    Surface src(4, 4, f), dst(4, 4, f);
    Rect outside{2, 2, 5, 4};
    Rect inverted{3, 0, 1, 2};
    EXPECT_EQ(CVDX_Blt(dst, nullptr, src, &outside), DDERR_INVALIDRECT);
    EXPECT_EQ(CVDX_Blt(dst, &inverted, src, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(CVDX_Blt(dst, nullptr, src, nullptr, kBltKeySrc), DDERR_COLORKEYNOTSET);
    Surface other(4, 4, CVDX_FormatOf(PixelLayout::RGB565));
    EXPECT_EQ(CVDX_Blt(dst, nullptr, other, nullptr), DDERR_INVALIDPIXELFORMAT);
    Rect far{100, 100, 104, 104};
    EXPECT_EQ(CVDX_Blt(dst, &far, src, nullptr), DD_OK);  // wholly clipped: nothing drawn
}

TEST(Blit, FillIsClipped) {
    PixelFormat f = Select(PixelLayout::BGR555);
    Surface s(3, 3, f);
    Rect r{-5, 1, 2, 10};
    ASSERT_EQ(CVDX_ColourFill(s, &r, 0x7FFF), DD_OK);
    EXPECT_EQ(Raw(s, 0, 0), 0u);
    EXPECT_EQ(Raw(s, 1, 2), 0x7FFFu);
    EXPECT_EQ(Raw(s, 2, 2), 0u);
}

TEST(ErrorTexts, TellingRowsAndLog) {
    EXPECT_EQ(CVDX_DDErrorText(DD_OK), "No error.");
    EXPECT_EQ(CVDX_DDErrorText(DDERR_OUTOFMEMORY), CVDX_DDErrorText(DDERR_OUTOFVIDEOMEMORY));
    EXPECT_EQ(CVDX_DDErrorText(DDERR_OUTOFMEMORY),
              "DirectDraw does not have enough memory to perform the operation.");
    EXPECT_EQ(CVDX_DDErrorText(DDERR_GENERIC), "Generic failure.");
    EXPECT_EQ(CVDX_DDErrorText(DDERR_UNSUPPORTED), "Action not supported.");
    EXPECT_EQ(CVDX_DDErrorText(DDERR_WRONGMODE),
              "This surface can not be restored because it was created in a different mode.");
    EXPECT_EQ(
        CVDX_DDErrorText(DDERR_SURFACELOST),
        "Access to this surface is being refused because the surface memory is gone. The "
        "DirectDrawSurface object representing this surface should have Restore called on it.");
    EXPECT_EQ(CVDX_DDErrorText(12345), "Unrecognized error value.");
    // Every code has its own number and a sentence of its own that ends with a full stop.
    int known = 0;
    for (int code = -0x1000 - 200; code <= 0; ++code) {
        std::string t = CVDX_DDErrorText(code);
        if (t == "Unrecognized error value.") continue;
        ++known;
        EXPECT_EQ(t.back(), '.');
    }
    EXPECT_EQ(known, kDDErrorCodeCount);

    std::string dir = cvtest::TempDir("engine_log");
    ASSERT_TRUE(OpenLogFile(dir + "log.txt"));
    CVDX_LogDXError(DDERR_GENERIC, "cvdx_sprite.cpp", 42);
    CloseLogFile();
    EXPECT_EQ(cvtest::ReadFile(dir + "log.txt"),
              "DX Error: \"Generic failure.\" cvdx_sprite.cpp 42\n");
}

TEST(ScreenShot, NumberedRawAndPngFiles) {
    std::string dir = cvtest::TempDir("engine_shots");
    test::HeadlessDisplay display(PixelLayout::RGB565, dir);
    ASSERT_EQ(display.Result(), DD_OK);
    CVDX_ResetScreenShotCounter();
    Rect r{0, 0, 350, 300};
    CVDX_ColourFill(*BackBuffer, &r, CVDX_ColourToPixel(0xFF8000));
    CVDX_ScreenShot();
    std::filesystem::create_directories(dir + "grab001.raw");  // makes the second shot fail
    CVDX_ScreenShot();
    CVDX_ScreenShot();
    ASSERT_EQ(std::filesystem::file_size(dir + "grab000.raw"), 630000u);
    EXPECT_EQ(std::filesystem::file_size(dir + "grab002.raw"), 630000u);
    std::string raw = cvtest::ReadFile(dir + "grab000.raw");
    // 5-6-5 orange (green 128 >> 2 = 32 through the table) as the file's bytes: 255, 32 * 255 / 63,
    // 0.
    EXPECT_EQ(uint8_t(raw[0]), 255);
    EXPECT_EQ(uint8_t(raw[1]), 129);
    EXPECT_EQ(uint8_t(raw[2]), 0);
    EXPECT_EQ(uint8_t(raw[350 * 3]), 0);  // the right half stayed black
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(ReadPngRgb(dir + "grab000.png", w, h, png));
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(std::string(png.begin(), png.end()), raw);
}

}  // namespace
}  // namespace cv
