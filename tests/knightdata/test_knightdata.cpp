// The installed knights, horses, scenery, effects and player.bch, read back from the
// build's base directory as the game would find them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cvutil/cvu_token.h"

namespace fs = std::filesystem;

namespace {

const std::string kBase = CV_BASE_DIR;

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t o) {
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (uint32_t(b[o + 3]) << 24);
}

struct Bmp {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The shipped format: "BM", 40-byte header, 24 bits, uncompressed, bottom-up, rows
// padded to 4 bytes, and no colour that a 16-bit desktop would turn into the key.
::testing::AssertionResult LoadBmp(const fs::path& p, Bmp& out) {
    const auto b = ReadAll(p);
    if (b.size() < 54) return ::testing::AssertionFailure() << p << " missing or short";
    if (b[0] != 'B' || b[1] != 'M') return ::testing::AssertionFailure() << p << " not BM";
    const uint32_t offset = U32(b, 10), header = U32(b, 14);
    const int32_t w = int32_t(U32(b, 18)), h = int32_t(U32(b, 22));
    const int bits = b[28] | (b[29] << 8);
    if (header != 40 || bits != 24 || U32(b, 30) != 0)
        return ::testing::AssertionFailure() << p << " header " << header << " bits " << bits;
    if (w <= 0 || h <= 0 || w > 1024 || h > 16384)
        return ::testing::AssertionFailure() << p << " size " << w << "x" << h;
    const size_t row = (size_t(w) * 3 + 3) & ~size_t{3};
    if (offset < 54 || b.size() < offset + row * h)
        return ::testing::AssertionFailure() << p << " truncated";
    out.width = w;
    out.height = h;
    out.pixels.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = b.data() + offset + row * (h - 1 - y) + x * 3;
            const uint32_t c = (uint32_t(px[2]) << 16) | (px[1] << 8) | px[0];
            if (c != 0xFF00FF && px[2] >= 248 && px[1] <= 8 && px[0] >= 248)
                return ::testing::AssertionFailure()
                       << p << " near-key colour at " << x << "," << y;
            out.pixels[size_t(y) * w + x] = c;
        }
    return ::testing::AssertionSuccess();
}

struct Expect {
    std::string path;  // below gfx/, without .bmp
    int frames;
};

::testing::AssertionResult Strip(const Expect& e, Bmp* keep = nullptr) {
    Bmp bmp;
    auto r = LoadBmp(fs::path(kBase) / "gfx" / (e.path + ".bmp"), bmp);
    if (!r) return r;
    if (bmp.height % e.frames != 0)
        return ::testing::AssertionFailure()
               << e.path << ": height " << bmp.height << " is no multiple of " << e.frames;
    // every frame shows something
    const int fh = bmp.height / e.frames;
    for (int f = 0; f < e.frames; ++f) {
        bool ink = false;
        for (int y = f * fh; y < (f + 1) * fh && !ink; ++y)
            for (int x = 0; x < bmp.width && !ink; ++x)
                ink = bmp.At(x, y) != 0xFF00FF && bmp.At(x, y) != 0;
        if (!ink && bmp.width * bmp.height > 1)
            return ::testing::AssertionFailure() << e.path << ": frame " << f << " is empty";
    }
    if (keep) *keep = std::move(bmp);
    return ::testing::AssertionSuccess();
}

struct CatalogueRow {
    std::string kind, number;
};

std::vector<CatalogueRow> Catalogue() {
    std::ifstream in(std::string(CV_SOURCE_DIR) + "/data/knights/catalogue.txt");
    std::vector<CatalogueRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind, bar, number;
        s >> kind >> bar >> number;
        rows.push_back({kind, number});
    }
    return rows;
}

TEST(KnightData, CatalogueCoversItemsZeroToFortySevenOfEveryKind) {
    std::map<std::string, std::set<std::string>> seen;
    for (const auto& r : Catalogue()) seen[r.kind].insert(r.number);
    for (const char* kind : {"lance", "shield", "armour", "horse"}) {
        SCOPED_TRACE(kind);
        for (int n = 0; n < 48; ++n) EXPECT_TRUE(seen[kind].count(std::to_string(n))) << n;
    }
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(seen["character"].count(std::to_string(c))) << c;
    EXPECT_TRUE(seen["lance"].count("33a"));
    EXPECT_TRUE(seen["shield"].count("37a"));
    EXPECT_TRUE(seen["shield"].count("41a"));
}

