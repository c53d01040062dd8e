#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_formats.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "engine/bmp_builder.h"
#include "support/run_game.h"

namespace cv {
namespace {

using test::BmpLayout;
using test::MakeBmp;

// Runs f with the log going to a fresh file and returns what it logged.
template <typename F>
std::string Logged(F&& f) {
    std::string dir = cvtest::TempDir("engine_bmplog");
    OpenLogFile(dir + "log.txt");
    f();
    CloseLogFile();
    return cvtest::ReadFile(dir + "log.txt");
}

uint32_t At(const std::vector<uint8_t>& img, int w, int x, int y) {
    const uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 3];
    return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
}

TEST(LoadBmp, OnePixel24Bit) {
    auto file = MakeBmp({24, 1, 1}, [](int, int) { return 0x123456u; });
    ASSERT_EQ(file.size(), 54u + 4u);  // one pixel in a 4-byte file row
    int w = 0, h = 0;
    auto img = LoadBmp(file, w, h);
    ASSERT_TRUE(img);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    ASSERT_EQ(img->size(), 3u);
    EXPECT_EQ(At(*img, 1, 0, 0), 0x123456u);
}

TEST(LoadBmp, BottomUpRowsAndPadding24Bit) {
    auto colour = [](int x, int y) { return uint32_t(x * 50) << 16 | uint32_t(y * 60) << 8 | 7; };
    auto file = MakeBmp({24, 5, 3}, colour);
    int w, h;
    auto img = LoadBmp(file, w, h);
    ASSERT_TRUE(img);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(At(*img, 5, x, y), colour(x, y));
}

TEST(LoadBmp, FourBitThreeWide) {
    auto palette = [](int i) { return uint32_t(i * 16) << 16 | 0x0000FF; };
    auto file = MakeBmp(
        {4, 3, 2}, [](int x, int y) { return uint32_t(x + 3 * y); }, palette);
    // The odd width's last low nibble is padding: make it non-zero to show it is ignored.
    file[file.size() - 4 + 1] |= 0x0F;
    file[file.size() - 8 + 1] |= 0x0F;
    int w, h;
    auto img = LoadBmp(file, w, h);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->size(), 2u * 9u);  // 9 bytes per image row
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(*img, 3, x, y), palette(x + 3 * y));
}

TEST(LoadBmp, EightBitReadsAllEntriesWhateverTheUsedCount) {
    BmpLayout layout{8, 4, 1};
    layout.usedColours = 16;
    auto palette = [](int i) { return uint32_t(i) << 8 | 0x010000; };
    auto file = MakeBmp(
        layout, [](int x, int) { return uint32_t(x * 70); }, palette);
    ASSERT_EQ(file.size(), 54u + 1024u + 4u);
    int w, h;
    auto img = LoadBmp(file, w, h);
    ASSERT_TRUE(img);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*img, 4, x, 0), palette(x * 70));
}

struct Refusal {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;  // what the log line says is wrong
};

