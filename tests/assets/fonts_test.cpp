// The six installed fonts, measured by the glyph-width scan.
#include <gtest/gtest.h>

#include "assets/font_scan.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_paths.h"

namespace cvtest {
namespace {

struct FontInfo {
    const char* texture;
    int cell, spacing;
};
const FontInfo kFonts[] = {{"fontblu", 32, -2}, {"smallblu", 16, -1}, {"black16", 16, 0},
                           {"blue16", 16, 0},   {"yellow16", 16, 0},  {"white16", 16, 0}};

const ScannedFont& Font(const std::string& texture) {
    static std::map<std::string, ScannedFont> cache;
    auto it = cache.find(texture);
    if (it != cache.end()) return it->second;
    static InstalledSet set;
    if (set.textures.empty()) LoadInstalledSet("font", set);
    for (const FontInfo& f : kFonts)
        if (texture == f.texture && set.textures.count(texture))
            return cache[texture] = ScanFont(set.textures.at(texture), f.cell, f.spacing);
    ADD_FAILURE() << "font texture " << texture << " is not installed";
    return cache[texture];
}

TEST(InstalledFonts, PrintableAsciiIsInkedAndEveryOtherCellIsEmpty) {
    for (const FontInfo& info : kFonts) {
        SCOPED_TRACE(info.texture);
        const ScannedFont& f = Font(info.texture);
        for (int c = 0; c < 256; ++c) {
            const bool printable = c >= 33 && c <= 126;
            EXPECT_EQ(f.inked[c], printable) << "code " << c;
            if (printable) {
                EXPECT_GE(f.GlyphWidth(static_cast<unsigned char>(c)), 2) << "code " << c;
            }
        }
        EXPECT_EQ(f.GlyphWidth(' '), info.cell / 2);
    }
}

// Widths as drawn, a few characters per font: narrow, round, wide and punctuation.
struct WidthCase {
    const char* texture;
    char c;
    int width;
};
const WidthCase kWidths[] = {
    {"fontblu", ' ', 16}, {"fontblu", 'i', 10}, {"fontblu", 'M', 21},  {"fontblu", 'o', 14},
    {"fontblu", '.', 7},  {"smallblu", ' ', 8}, {"smallblu", 'i', 6},  {"smallblu", 'M', 15},
    {"smallblu", 'o', 9}, {"smallblu", '.', 4}, {"black16", ' ', 8},   {"black16", 'i', 4},
    {"black16", 'M', 15}, {"black16", 'o', 8},  {"black16", '.', 3},   {"blue16", 'i', 5},
    {"blue16", 'M', 15},  {"yellow16", 'i', 5}, {"yellow16", 'M', 15}, {"white16", 'i', 5},
    {"white16", 'M', 15}, {"white16", 'W', 15},
};

TEST(InstalledFonts, GlyphWidthsComeOutAsDrawn) {
    for (const WidthCase& w : kWidths) {
        EXPECT_EQ(Font(w.texture).GlyphWidth(static_cast<unsigned char>(w.c)), w.width)
            << w.texture << " '" << w.c << "'";
    }
}

TEST(InstalledFonts, ProportionsHold) {
    for (const FontInfo& info : kFonts) {
        SCOPED_TRACE(info.texture);
        const ScannedFont& f = Font(info.texture);
        EXPECT_LT(f.GlyphWidth('i'), f.GlyphWidth('o'));
        EXPECT_LT(f.GlyphWidth('o'), f.GlyphWidth('M'));
        EXPECT_LT(f.GlyphWidth('.'), f.GlyphWidth('o'));
        EXPECT_LT(f.GlyphWidth('l'), f.GlyphWidth('W'));
    }
}

// The game's own font module, on 16-bit and 32-bit displays, measures what the scan
// above measures: no colour of a glyph turns into the key in 16 bits.
TEST(InstalledFonts, TheGamesFontsMeasureAlikeInEveryLayout) {
    cv::SetBaseDir(BaseDir());
    ASSERT_TRUE(cv::Textures().LoadSet("font"));
    for (auto layout : {cv::platform::PixelLayout::RGB565, cv::platform::PixelLayout::RGB555,
                        cv::platform::PixelLayout::RGB32}) {
        ASSERT_TRUE(cv::CVDX_SelectPixelFormat(cv::CVDX_FormatOf(layout)));
        for (const FontInfo& info : kFonts) {
            cv::Font font;
            ASSERT_TRUE(font.Create(info.cell, info.cell, info.spacing, info.texture))
                << info.texture;
            const ScannedFont& scan = Font(info.texture);
            for (int c = 0; c < 256; ++c)
                ASSERT_EQ(font.GlyphWidth(static_cast<uint8_t>(c)),
                          scan.GlyphWidth(static_cast<unsigned char>(c)))
                    << info.texture << " code " << c << " layout " << static_cast<int>(layout);
        }
    }
}

// Texts that the screens of this tranche write into fixed places must fit them.
TEST(InstalledFonts, ScreenTextsFitTheirPlaces) {
    EXPECT_LE(Font("fontblu").Measure("You Have Been Challenged!"), 660);
    EXPECT_LE(Font("fontblu").Measure("The Tiltmatch!"), 660);
    EXPECT_LE(Font("white16").Measure("The forfeit for this Tiltmatch is:"), 660);
    // "Loading..." sits on textback3 (188 wide).
    EXPECT_LE(Font("smallblu").Measure("Loading..."), 170);
    // The labels that code gives the 180-wide main button.
    for (const char* label : {"Create Profile", "Respond", "View Match", "New Challenge"}) {
        EXPECT_LE(Font("smallblu").Measure(label), 160) << label;
    }
}

}  // namespace
}  // namespace cvtest
