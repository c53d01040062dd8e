/*
 * Draws texts with small hand-made glyph pictures and checks which pixels come out, along with
 * measuring, wrapping, clip effects, named fonts and the text list. The usual path is to ink cells
 * in a GlyphGrid, create a Font from its bytes, draw a TextItem on the fixture's black surface and
 * read back the inked columns or rows. Named fonts, the text list and the texture sets are shared
 * between tests, so the fixture empties them after each one. The last test uses the installed font
 * pictures and writes a sheet of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_png.h"
#include "support/run_game.h"

namespace cv {
namespace {

// Pixels left in this colour are the empty part of a cell: they are neither measured nor drawn.
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kInk = 0xFFFFFF;

// A hand-drawn glyph grid: a magenta picture of 16 x 16 cells with a few glyphs inked
// by column ranges.
class GlyphGrid {
public:
    // A negative width or height means the full grid of 16 cells; smaller values leave the later
    // cells outside the picture. rgb_ is sized from width_ and height_, so those must stay
    // declared before it.
    GlyphGrid(int cell, int width = -1, int height = -1)
        : cell_(cell),
          width_(width < 0 ? 16 * cell : width),
          height_(height < 0 ? 16 * cell : height),
          rgb_(static_cast<size_t>(width_) * height_ * 3) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) Put(x, y, kMagenta);
    }
    // Inks columns first..last (inclusive) of the cell of c, over all its rows.
    GlyphGrid& Ink(uint8_t c, int first, int last, uint32_t colour = kInk) {
        // The code's low four bits give the column and the high four the row: 'A' is 65, so column
        // 1, row 4, and with 16-pixel cells its corner is (16, 64).
        const int left = (c % 16) * cell_, top = (c / 16) * cell_;
        for (int y = top; y < top + cell_; ++y)
            for (int x = left + first; x <= left + last; ++x) Put(x, y, colour);
        return *this;
    }
    const uint8_t* Data() const { return rgb_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::vector<uint8_t>& Pixels() { return rgb_; }

private:
    void Put(int x, int y, uint32_t colour) {
        // Lets Ink address a cell beyond a small picture: pixels outside are dropped instead of
        // being written past the buffer.
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
        p[0] = static_cast<uint8_t>(colour >> 16);
        p[1] = static_cast<uint8_t>(colour >> 8);
        p[2] = static_cast<uint8_t>(colour);
    }
    int cell_, width_, height_;
    std::vector<uint8_t> rgb_;
};

// The glyphs of the standard fixture.
GlyphGrid StandardGrid() {
    // A glyph's width is its last inked column less its first, so the last one is not drawn: 'A',
    // inked in 2 to 5, is 5 - 2 = 3 wide.
    GlyphGrid g(16);
    g.Ink('A', 2, 5);   // 3 wide: columns 2, 3, 4 drawn
    g.Ink('H', 0, 10);  // 10 wide
    g.Ink('I', 7, 7);   // one inked column: 0 wide
    g.Ink('M', 0, 15);  // whole cell: 15 wide
    g.Ink(0xC1, 4, 9);  // a code above 127
    return g;
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes gtest skip the test body, so no test runs with a null
        // screen.
        ASSERT_TRUE(CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32)));
        screen = CVDX_CreateSurface(700, 300);
    }
    void TearDown() override {
        // Texts keep a pointer to their font, so they go before the fonts do.
        Texts().Clear();
        DeleteFonts();
        Textures().FreeAll();
    }

    // Columns of row y that are not black.
    std::vector<int> InkedColumns(int y) const {
        // The mask drops the top byte of the 32-bit pixel, which carries no colour. Columns come
        // in ascending order, so front() and back() of the result are the outer edges.
        std::vector<int> cols;
        for (int x = 0; x < screen->Width(); ++x)
            if ((CVDXGetPixel(*screen, x, y) & 0xFFFFFF) != 0) cols.push_back(x);
        return cols;
    }
    // Rows of column x that are not black.
    std::vector<int> InkedRows(int x) const {
        std::vector<int> rows;
        for (int y = 0; y < screen->Height(); ++y)
            if ((CVDXGetPixel(*screen, x, y) & 0xFFFFFF) != 0) rows.push_back(y);
        return rows;
    }
    void ClearScreen() { CVDX_ColourFill(*screen, nullptr, 0); }

    std::unique_ptr<Surface> screen;
};

std::vector<int> Range(int from, int to) {  // inclusive
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST_F(FontTest, MarginsOfTheGlyphGrid) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    struct Case {
        uint8_t c;
        int left, right, width;
    };
    // left is the first inked column, right the cell size less the last one: for 'A' 16 - 5 = 11.
    // The three values add up to the cell, 2 + 11 + 3 = 16. The space has no ink and gets a
    // quarter cell on either side, which leaves 8.
    const Case cases[] = {
        {'A', 2, 11, 3}, {'H', 0, 6, 10}, {'I', 7, 9, 0},
        {'M', 0, 1, 15}, {' ', 4, 4, 8},  {0xC1, 4, 7, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font.Margins(c.c).left, c.left) << int(c.c);
        EXPECT_EQ(font.Margins(c.c).right, c.right) << int(c.c);
        EXPECT_EQ(font.GlyphWidth(c.c), c.width) << int(c.c);
    }
    EXPECT_EQ(font.Cell('A'), (Rect{16, 64, 32, 80}));

    // An empty 32-pixel cell is 16 wide, as a space.
    GlyphGrid big(32);
    Font bigFont(32, 32, -2, "fixture32");
    ASSERT_TRUE(bigFont.CreateFromImage(big.Data(), big.Width(), big.Height()));
    EXPECT_EQ(bigFont.GlyphWidth('x'), 16);
    EXPECT_EQ(bigFont.Cell(0x21), (Rect{32, 64, 64, 96}));
}

TEST_F(FontTest, APictureSmallerThanTheGridLeavesTheOtherCellsEmpty) {
    // Two rows of four cells only; 'A' lies outside, code 1 inside.
    GlyphGrid grid(16, 64, 32);
    grid.Ink(1, 3, 8);
    Font font(16, 16, 0, "small picture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    EXPECT_EQ(font.GlyphWidth(1), 5);
    EXPECT_EQ(font.GlyphWidth('A'), 8);
    auto item = TextItem::Create(10, 50, 0, std::string("A\x01", 2), &font);
    item->Draw(*screen);
    // 'A' has no picture but still moves the pen by half a cell, from 10 to 18; code 1 then covers
    // its 8 - 3 = 5 columns.
    EXPECT_EQ(InkedColumns(50), Range(18, 22));  // only the glyph inside
}

TEST_F(FontTest, Measuring) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, -1, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    struct Case {
        std::string text;
        int width;
    };
    // Spacing is added for the last character too: "AH" is 2 + 9 = 11. High bytes are the
    // exception, taking 8 each with no spacing, even 0xC1, whose own glyph is 5 wide.
    const Case cases[] = {
        {"   ", 3 * (8 - 1)},
        {"AH", (3 - 1) + (10 - 1)},
        {"\xC1\xFF", 16},  // high bytes measure half a cell
        {"III", -3},       // signed, never wrapping round
        {"", 0},
    };
    for (const auto& c : cases) {
        auto item = TextItem::Create(0, 0, 0, c.text, &font);
        EXPECT_EQ(item->Width(), c.width) << c.text;
        EXPECT_EQ(item->Length(), static_cast<int>(c.text.size()));
        EXPECT_EQ(item->Capacity(), static_cast<int>(c.text.size()));
    }
}

TEST_F(FontTest, StartsOfTheAlignments) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    struct Case {
        const char* label;
        uint32_t flags;
        int x;
        const char* text;
        int first, last;  // inked columns on the text's middle row
    };
    // The centred text is 10 x 10 = 100 wide and starts at 350 - 50 = 300. Right alignment ends
    // one 16-pixel cell beyond x, so "HA", 13 wide, runs from 203 to 215. The byte 0xC1 is not
    // drawn though its cell has ink; it only moves the pen from 10 to 18.
    const Case cases[] = {
        {"left", 0, 10, "A", 10, 12},
        {"centred, width 100 at 350", kTextCentred, 350, "HHHHHHHHHH", 300, 399},
        {"right-aligned at 200 ends at 216", kTextRightAligned, 200, "HA", 216 - 3 - 10, 215},
        {"high byte moves the pen by W/2", 0, 10,
         "\xC1"
         "A",
         18, 20},
        {"zero-width glyph is skipped but advances", 0, 10, "IA", 10, 12},
    };
    for (const auto& c : cases) {
        ClearScreen();
        auto item = TextItem::Create(c.x, 100, c.flags, c.text, &font);
        item->Draw(*screen);
        auto cols = InkedColumns(100);
        ASSERT_FALSE(cols.empty()) << c.label;
        EXPECT_EQ(cols.front(), c.first) << c.label;
        EXPECT_EQ(cols.back(), c.last) << c.label;
    }
    // y is the vertical centre of the line: 16 rows from y - 8.
    ClearScreen();
    TextItem::Create(10, 100, 0, "A", &font)->Draw(*screen);
    EXPECT_EQ(InkedRows(11), Range(92, 107));
    // A zero-width glyph followed by spacing still moves the pen.
    Font spaced(16, 16, 2, "spaced");
    ASSERT_TRUE(spaced.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    ClearScreen();
    TextItem::Create(10, 100, 0, "IA", &spaced)->Draw(*screen);
    EXPECT_EQ(InkedColumns(100), Range(12, 14));
}

TEST_F(FontTest, WrappingOntoTheNextLine) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    ClipRecord clip;
    clip.flags = kClipRight | kClipWrap;
    clip.clipRight = 100;
    auto item = TextItem::Create(10, 100, kTextClipped, std::string(15, 'H'), &font, &clip);
    item->Draw(*screen);
    // Nine glyphs fit up to 100; the other six go on at x, 16 rows lower.
    EXPECT_EQ(InkedColumns(100), Range(10, 99));
    EXPECT_EQ(InkedColumns(116), Range(10, 69));
    EXPECT_TRUE(InkedColumns(132).empty());

    // Without wrap the glyphs that do not fit are left out.
    ClearScreen();
    clip.flags = kClipRight;
    TextItem::Create(10, 100, kTextClipped, std::string(15, 'H'), &font, &clip)->Draw(*screen);
    EXPECT_EQ(InkedColumns(100), Range(10, 99));
    EXPECT_TRUE(InkedColumns(116).empty());
}

TEST_F(FontTest, WrappingBreaksBetweenWords) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    // From x = 10: H is 10 wide, a space 8, no spacing. Each line lists its inked runs.
    using Runs = std::vector<std::pair<int, int>>;
    struct Case {
        const char* label;
        const char* text;
        int clipRight;
        std::vector<Runs> lines;
    };
    // clipRight is exclusive: "HH HH" needs 20 + 8 + 20 = 48 pixels from 10, so it fits up to 58
    // but not 57. A space at a break is not carried over, and the next word starts at 10 again. A
    // word wider than the 90 pixels of a line first moves to a line of its own, then breaks after
    // nine H.
    const Case cases[] = {
        {"a word that does not fit goes whole", "H HH", 40, {{{10, 19}}, {{10, 29}}}},
        {"the space at the edge is the break", "HH HH", 35, {{{10, 29}}, {{10, 29}}}},
        {"exact fit stays on the line", "HH HH", 58, {{{10, 29}, {38, 57}}}},
        {"one pixel short", "HH HH", 57, {{{10, 29}}, {{10, 29}}}},
        {"a word longer than a line breaks where it must",
         "H HHHHHHHHHHHH",
         100,
         {{{10, 19}}, {{10, 99}}, {{10, 39}}}},
        {"the first word never leaves an empty line",
         "HHHHHHHHHHHH",
         100,
         {{{10, 99}}, {{10, 39}}}},
    };
    for (const auto& c : cases) {
        ClearScreen();
        ClipRecord clip;
        clip.flags = kClipRight | kClipWrap;
        clip.clipRight = c.clipRight;
        TextItem::Create(10, 100, kTextClipped, c.text, &font, &clip)->Draw(*screen);
        // Runs one line past the expected ones, where the list of columns stays empty, to catch
        // text that wraps once too often.
        for (size_t line = 0; line <= c.lines.size(); ++line) {
            std::vector<int> expected;
            if (line < c.lines.size())
                for (auto [from, to] : c.lines[line])
                    for (int x = from; x <= to; ++x) expected.push_back(x);
            EXPECT_EQ(InkedColumns(100 + 16 * static_cast<int>(line)), expected)
                << c.label << ", line " << line;
        }
    }
}

TEST_F(FontTest, FittingATextToAWidth) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    // H is 10 wide, A 3; a space and a dot are empty cells, 8 wide: "..." is 24.
    struct Case {
        const char* label;
        const char* text;
        int width;
        const char* fitted;
    };
    // "HHHHH" is 50 wide: the dots take 24 of the 45, the remaining 21 hold two H, and the result
    // is 44. In "H HHH" the 21 hold the H and the space, 18 wide, and that space is then dropped.
    // At 20 not even three dots fit, so two are left, 16 wide.
    const Case cases[] = {
        {"short", "HA", 100, "HA"},
        {"exact", "HHH", 30, "HHH"},
        {"long", "HHHHH", 45, "HH..."},
        {"no space before the dots", "H HHH", 45, "H..."},
        {"narrower than the dots", "HHHH", 20, ".."},
    };
    for (const auto& c : cases) {
        const std::string fitted = FitText(c.text, font, c.width);
        EXPECT_EQ(fitted, c.fitted) << c.label;
        EXPECT_LE(TextWidth(fitted, font), c.width) << c.label;
    }
}

TEST_F(FontTest, WrappingEndsOnGlyphsThatFitNoLine) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    struct Case {
        const char* label;
        uint32_t flags;
        int left, right, x;
    };
    // In both cases a new line is no better than the last: an H is 10 wide in a line of 5, or each
    // line starts again at 0, left of the clip at 50. Wrapping has to give up by itself. The
    // second case's right value is unused, as kClipRight is not set.
    const Case cases[] = {
        {"glyph wider than the line", kClipLeft | kClipRight | kClipWrap, 0, 5, 0},
        {"start left of the left clip", kClipLeft | kClipWrap, 50, 0, 0},
    };
    for (const auto& c : cases) {
        ClearScreen();
        ClipRecord clip;
        clip.flags = c.flags;
        clip.clipLeft = c.left;
        clip.clipRight = c.right;
        auto item = TextItem::Create(c.x, 100, kTextClipped, "HHHH", &font, &clip);
        item->Draw(*screen);  // must return
        // Lines are 16 rows high, so a step of 16 meets each line the text could have reached.
        for (int y = 0; y < 300; y += 16) EXPECT_TRUE(InkedColumns(y).empty()) << c.label;
    }
}

TEST_F(FontTest, WavePhase) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    ClipRecord clip;
    clip.flags = kClipWave;
    clip.amplitude = 10;
    clip.spread = 1;
    for (float step : {0.0f, 0.1f}) {
        clip.phaseStep = step;
        Texts().Clear();
        TextItem* item = Texts().Add(TextItem::Create(10, 100, kTextClipped, "HH", &font, &clip));
        for (int tick = 1; tick <= 3; ++tick) {
            Texts().Tick();
            // Tick adds phaseStep once, so the phase is 0.3 after three ticks of 0.1.
            const float phase = item->Clip()->phase;
            EXPECT_FLOAT_EQ(phase, step * tick);
            ClearScreen();
            Texts().Draw(*screen);
            // Character i is shifted by sin(i x step x spread + phase) x A, toward zero.
            for (int i = 0; i < 2; ++i) {
                // spread is 1 and left out here. With step 0.1 at tick 3 the second H has sin(0.1
                // + 0.3) x 10 = 3.89, cut to 3, so its top row is 95.
                const int shift =
                    static_cast<int>(std::sin(static_cast<float>(i) * step + phase) * 10);
                auto rows = InkedRows(10 + 10 * i);
                ASSERT_FALSE(rows.empty());
                EXPECT_EQ(rows.front(), 92 + shift) << "step " << step << " tick " << tick;
            }
        }
    }
}

TEST_F(FontTest, Jitter) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    ClipRecord clip;
    clip.flags = kClipJitterX | kClipJitterY;
    clip.amplitude = 0.4f;  // below half a pixel: nothing to jitter
    auto still = TextItem::Create(10, 100, kTextClipped, "A", &font, &clip);
    still->Draw(*screen);
    EXPECT_EQ(InkedColumns(100), Range(10, 12));

    clip.amplitude = 3;
    // "M" is drawn 15 columns wide on 16 rows, so a vertical shift of up to 3 still leaves row 100
    // inside it and its full width can be measured.
    auto shaky = TextItem::Create(100, 100, kTextClipped, "M", &font, &clip);
    CVDX_SeedRandom(7);
    std::vector<int> firsts;
    for (int i = 0; i < 40; ++i) {
        ClearScreen();
        shaky->Draw(*screen);
        auto cols = InkedColumns(100);
        ASSERT_EQ(cols.size(), 15u);
        EXPECT_GE(cols.front(), 100 - 3);
        EXPECT_LE(cols.front(), 100 + 2);
        firsts.push_back(cols.front());
    }
    EXPECT_NE(std::count(firsts.begin(), firsts.end(), firsts.front()), 40);
    // The same seed gives the same shaking.
    CVDX_SeedRandom(7);
    for (int first : firsts) {
        ClearScreen();
        shaky->Draw(*screen);
        EXPECT_EQ(InkedColumns(100).front(), first);
    }
}

TEST_F(FontTest, FontByName) {
    struct Case {
        const char* name;
        FontId id;
    };
    // Names match in any letter case but only as a whole, so "BIGGER" is not Big; "32" and "16"
    // stand for Big and Small. An unknown name, the empty one included, gives Yellow.
    const Case cases[] = {
        {"BIG", FontId::Big},       {"big", FontId::Big},       {"32", FontId::Big},
        {"Small", FontId::Small},   {"16", FontId::Small},      {"black", FontId::Black},
        {"BLUE", FontId::Blue},     {"WhItE", FontId::White},   {"YELLOW", FontId::Yellow},
        {"yElLoW", FontId::Yellow}, {"purple", FontId::Yellow}, {"", FontId::Yellow},
        {"BIGGER", FontId::Yellow}, {"blackx", FontId::Yellow},
    };
    for (const auto& c : cases) EXPECT_EQ(&FontByName(c.name), &GetFont(c.id)) << c.name;
    EXPECT_EQ(GetFont(FontId::Big).CellWidth(), 32);
    EXPECT_EQ(GetFont(FontId::Big).Spacing(), -2);
    EXPECT_EQ(GetFont(FontId::Small).Spacing(), -1);
    EXPECT_EQ(GetFont(FontId::Yellow).TextureName(), "yellow16");
}

TEST_F(FontTest, AFontWithoutItsPictureIsCreatedInPlaceLater) {
    // This reference is kept through both CreateFonts calls and DeleteFonts, as texts hold such
    // pointers: the font object must stay in place while its surface comes and goes.
    Font& black = GetFont(FontId::Black);
    CreateFonts();  // no "font" set loaded yet
    ASSERT_FALSE(black.HasSurface());
    EXPECT_EQ(black.CellWidth(), 16);
    EXPECT_EQ(black.CellHeight(), 16);
    TextItem* text = Texts().Add(TextItem::Create(10, 100, 0, "AA", &FontByName("BLACK")));
    EXPECT_EQ(text->Width(), 16);  // two empty cells
    Texts().Draw(*screen);
    EXPECT_TRUE(InkedColumns(100).empty());

    // The picture arrives: the same font object is created, and the text measures again.
    auto set = std::make_unique<TextureSet>();
    // CreateFonts finds the picture by this set name and by the texture's key; blue has no texture
    // here and so stays without a surface.
    set->SetName("font");
    auto texture = std::make_unique<Texture>();
    GlyphGrid grid = StandardGrid();
    texture->pixels = grid.Pixels();
    texture->width = static_cast<int16_t>(grid.Width());
    texture->height = static_cast<int16_t>(grid.Height());
    texture->key = NameKey("black16");
    set->Add(std::move(texture));
    Textures().AddSet(std::move(set));
    CreateFonts();
    EXPECT_TRUE(black.HasSurface());
    EXPECT_FALSE(GetFont(FontId::Blue).HasSurface());
    Texts().Draw(*screen);
    EXPECT_EQ(text->Width(), 6);
    EXPECT_EQ(InkedColumns(100), (std::vector<int>{10, 11, 12, 13, 14, 15}));

    DeleteFonts();
    EXPECT_FALSE(black.HasSurface());
    EXPECT_EQ(black.CellWidth(), 16);
}

TEST_F(FontTest, TextListOrderAndOwnership) {
    GlyphGrid grid = StandardGrid();
    // Both letters fill their cell with a colour of their own and are drawn at one place, so a
    // single pixel tells which text was drawn last.
    grid.Ink('R', 0, 15, 0xFF0000);
    grid.Ink('G', 0, 15, 0x00FF00);
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    TextItem* older = Texts().Add(TextItem::Create(10, 100, 0, "R", &font));
    TextItem* newer = Texts().Add(TextItem::Create(10, 100, 0, "G", &font));
    TextItem* hidden = Texts().Add(TextItem::Create(10, 100, 0, "M", &font));
    hidden->flags &= ~kTextVisible;
    EXPECT_EQ(Texts().Count(), 3);
    Texts().Rewind();
    EXPECT_EQ(Texts().Next(), hidden);
    EXPECT_EQ(Texts().Next(), newer);
    EXPECT_EQ(Texts().Next(), older);
    EXPECT_EQ(Texts().Next(), nullptr);
    // Newest first, so the oldest ends on top; hidden texts are not drawn.
    Texts().Draw(*screen);
    EXPECT_EQ(CVDXGetPixel(*screen, 12, 100) & 0xFFFFFF, 0xFF0000u);
    Texts().Clear();
    EXPECT_EQ(Texts().Count(), 0);
}

TEST_F(FontTest, EmptyTextsAndCapacity) {
    GlyphGrid grid = StandardGrid();
    Font font(16, 16, 0, "fixture");
    ASSERT_TRUE(font.CreateFromImage(grid.Data(), grid.Width(), grid.Height()));
    auto item = TextItem::CreateEmpty(10, 100, kTextRightAligned, 260, &font);
    EXPECT_EQ(item->Capacity(), 260);
    EXPECT_EQ(item->Length(), 0);
    EXPECT_EQ(item->Width(), 0);
    EXPECT_TRUE(item->flags & kTextVisible);
    EXPECT_EQ(item->Clip(), nullptr);
    // A text longer than the capacity is cut, here from 300 to 260, and the buffer has one more
    // byte for the closing zero.
    item->SetText(std::string(300, 'A'));
    EXPECT_EQ(item->Length(), 260);
    EXPECT_EQ(item->Width(), 260 * 3);
    EXPECT_EQ(item->Buffer()[260], 0);
    // Changing the capacity discards the text: what remains is a length equal to the new capacity,
    // filled with zero bytes, which measure 0.
    item->SetCapacity(5);
    EXPECT_EQ(item->Length(), 5);
    EXPECT_EQ(item->Width(), 0);
    EXPECT_EQ(item->Text(), std::string(5, '\0'));
    item->SetLength(99);
    EXPECT_EQ(item->Length(), 5);
    // A text without a font measures 0 and draws nothing.
    auto orphan = TextItem::Create(10, 100, 0, "A", nullptr);
    EXPECT_EQ(orphan->Width(), 0);
    orphan->Draw(*screen);
    EXPECT_TRUE(InkedColumns(100).empty());
}

TEST_F(FontTest, TheInstalledFontSetMakesAllSixFonts) {
    SetBaseDir(CV_BASE_DIR);
    ASSERT_TRUE(Textures().LoadSet("font"));
    CreateFonts();
    CVDX_ColourFill(*screen, nullptr, CVDX_ColourToPixel(0x406080));
    const FontId ids[] = {FontId::Big,  FontId::Small,  FontId::Black,
                          FontId::Blue, FontId::Yellow, FontId::White};
    int y = 20;
    for (FontId id : ids) {
        Font& font = GetFont(id);
        // Without a picture a cell measures half its width, so the check of the space would pass
        // for a font that was never loaded; the surface has to be checked first.
        ASSERT_TRUE(font.HasSurface()) << font.TextureName();
        // Proportional: a space is half a cell, narrow letters are narrower than wide ones.
        EXPECT_EQ(font.GlyphWidth(' '), font.CellWidth() / 2) << font.TextureName();
        // A glyph with a single inked column measures 0 and would pass the comparison with 'W'
        // alone.
        EXPECT_GT(font.GlyphWidth('i'), 0) << font.TextureName();
        EXPECT_LT(font.GlyphWidth('i'), font.GlyphWidth('W')) << font.TextureName();
        Texts().Add(TextItem::Create(10, y, 0, "Corvane Tiltmatch! 0123 jousting", &font));
        // y is the centre of a line: the 32-pixel font at 20 covers rows 4 to 35, and the next is
        // centred on 20 + 32 + 8 = 60.
        y += font.CellHeight() + 8;
    }
    Texts().Draw(*screen);
    std::vector<uint8_t> rgb;
    CVDX_SurfaceToRgb(*screen, rgb);
    const std::string dir = cvtest::TempDir("font_sheet");
    EXPECT_TRUE(WritePngRgb(dir + "fonts.png", screen->Width(), screen->Height(), rgb.data()));
}

}  // namespace
}  // namespace cv