// Every refusal names the file and says what is wrong with it; a depth without a decoder
// is refused too, never drawn as a black picture.
TEST(LoadBmp, Refusals) {
    const Refusal cases[] = {
        {"not BM", [](auto& f) { f[0] = 'X'; }, "file is not a valid .bmp file (no BM signature)"},
        {"empty", [](auto& f) { f.clear(); }, "file is not a valid .bmp file (no BM signature)"},
        {"short header", [](auto& f) { f.erase(f.begin() + 40, f.end()); },
         "file of 40 bytes is too short for its headers"},
        {"top-down", [](auto& f) { PutS32(f, 22, -2); }, "top-down bitmaps are not read"},
        {"core header", [](auto& f) { PutU32(f, 14, 12); },
         "unsupported information header of 12 bytes"},
        {"compressed", [](auto& f) { PutU32(f, 30, 1); },
         "compressed bitmaps (type 1) are not read"},
        {"no bits", [](auto& f) { PutU16(f, 28, 0); },
         "unsupported depth of 0 bits (only 4, 8 and 24 are read)"},
        {"16 bits", [](auto& f) { PutU16(f, 28, 16); },
         "unsupported depth of 16 bits (only 4, 8 and 24 are read)"},
        {"32 bits", [](auto& f) { PutU16(f, 28, 32); },
         "unsupported depth of 32 bits (only 4, 8 and 24 are read)"},
        {"zero width", [](auto& f) { PutS32(f, 18, 0); }, "size 0 x 2 is outside 1 to 32767"},
        {"absurd width", [](auto& f) { PutS32(f, 18, 40000); },
         "size 40000 x 2 is outside 1 to 32767"},
        {"more rows than bytes", [](auto& f) { PutS32(f, 22, 3); },
         "its pixels (24 bytes at offset 54) do not lie within the file of 70 bytes"},
        {"wide beyond the file", [](auto& f) { PutS32(f, 18, 32767); },
         "do not lie within the file"},
        {"offset past the end", [](auto& f) { PutU32(f, 10, 100000); }, "at offset 100000"},
        {"offset near 4 GB", [](auto& f) { PutU32(f, 10, 0xFFFFFFF0); }, "at offset 4294967280"},
        {"header beyond the file", [](auto& f) { PutU32(f, 14, 0x7FFFFFFF); },
         "unsupported information header of 2147483647 bytes"},
        {"cut pixels", [](auto& f) { f.pop_back(); }, "do not lie within the file of 69 bytes"},
    };
    for (const Refusal& c : cases) {
        auto file = MakeBmp({24, 2, 2}, [](int, int) { return 0xFFFFFFu; });
        c.damage(file);
        int w = -1, h = -1;
        std::optional<std::vector<uint8_t>> img;
        std::string log = Logged([&] { img = LoadBmp(file, w, h, "gfx/menu/broken.bmp"); });
        EXPECT_FALSE(img) << c.what;
        EXPECT_EQ(log.rfind("Error loading bitmap gfx/menu/broken.bmp - ", 0), 0u) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    }
    // A palette that does not fit before the end of the file.
    auto pal = MakeBmp({8, 1, 1}, nullptr);
    pal.erase(pal.begin() + 54 + 100, pal.end());
    PutU32(pal, 10, 54);
    int w, h;
    std::string log = Logged([&] { EXPECT_FALSE(LoadBmp(pal, w, h)); });
    EXPECT_NE(log.find("its palette of 256 colours does not fit in the file"), std::string::npos)
        << log;
}

TEST(LoadBmp, DamagedFilesNeverReadOutside) {
    // Header fields and sizes of valid files of every depth, changed at random: whatever
    // comes back has exactly the size it claims.
    std::vector<std::vector<uint8_t>> seeds = {
        MakeBmp({24, 5, 3}, [](int x, int y) { return uint32_t(x * y); }),
        MakeBmp({8, 7, 2}, [](int x, int) { return uint32_t(x); }),
        MakeBmp({4, 3, 4}, [](int x, int) { return uint32_t(x); }),
        MakeBmp({1, 9, 2}, nullptr),
        MakeBmp({32, 2, 2}, nullptr),
    };
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    std::string dir = cvtest::TempDir("engine_bmpfuzz");
    OpenLogFile(dir + "log.txt");
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> f = seeds[round % seeds.size()];
        int edits = 1 + next() % 4;
        for (int e = 0; e < edits; ++e) {
            size_t at = next() % 60;  // the headers and the start of the palette
            if (at < f.size()) f[at] = static_cast<uint8_t>(next() >> 8);
        }
        if (next() % 3 == 0) f.erase(f.begin() + static_cast<long>(next() % f.size()), f.end());
        int w = -1, h = -1;
        auto img = LoadBmp(f, w, h);
        if (!img) continue;
        ASSERT_GE(w, 1);
        ASSERT_GE(h, 1);
        ASSERT_EQ(img->size(), static_cast<size_t>(w) * h * 3);
        ASSERT_LE(static_cast<size_t>(w) * h, f.size() * 8);  // never more than the bytes hold
    }
    CloseLogFile();
}