// Every knight part of every item: name, frame count, and one frame size per part.
TEST(KnightData, EveryKnightPartOfEveryItemIsInstalled) {
    const std::vector<std::pair<std::string, std::vector<Expect>>> kinds = {
        {"horse", {{"character/horse/horse", 21}}},
        {"armour",
         {{"character/rider/body", 24},
          {"character/rider/rightarm", 3},
          {"character/rider/leftarm", 5}}},
        {"lance", {{"character/lance/lance", 6}}},
        {"shield", {{"character/shield/shield", 8}}}};
    for (const auto& [kind, parts] : kinds)
        for (const Expect& part : parts) {
            std::set<std::pair<int, int>> sizes;
            for (int n = 1; n <= 48; ++n) {
                Bmp bmp;
                ASSERT_TRUE(Strip({part.path + std::to_string(n), part.frames}, &bmp));
                sizes.insert({bmp.width, bmp.height});
            }
            EXPECT_EQ(sizes.size(), 1u) << part.path << ": every item shares one frame size";
        }
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE(Strip({"character/head/head" + std::to_string(c), 24}));
}

TEST(KnightData, NightVariantsMatchTheirDayTextures) {
    for (const char* n : {"lance/lance34", "shield/shield38", "shield/shield42"}) {
        Bmp day, night;
        ASSERT_TRUE(LoadBmp(fs::path(kBase) / "gfx/character" / (std::string(n) + ".bmp"), day));
        ASSERT_TRUE(LoadBmp(fs::path(kBase) / "gfx/character" / (std::string(n) + "a.bmp"), night));
        EXPECT_EQ(day.width, night.width) << n;
        EXPECT_EQ(day.height, night.height) << n;
        EXPECT_NE(day.pixels, night.pixels) << n;
    }
}

// The set is made from its top level; a part there would shadow the night variants.
TEST(KnightData, CharacterAndLevelSetsHaveTopLevelPictures) {
    for (const char* set : {"character", "level"}) {
        int top = 0;
        for (const auto& e : fs::directory_iterator(fs::path(kBase) / "gfx" / set))
            if (e.path().extension() == ".bmp") {
                ++top;
                Bmp b;
                EXPECT_TRUE(LoadBmp(e.path(), b));
                if (std::string(set) == "character") {
                    EXPECT_EQ(e.path().stem().string().find_first_of("0123456789"),
                              std::string::npos);
                }
            }
        EXPECT_GE(top, 1) << set;
    }
}

TEST(KnightData, SceneryResolvesWithItsFrameCounts) {
    std::vector<Expect> all = {
        {"level/tent", 1},         {"level/tilt", 1},          {"level/sun", 1},
        {"level/sunhalo", 1},      {"level/moon", 1},          {"level/star1", 2},
        {"level/star2", 2},        {"level/star3", 2},         {"level/raindrop", 1},
        {"level/snowflake", 1},    {"level/weather/tilt1", 1}, {"level/weather/tilt2", 1},
        {"level/weather/tilt3", 1}};
    for (int i = 1; i <= 8; ++i)
        for (const char* s : {"sml", "big"})
            all.push_back({"level/weather/cloudwarm" + std::to_string(i) + s, 1});
    for (int i : {6, 7})
        for (const char* s : {"sml", "big"})
            all.push_back({"level/weather/cloudcold" + std::to_string(i) + s, 1});
    for (const Expect& e : all) EXPECT_TRUE(Strip(e));
}

// Landscape layers are tiled across the screen: magenta sky above the skyline, and
// the skyline meets itself where one copy joins the next.
TEST(KnightData, LandscapeLayersTileAndAreKeyedAboveTheSkyline) {
    const std::vector<std::pair<std::string, int>> layers = {{"foresnow", 3}, {"midsnow", 4},
                                                             {"backsnow", 5}, {"forewarm", 5},
                                                             {"midwarm", 4},  {"backwarm", 6}};
    int count = 0;
    for (const auto& [name, n] : layers)
        for (int i = 1; i <= n; ++i) {
            const std::string path = "level/weather/" + name + std::to_string(i);
            Bmp b;
            ASSERT_TRUE(Strip({path, 1}, &b));
            ++count;
            for (int x = 0; x < b.width; ++x)
                EXPECT_EQ(b.At(x, 0), 0xFF00FFu) << path << " sky at column " << x;
            auto skyline = [&](int x) {
                int y = 0;
                while (y < b.height && b.At(x, y) == 0xFF00FF) ++y;
                return y;
            };
            EXPECT_LE(std::abs(skyline(0) - skyline(b.width - 1)), 3) << path << " seam";
            EXPECT_LT(skyline(b.width / 2), b.height) << path;
        }
    EXPECT_EQ(count, 27);
}

TEST(KnightData, EffectsResolveWithTheirFrameCounts) {
    const std::vector<Expect> fx = {
        {"specfx/spark", 1},        {"specfx/flare_main", 1}, {"specfx/flare_sec1", 1},
        {"specfx/flare_sec2", 1},   {"specfx/flare_sec3", 1}, {"specfx/flare_sec4", 1},
        {"specfx/lightning", 4},    {"specfx/alphastar", 13}, {"specfx/alphastar_r", 13},
        {"specfx/alphastar_b", 13}, {"specfx/bird", 2},       {"specfx/bee", 2},
        {"specfx/butterfly", 4},    {"specfx/blood", 7}};
    for (const Expect& e : fx) EXPECT_TRUE(Strip(e));
}

