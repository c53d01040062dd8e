#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "cvutil/cvu_json.h"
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

// Whatever bytes a text holds, the JSON is valid UTF-8 and reads back as the text (bytes
// that are no UTF-8 as Latin-1).
TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"quote\" and \\ back", "\"a \\\"quote\\\" and \\\\ back\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("nul\0\x01\x1f\x7f", 7), "\"nul\\u0000\\u0001\\u001f\\u007f\""},
        {"caf\xC3\xA9 \xF0\x9F\x90\xB4", "\"caf\xC3\xA9 \xF0\x9F\x90\xB4\""},  // kept
        {"caf\xE9", "\"caf\xC3\xA9\""},                                        // Latin-1
        {"\xC0\xAF \xED\xA0\x80 \xC3", "\"\xC3\x80\xC2\xAF \xC3\xAD\xC2\xA0\xC2\x80 \xC3\x83\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuoted(c.in), c.out) << c.in;
}

TEST(Json, NestedValuesAreSeparatedAndIndented) {
    JsonWriter j;
    j.BeginObject().Key("n").Number(-3).Key("list").BeginArray().String("x").Null().Bool(true);
    j.BeginObject().EndObject().EndArray().Key("empty").BeginArray().EndArray().EndObject();
    EXPECT_EQ(j.Text(),
              "{\n  \"n\": -3,\n  \"list\": [\n    \"x\",\n    null,\n    true,\n    {}\n  ],\n"
              "  \"empty\": []\n}\n");
}

// Outside text on one line, with nothing a terminal would act on; the game's own
// backslashed paths read as they are.
TEST(Text, PrintableEscapesWhatATerminalWouldActOn) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain text", "plain text"},
        {"gfx\\banner\\advert", "gfx\\banner\\advert"},
        {"a\x1b[2Jb\x07", "a\\x1B[2Jb\\x07"},
        {"line\r\nbreak\t", "line\\x0D\\x0Abreak\\x09"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"Caf\xE9\x7F", "Caf\\xE9\\x7F"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printable(c.in), c.out) << c.in;
    EXPECT_EQ(Printable(std::string(300, 'a')), std::string(200, 'a') + "...");
    EXPECT_EQ(Printable("abcdef", 3), "abc...");
}

TEST(Paths, AdvertFileNameLowersOnlyTheFileName) {
    EXPECT_EQ(AdvertFileName("/Data/GFX/Banner/Advert"), "/Data/GFX/Banner/advert.mng");
    EXPECT_EQ(AdvertFileName("Default"), "default.mng");
}

}  // namespace
}  // namespace cv