// --- texture sets ---

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = cvtest::TempDir("engine_textures");
        SetBaseDir(base_);
        CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
        Textures().FreeAll();
    }
    void TearDown() override { Textures().FreeAll(); }
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(base_ + rel).parent_path());
        WriteWholeFile(bytes, base_ + rel);
    }
    static std::vector<uint8_t> Solid(uint32_t colour, int w = 2, int h = 2) {
        return MakeBmp({24, w, h}, [=](int, int) { return colour; });
    }
    std::string base_;
};

TEST_F(TextureFiles, FolderSetLoadsOnceAndSkipsBadFiles) {
    Write("gfx/knights/Red.bmp", Solid(0xFF0000));
    Write("gfx/knights/blue.bmp", Solid(0x0000FF, 3, 1));
    Write("gfx/knights/broken.bmp", {'B', 'M', 1, 2, 3});
    Write("gfx/knights/notes.txt", {'h', 'i'});
    std::string log = Logged([] { EXPECT_TRUE(Textures().LoadSet("Knights")); });
    EXPECT_NE(log.find("Loading texture set Knights "), std::string::npos);
    EXPECT_NE(log.find(" 2 textures OK\n"), std::string::npos) << log;
    EXPECT_TRUE(Textures().LoadSet("KNIGHTS"));  // already loaded: not again
    EXPECT_EQ(Textures().SetCount(), 1);
    Texture* red = Textures().FindTexture(NameKey("red"));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->width, 2);
    EXPECT_EQ(red->pixels[0], 0xFF);
    Texture* blue = Textures().FindTexture(NameKey("blue"));
    ASSERT_TRUE(blue);
    EXPECT_EQ(blue->width, 3);
    EXPECT_EQ(blue->height, 1);
    EXPECT_FALSE(Textures().LoadSet("missing"));
    EXPECT_EQ(Textures().SetCount(), 1);
    Textures().FreeSet("nothing-loaded");  // does nothing
    EXPECT_EQ(Textures().SetCount(), 1);
    Textures().FreeSet("KNIGHTS");
    EXPECT_EQ(Textures().SetCount(), 0);
    EXPECT_FALSE(Textures().FindTexture(NameKey("red")));
}

TEST_F(TextureFiles, ArchiveWinsOverTheFolderAndNewestSetWins) {
    Write("gfx/scene/sky.bmp", Solid(0x00FF00));
    {
        FileSet files;
        auto e = std::make_unique<FileEntry>();
        auto bytes = Solid(0x101010);
        e->name = "sky.bmp";
        e->size = static_cast<int>(bytes.size());
        e->data = bytes;
        e->data.push_back(0);
        files.Insert(std::move(e), "sky.bmp");
        ASSERT_EQ(files.WriteArchive(base_ + "gfx", "scene.cva"), 1);
    }
    Write("gfx/other/sky.bmp", Solid(0x202020));
    ASSERT_TRUE(Textures().LoadSet("scene"));
    EXPECT_EQ(Textures().FindTexture(NameKey("sky"))->pixels[0], 0x10);
    ASSERT_TRUE(Textures().LoadSet("other"));
    EXPECT_EQ(Textures().FindTexture(NameKey("sky"))->pixels[0], 0x20);
    Textures().FreeSet("other");
    EXPECT_EQ(Textures().FindTexture(NameKey("sky"))->pixels[0], 0x10);
}

TEST_F(TextureFiles, LoadSingleAndUnderAnotherName) {
    Write("gfx/character/head/head03.bmp", Solid(0x030303));
    Write("gfx/character/head/head04.bmp", Solid(0x040404));
    auto set = std::make_unique<TextureSet>();
    set->SetName("player");
    TextureSet* s = Textures().AddSet(std::move(set));
    EXPECT_TRUE(s->LoadSingle("character\\head\\", "head03"));
    EXPECT_TRUE(s->LoadSingle("character\\head\\", "HEAD03"));  // already there
    EXPECT_EQ(s->Count(), 1);
    EXPECT_FALSE(s->LoadSingle("character\\head\\", "head99"));
    EXPECT_TRUE(s->LoadSingleAs("character\\head\\", "head04", "Head"));
    Texture* head = Textures().FindTexture(NameKey("head"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->pixels[0], 0x04);
    EXPECT_FALSE(Textures().FindTexture(NameKey("head04")));
    // Switching parts: drop the old one, load the other file under the same name.
    EXPECT_TRUE(s->Remove(NameKey("head")));
    EXPECT_TRUE(s->LoadSingleAs("character\\head\\", "head03", "head"));
    EXPECT_EQ(Textures().FindTexture(NameKey("head"))->pixels[0], 0x03);
    EXPECT_EQ(s->Count(), 2);
}

// --- uploads and primitives ---

std::vector<uint8_t> Ramp(int w, int h) {
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 9;
        }
    return img;
}

