#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

TEST(Text, CaseRulesAreAsciiOnly) {
    EXPECT_EQ(ToLower("Gfx\\Menu.BMP"), "gfx\\menu.bmp");
    EXPECT_EQ(ToUpper("scrollList"), "SCROLLLIST");
    // Latin-1 letters keep their case: the game's look-ups never fold them.
    EXPECT_EQ(ToLower("\xC9T\xC9"), "\xC9t\xC9");
    EXPECT_TRUE(EqualsIgnoreCase("EMPTY", "empty"));
    EXPECT_FALSE(EqualsIgnoreCase("empty", "empt"));
    EXPECT_FALSE(EqualsIgnoreCase("\xC9", "\xE9"));
    EXPECT_TRUE(StartsWithIgnoreCase("HTTPS://x", "https://"));
    EXPECT_FALSE(StartsWithIgnoreCase("http", "https"));
    EXPECT_TRUE(LessIgnoreCase("alpha", "Beta"));
    EXPECT_TRUE(LessIgnoreCase("A", "a"));  // one fixed order for names alike but for case
    EXPECT_FALSE(LessIgnoreCase("a", "A"));
}

TEST(Text, LeadingInteger) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"  42abc", 42},
        {"-3", -3},
        {"+7 8", 7},
        {"x1", 0},
        {"", 0},
        {"-", 0},
        {"\t\n 5", 5},
        {"99999999999", INT32_MAX},
        {"-99999999999", -INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
}

TEST(Text, Latin1ToUtf8) {
    EXPECT_EQ(Latin1ToUtf8("abc"), "abc");
    EXPECT_EQ(Latin1ToUtf8("Caf\xE9 \xFF"), "Caf\xC3\xA9 \xC3\xBF");
    EXPECT_EQ(Latin1ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Paths, AdvertFileNameLowersOnlyTheFileName) {
    EXPECT_EQ(AdvertFileName("/Data/GFX/Banner/Advert"), "/Data/GFX/Banner/advert.mng");
    EXPECT_EQ(AdvertFileName("Default"), "default.mng");
}

}  // namespace
}  // namespace cv
