// The installed texture sets of the interface: format rules, and every texture the
// first screens look up, with its frames.
#include <gtest/gtest.h>

#include <set>

#include "assets/installed_data.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"

namespace cvtest {
namespace {

const char* const kSets[] = {"font", "generic", "splash", "crests", "menu"};

// Texture look-ups lower-case the name the code asks for.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const InstalledSet& Set(const std::string& name) {
    static std::map<std::string, InstalledSet> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        InstalledSet s;
        LoadInstalledSet(name, s);
        it = cache.emplace(name, std::move(s)).first;
    }
    return it->second;
}

TEST(InstalledTextures, EverySetLoadsAndEveryEntryMeetsTheFormatRules) {
    for (const char* name : kSets) {
        SCOPED_TRACE(name);
        const InstalledSet& set = Set(name);
        ASSERT_FALSE(set.textures.empty()) << "set " << name << " yields no texture";
        EXPECT_TRUE(set.problems.empty()) << set.problems.front();
        for (const std::string& entry : set.entryNames) {
            std::string lower = entry;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(entry, lower) << "an upper-case entry can never be found";
            EXPECT_TRUE(entry.size() > 4 && entry.substr(entry.size() - 4) == ".bmp") << entry;
        }
        for (const auto& [tex, pic] : set.textures) {
            int nearKey = 0;
            for (int y = 0; y < pic.height; ++y)
                for (int x = 0; x < pic.width; ++x) {
                    uint32_t v = pic.Get(x, y);
                    uint8_t r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
                    if (v != kKey && r >= 248 && g <= 8 && b >= 248) ++nearKey;
                }
            EXPECT_EQ(nearKey, 0) << tex << " has colours that turn transparent in 16 bits";
        }
    }
}

struct Expect {
    const char* name;
    const char* set;
    int frames;
    int width = 0, frameHeight = 0;  // 0: free
    int maxWidth = 1024;
};

// What the splash, the titles, the challenge intro and the console look up.
const Expect kExpected[] = {
    {"cvpresents", "splash", 1},
    {"introtiltmatch", "splash", 1},
    {"introLance1", "splash", 1, 208},
    {"introLance2", "splash", 1, 208},
    {"defaultcur", "generic", 1},
    {"bigcur", "generic", 1},
    {"textcur", "generic", 1},
    {"consoletop", "generic", 1, 700, 64},
    {"consolebottom", "generic", 1, 700, 40},
    {"button", "generic", 3, 180, 30},
    {"buttonsmall", "generic", 3, 120, 28},
    {"radiobox", "generic", 3},
    {"textbox", "generic", 3},
    {"listbox", "generic", 3, 0, 64},
    {"queuedmarker", "generic", 1},
    {"fontblu", "font", 1, 512, 512},
    {"smallblu", "font", 1, 256, 256},
    {"black16", "font", 1, 256, 256},
    {"blue16", "font", 1, 256, 256},
    {"yellow16", "font", 1, 256, 256},
    {"white16", "font", 1, 256, 256},
    {"crest1", "crests", 1, 0, 0, 70},
    {"crest2", "crests", 1, 0, 0, 70},
    {"crest3", "crests", 1, 0, 0, 70},
    {"crest4", "crests", 1, 0, 0, 70},
    {"crest5", "crests", 1, 0, 0, 70},
    {"textback", "menu", 1},
    {"textback1", "menu", 1},
    {"textback2", "menu", 1},
    {"textback3", "menu", 1},
    {"tournament", "menu", 1},
    {"tournedge", "menu", 1},
    {"zentiltmatch", "menu", 1},
    {"mrzenstand", "menu", 1},
    {"speech", "menu", 1},
    {"speechBubble", "menu", 1},
    {"resulticons", "menu", 3, 0, 0, 30},
    {"stamina", "menu", 3, 0, 0, 3},
    {"volumestep", "menu", 4, 0, 0, 16},
};