TEST(Upload, FlipMirrorAndClipping) {
    CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
    const int w = 1500, h = 3;  // wider than the old 1024-pixel scratch line
    auto img = Ramp(w, h);
    struct Case {
        uint32_t flags;
        int sx(int x) const { return flags & kUploadMirrored ? w - 1 - x : x; }
        int sy(int y, int rows) const { return flags & kUploadFlipped ? rows - 1 - y : y; }
    };
    for (uint32_t flags : {0u, kUploadFlipped, kUploadMirrored, kUploadFlipped | kUploadMirrored}) {
        Surface s(w, h, CVDX_DisplayFormat());
        ASSERT_EQ(CVDX_UploadImageFlipped(s, img.data(), w, h, flags), DD_OK);
        Case c{flags};
        for (int y = 0; y < h; ++y)
            for (int x : {0, 1, 700, w - 1}) {
                uint32_t want = uint32_t(c.sx(x) & 0xFF) << 16 | uint32_t(c.sy(y, h)) << 8 | 9;
                ASSERT_EQ(CVDXGetPixel(s, x, y), want) << flags << " " << x << "," << y;
            }
    }
    // A surface smaller than the image takes what fits.
    Surface small(4, 2, CVDX_DisplayFormat());
    ASSERT_EQ(CVDX_UploadImage(small, img.data(), w, h), DD_OK);
    EXPECT_EQ(CVDXGetPixel(small, 3, 1), 0x030109u);
}

TEST(CopyImageKeyed, AddressedFromRowStartsAndClipped) {
    const int sw = 4, sh = 3, dw = 3, dh = 2;
    std::vector<uint8_t> src(sw * sh * 3), dst(dw * dh * 3, 0x11);
    for (int i = 0; i < sw * sh; ++i) {
        src[i * 3] = static_cast<uint8_t>(i);
        src[i * 3 + 1] = 0x22;
        src[i * 3 + 2] = 0x33;
    }
    // Pixel 1 of row 1 is the key.
    src[(1 * sw + 1) * 3] = 0xFF, src[(1 * sw + 1) * 3 + 1] = 0, src[(1 * sw + 1) * 3 + 2] = 0xFF;
    // Rows 1 to 2 of the source land on rows 1 to 2 of a 2-row image: row 2 falls off.
    CVDX_CopyImageKeyed(dst, {5, 1}, dw * 3, src, {2, 1, 6, 3}, sw * 3, 0xFF00FF);
    std::vector<uint8_t> want(dw * dh * 3, 0x11);
    // Pixels 0, 2 of source row 1 go to destination row 1 at the start of the row; the
    // 4-pixel-wide rectangle is cut to the 3-pixel destination row; the key is skipped.
    for (int i : {0, 2}) {
        want[(dw + i) * 3] = static_cast<uint8_t>(sw + i);
        want[(dw + i) * 3 + 1] = 0x22;
        want[(dw + i) * 3 + 2] = 0x33;
    }
    EXPECT_EQ(dst, want);
    // Negative destination rows and rectangles beyond the source read and write nothing.
    CVDX_CopyImageKeyed(dst, {0, -5}, dw * 3, src, {0, 0, 100, 3}, sw * 3, 0xFF00FF);
    CVDX_CopyImageKeyed(dst, {0, 0}, dw * 3, src, {0, 10, 4, 20}, sw * 3, 0xFF00FF);
    EXPECT_EQ(dst, want);
}

