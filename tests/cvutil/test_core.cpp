#include <gtest/gtest.h>

#include <string>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_dynarray.h"
#include "cvutil/cvu_list.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_token.h"
#include "cvutil/cvu_trig.h"

namespace cv {
namespace {

TEST(NameKey, CheckValueAndEdges) {
    EXPECT_EQ(NameKey("123456789"), 0x89A1897Fu);
    EXPECT_EQ(NameKey(""), 0u);
    // Case-sensitive, but the lower-casing variant folds.
    EXPECT_NE(NameKey("Button"), NameKey("button"));
    EXPECT_EQ(NameKeyLower("Button"), NameKey("button"));
    // A key stops at an embedded terminator, as for the C strings it was made for.
    EXPECT_EQ(NameKey(std::string_view("abc\0def", 7)), NameKey("abc"));
}

struct TokenCase {
    const char* text;
    bool wholeLine;
    bool found;
    const char* word;
    size_t endPos;
};

TEST(ReadToken, Table) {
    const TokenCase cases[] = {
        {"  hello world", false, true, "hello", 7},
        {"\r\n\tBUTTON x", false, true, "BUTTON", 9},
        {"LABEL  Start the game  \r\nEND", true, true, "LABEL  Start the game  ", 23},
        {"", false, false, "", 0},
        {"   ", false, false, "", 3},
        {"\x80word", false, false, "", 0},          // a high byte cannot start a word
        {"ab\x80\xfe" "cd e", false, true, "ab\x80\xfe" "cd", 6},  // but may continue one
        {"ab\xff" "cd", false, true, "ab", 2},       // 0xFF ends a word
        {"one\ttwo", false, true, "one", 3},
        {"one\ttwo", true, true, "one\ttwo", 7},
    };
    for (const auto& c : cases) {
        std::string out;
        size_t pos = 0;
        bool found = ReadToken(c.text, out, c.wholeLine, pos);
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_EQ(out, c.word) << c.text;
        EXPECT_EQ(pos, c.endPos) << c.text;
    }
}

TEST(ReadToken, EmbeddedZeroEndsText) {
    std::string text("a\0b", 3);
    std::string out;
    size_t pos = 0;
    EXPECT_TRUE(ReadToken(text, out, false, pos));
    EXPECT_EQ(out, "a");
    EXPECT_FALSE(ReadToken(text, out, false, pos));
    EXPECT_EQ(pos, 1u);
}

TEST(ReadToken, OverlongWordIsCutAndConsumed) {
    std::string text(100000, 'x');
    text += " next";
    std::string out;
    size_t pos = 0;
    ASSERT_TRUE(ReadToken(text, out, false, pos));
    EXPECT_EQ(out.size(), kTokenMax);
    ASSERT_TRUE(ReadToken(text, out, false, pos));
    EXPECT_EQ(out, "next");
}

TEST(Trig, WholeDegrees) {
    EXPECT_NEAR(SinDeg(90), 1.0, 1e-12);
    EXPECT_NEAR(CosDeg(180), -1.0, 1e-12);
    EXPECT_NEAR(SinDeg(-90), -1.0, 1e-12);
    EXPECT_NEAR(SinDeg(450), 1.0, 1e-12);
}

TEST(PtrList, FrontAndAfterInsertion) {
    int a = 1, b = 2, c = 3;
    PtrList<int> list;
    auto* nb = list.PushFront(&b);
    list.PushFront(&a);
    list.InsertAfter(nb, &c);
    std::string order;
    list.ForEach([&](int* v) { order += std::to_string(*v); });
    EXPECT_EQ(order, "123");
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(list.Remove(&b));
    EXPECT_EQ(list.Count(), 2u);
}

TEST(DynArray, OutOfRangeIsHarmless) {
    DynArray<int> arr;
    arr.Push(5);
    EXPECT_EQ(arr[0], 5);
    arr[7] = 9;  // logged, lands in the spare element
    EXPECT_EQ(arr.Size(), 1u);
    EXPECT_EQ(arr[0], 5);
}

TEST(Bytes, FieldsStayInsideTheirBuffer) {
    uint8_t buf[8] = {};
    PutU32(buf, 0, 0x11223344);
    EXPECT_EQ(buf[0], 0x44);
    EXPECT_EQ(GetU32(buf, 0), 0x11223344u);
    EXPECT_EQ(GetU32(buf, 6), 0u);  // would cross the end
    PutText(buf, 2, 4, "abcdef");
    EXPECT_EQ(GetText(buf, 2, 4), "abc");
    EXPECT_EQ(buf[5], 0);
    uint8_t unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(GetText(unterminated, 0, 64), "xyz");
}

}  // namespace
}  // namespace cv