TEST(InstalledTextures, LookedUpTexturesResolveWithTheirFrames) {
    for (const Expect& e : kExpected) {
        SCOPED_TRACE(e.name);
        const auto& textures = Set(e.set).textures;
        auto it = textures.find(Lower(e.name));
        ASSERT_NE(it, textures.end()) << e.name << " is not in set " << e.set;
        const Picture& p = it->second;
        EXPECT_EQ(p.height % e.frames, 0) << "strip height is no multiple of " << e.frames;
        if (e.width) {
            EXPECT_EQ(p.width, e.width);
        }
        if (e.frameHeight) {
            EXPECT_EQ(p.height / e.frames, e.frameHeight);
        }
        EXPECT_LE(p.width, e.maxWidth);
        if (e.frames == 3) {
            // Normal, pressed and hover must look different, or a press shows nothing.
            const size_t third = p.rgb.size() / 3;
            auto frame = [&](int f) {
                return std::vector<uint8_t>(p.rgb.begin() + f * third,
                                            p.rgb.begin() + (f + 1) * third);
            };
            EXPECT_NE(frame(0), frame(1));
            EXPECT_NE(frame(0), frame(2));
            EXPECT_NE(frame(1), frame(2));
        }
    }
}

TEST(InstalledTextures, TheGamesLoaderFindsThemUnderTheNamesCodeAsks) {
    cv::SetBaseDir(BaseDir());
    cv::TextureManager manager;
    for (const char* set : kSets) EXPECT_TRUE(manager.LoadSet(set)) << set;
    for (const Expect& e : kExpected) {
        const cv::Texture* t = manager.FindTexture(cv::NameKeyLower(e.name));
        ASSERT_NE(t, nullptr) << e.name;
        const Picture& p = Set(e.set).textures.at(Lower(e.name));
        EXPECT_EQ(t->width, p.width) << e.name;
        EXPECT_EQ(t->height, p.height) << e.name;
        EXPECT_TRUE(std::equal(t->pixels.begin(), t->pixels.end(), p.rgb.begin(), p.rgb.end()))
            << e.name;
    }
}

TEST(InstalledTextures, CursorsHaveTheirHotSpotInkedAtTopLeft) {
    for (const char* name : {"defaultcur", "bigcur", "textcur"}) {
        const Picture& p = Set("generic").textures.at(name);
        EXPECT_NE(p.Get(0, 0), kKey) << name << ": the hot spot would point at nothing";
        EXPECT_LE(p.width, 32);
        EXPECT_LE(p.height, 32);
    }
}

TEST(InstalledTextures, ConsoleBarsAreOpaqueAndPicturesKeyed) {
    for (const char* name : {"consoletop", "consolebottom"}) {
        const Picture& p = Set("generic").textures.at(name);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                ASSERT_NE(p.Get(x, y), kKey) << name << " " << x << "," << y;
            }
    }
    // Sprites placed over scenery are keyed around their shape: corners show through.
    for (const auto& [set, name] :
         std::vector<std::pair<const char*, const char*>>{{"splash", "introtiltmatch"},
                                                          {"splash", "introlance1"},
                                                          {"crests", "crest1"},
                                                          {"menu", "mrzenstand"}}) {
        const Picture& p = Set(set).textures.at(name);
        EXPECT_EQ(p.Get(0, p.height - 1), kKey) << name;
        EXPECT_EQ(p.Get(p.width - 1, p.height - 1), kKey) << name;
    }
}

TEST(InstalledTextures, HeraldsBubbleIsPaddedOnTopAndCrestsDiffer) {
    // The bubble is centred 5 pixels below the top of its text box: its top rows stay clear.
    const Picture& speech = Set("menu").textures.at("speech");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < speech.width; ++x) {
            ASSERT_EQ(speech.Get(x, y), kKey) << x << "," << y;
        }
    std::set<std::vector<uint8_t>> crests;
    for (int i = 1; i <= 5; ++i)
        crests.insert(Set("crests").textures.at("crest" + std::to_string(i)).rgb);
    EXPECT_EQ(crests.size(), 5u);
}

}  // namespace
}  // namespace cvtest