// Lightning is placed at y 100 and must reach the ground, hidden below y 260.
TEST(KnightData, LightningReachesTheGround) {
    Bmp b;
    ASSERT_TRUE(Strip({"specfx/lightning", 4}, &b));
    const int fh = b.height / 4;
    for (int f = 0; f < 4; ++f) {
        int lowest = -1;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < b.width; ++x)
                if (b.At(x, f * fh + y) != 0xFF00FF) lowest = y;
        EXPECT_GE(100 - fh / 2 + lowest, 260) << "frame " << f;
        EXPECT_LE(100 - fh / 2, 64) << "starts above the scene";
    }
}

// player.bch as the figure reader sees it.
struct Node {
    std::string name;
    int frames = 0;
    int offsets = 0;
    std::vector<Node> children;
};

bool ParseNode(std::string_view text, size_t& pos, Node& node) {
    std::string w;
    if (!cv::ReadToken(text, w, false, pos)) return false;
    node.name = w;
    while (cv::ReadToken(text, w, false, pos)) {
        for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (w == "END") return true;
        if (w == "IMAGE") {
            node.children.emplace_back();
            if (!ParseNode(text, pos, node.children.back())) return false;
        } else if (w == "NUMFRAMES") {
            if (!cv::ReadToken(text, w, false, pos)) return false;
            node.frames = std::atoi(w.c_str());
        } else if (w == "OFFSETS") {
            if (!cv::ReadToken(text, w, true, pos)) return false;
            std::istringstream s(w);
            int v, n = 0;
            while (s >> v) ++n;
            node.offsets = n / 2;
        }
    }
    return false;
}

const Node* Find(const Node& n, const std::string& name) {
    for (const Node& c : n.children) {
        if (c.name == name) return &c;
        if (const Node* d = Find(c, name)) return d;
    }
    return nullptr;
}

TEST(KnightData, PlayerBchBuildsTheRiderFromBodyAndHead) {
    const auto bytes = ReadAll(fs::path(kBase) / "player.bch");
    ASSERT_FALSE(bytes.empty());
    std::string text(bytes.begin(), bytes.end());
    for (uint8_t b : bytes) ASSERT_LT(b, 0x80) << "ASCII only";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 255u);

    size_t pos = 0;
    std::string w;
    int width = 0, height = 0, numAnims = 0;
    std::vector<std::vector<int>> anims;
    Node root;
    bool haveRoot = false;
    while (cv::ReadToken(text, w, false, pos)) {
        for (char& c : w) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string arg;
        if (w == "WIDTH" && cv::ReadToken(text, arg, false, pos))
            width = std::atoi(arg.c_str());
        else if (w == "HEIGHT" && cv::ReadToken(text, arg, false, pos))
            height = std::atoi(arg.c_str());
        else if (w == "NUMANIMS" && cv::ReadToken(text, arg, false, pos))
            numAnims = std::atoi(arg.c_str());
        else if (w == "ANIMATION" && cv::ReadToken(text, arg, true, pos)) {
            std::istringstream s(arg);
            std::vector<int> a;
            int v;
            while (s >> v) a.push_back(v);
            anims.push_back(a);
        } else if (w == "IMAGE") {
            ASSERT_TRUE(ParseNode(text, pos, root));
            haveRoot = true;
            break;
        }
    }
    ASSERT_TRUE(haveRoot);
    EXPECT_GE(root.frames, 24);
    EXPECT_EQ(numAnims, 7);
    ASSERT_EQ(anims.size(), 7u);
    for (const auto& a : anims) {
        EXPECT_FALSE(a.empty());
        EXPECT_LE(a.size(), 15u);
        for (int f : a) EXPECT_TRUE(f >= 0 && f < root.frames) << f;
    }
    // the falls end lying (frame 10); the impalements run into their hanging loops
    EXPECT_EQ(anims[1].back(), 10);
    EXPECT_EQ(anims[2].back(), 10);
    EXPECT_EQ(anims[3].back(), anims[4].front());
    EXPECT_EQ(anims[5].back(), anims[6].front());

    // the root's key may not be any texture's name
    EXPECT_FALSE(fs::exists(fs::path(kBase) / "gfx/character" / (root.name + ".bmp")));
    for (const char* part : {"body", "head"}) {
        const Node* n = Find(root, part);
        ASSERT_NE(n, nullptr) << part;
        EXPECT_GE(n->offsets, 1) << part;
        // the parts are drawn on the figure's registration: one frame per pose
        Bmp b;
        const std::string file =
            std::string(part == std::string("body") ? "rider/body" : "head/head") + "1";
        ASSERT_TRUE(LoadBmp(fs::path(kBase) / "gfx/character" / (file + ".bmp"), b));
        EXPECT_LE(b.width, width);
        ASSERT_GT(n->frames, 0);
        EXPECT_EQ(b.height / n->frames, height) << part;
    }
}

}  // namespace