TEST(Gradient, RowsStepTowardsTheEndColour) {
    CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
    Surface a(2, 255, CVDX_DisplayFormat());
    ASSERT_EQ(CVDX_GradientFill(a, 0, 0, 0, 255, 255, 255), DD_OK);
    for (int y = 0; y < 255; ++y) ASSERT_EQ(CVDXGetPixel(a, 1, y), uint32_t(y) * 0x010101) << y;
    Surface b(1, 256, CVDX_DisplayFormat());
    CVDX_GradientFill(b, 0, 0, 0, 255, 255, 255);
    EXPECT_EQ(CVDXGetPixel(b, 0, 0), 0u);
    EXPECT_EQ(CVDXGetPixel(b, 0, 100), 99u * 0x010101);
    EXPECT_EQ(CVDXGetPixel(b, 0, 255), 254u * 0x010101);  // white is never reached
    Surface none(5, 0, CVDX_DisplayFormat());
    EXPECT_EQ(CVDX_GradientFill(none, 0, 0, 0, 9, 9, 9), DD_OK);
    auto g = CVDX_CreateGradientSurface(3, 4, 40, 0, 0, 80, 0, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(CVDXGetPixel(*g, 2, 3), 70u << 16);
    EXPECT_FALSE(CVDX_CreateGradientSurface(0, 4, 0, 0, 0, 0, 0, 0));
}

TEST(Lines, DrawLineEndPointsAndBounds) {
    CVDX_SelectPixelFormat(CVDX_FormatOf(platform::PixelLayout::RGB32));
    auto lit = [](const Surface& s) {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (CVDXGetPixel(s, x, y)) out.push_back({x, y});
        return out;
    };
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        int x0, y0, x1, y1;
        P want;
    };
    const Case cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {2, 2, 2, 2, {{3, 2}}},  // length 0: one pixel right of the start
        {0, 0, 3, 3, {{1, 0}, {2, 1}, {3, 2}}},
        {3, 1, 0, 1, {{1, 1}, {2, 1}, {3, 1}}},
    };
    for (const Case& c : cases) {
        Surface s(6, 6, CVDX_DisplayFormat());
        CVDX_DrawLine(s, c.x0, c.y0, c.x1, c.y1, 255, 255, 255);
        EXPECT_EQ(lit(s), c.want) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
    // Mostly outside: only the inside part is drawn, nothing beyond the surface.
    Surface s(4, 4, CVDX_DisplayFormat());
    CVDX_DrawLine(s, -100, 1, 100, 1, 0, 0, 255);
    EXPECT_EQ(lit(s), (P{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST(Lines, ClipLineCohenSutherland) {
    const ClipRect r{0, 0, 9, 9};
    struct Case {
        int x0, y0, x1, y1;
        bool accept;
        int ex0, ey0, ex1, ey1;
    };
    const Case cases[] = {
        {-5, 2, -1, 8, false, -5, 2, -1, 8},      // all left: untouched
        {12, -3, 20, -1, false, 12, -3, 20, -1},  // right and above
        {-10, 5, 20, 5, true, 0, 5, 9, 5},
        {5, -10, 5, 30, true, 5, 0, 5, 9},
        {2, 3, 7, 8, true, 2, 3, 7, 8},
        {-10, 0, 0, -10, false, 0, -10, 0, -10},  // touches only the corner outside
    };
    for (const Case& c : cases) {
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        bool got = CVDX_ClipLine(x0, y0, x1, y1, r);
        EXPECT_EQ(got, c.accept) << c.x0 << "," << c.y0;
        if (c.accept || c.ex0 == c.x0) {
            EXPECT_EQ(x0, c.ex0);
            EXPECT_EQ(y0, c.ey0);
            EXPECT_EQ(x1, c.ex1);
            EXPECT_EQ(y1, c.ey1);
        }
    }
    // Huge coordinates still end.
    int x0 = -2000000000, y0 = 1, x1 = 2000000000, y1 = 7;
    EXPECT_TRUE(CVDX_ClipLine(x0, y0, x1, y1, r));
    EXPECT_GE(x0, 0);
    EXPECT_LE(x1, 9);
}

}  // namespace
}  // namespace cv
