#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvdf/envelope.h"
#include "cvdf/fixture_bytes.h"
#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

using Bytes = std::vector<uint8_t>;
using rectest::Fixture;

template <typename T>
Bytes BytesOf(const T& record) {
    auto b = record.Bytes();
    return Bytes(b.begin(), b.end());
}

TEST(FileInfo, EveryFieldAtItsOffset) {
    FileInfo info;
    info.GameId = 8;
    info.Title.Set("Title");
    info.WebSite.Set("http://w.example");
    info.Notice.Set("Notice");
    info.GameReference = -5;
    info.Players[0].Set("a@x.example");
    info.Players[1].Set("b@x.example");
    const Bytes expected = Fixture(
        "\"CVDF\"@5 08000000 \"Title\"@64 \"http://w.example\"@128 \"Notice\"@128 fbffffff"
        " \"a@x.example\"@64 \"b@x.example\"@64 00");
    ASSERT_EQ(BytesOf(info), expected);
    FileInfo back;
    ASSERT_TRUE(back.Parse(expected));
    EXPECT_EQ(back, info);
}

TEST(FileInfo, OnlyAWholeRecordWithTheMagicIsTaken) {
    Bytes good = BytesOf(FileInfo());
    FileInfo info;
    EXPECT_TRUE(info.Parse(good));
    EXPECT_FALSE(info.Parse(Bytes(good.begin(), good.end() - 1)));
    Bytes noZero = good;
    noZero[4] = 'X';  // "CVDFX": the magic needs its zero byte
    EXPECT_FALSE(info.Parse(noZero));
    // Unterminated texts are cut inside their fields.
    Bytes full = good;
    std::fill(full.begin() + FileInfo::kPlayer0Offset, full.end(), 'p');
    ASSERT_TRUE(info.Parse(full));
    EXPECT_EQ(info.Players[0].Length(), 63u);
    EXPECT_EQ(info.Players[1].Length(), 63u);
}

TEST(SenderRecord, AliasFillsItsSeventeenBytes) {
    SenderRecord r;
    r.SetAlias("Seventeen-Letters-Plus");
    r.Email.Set("e@x.example");
    r.Country = -2;
    r.Character = 4;
    Bytes b = BytesOf(r);
    ASSERT_EQ(b.size(), SenderRecord::kSize);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Seventeen-Letters");
    EXPECT_EQ(GetText(b, 17, 64), "e@x.example");
    EXPECT_EQ(GetS32(b, 81), -2);
    EXPECT_EQ(GetS32(b, 93), 4);
    SenderRecord back;
    ASSERT_TRUE(back.Parse(b));
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.AliasView(), "Seventeen-Letters");
    EXPECT_FALSE(back.Parse(Bytes(120, 0)));
}

TEST(FriendList, CountIsHeldToTen) {
    FriendList friends;
    for (int i = 0; i < kMaxFriends; ++i) friends.Addresses[i].Set("f@example.com");
    friends.Count = 25;
    Bytes b = BytesOf(friends);
    EXPECT_EQ(GetS32(b, 0), 10);
    EXPECT_EQ(GetText(b, 4 + 9 * 64, 64), "f@example.com");
    friends.Count = 3;
    b = BytesOf(friends);
    EXPECT_EQ(GetS32(b, 0), 3);
    EXPECT_EQ(Bytes(b.begin() + 4 + 3 * 64, b.end()), Bytes(7 * 64, 0));
    friends.Count = -3;
    b = BytesOf(friends);
    EXPECT_EQ(GetS32(b, 0), 0);
    EXPECT_EQ(Bytes(b.begin() + 4, b.end()), Bytes(640, 0));

    // Read back, a count out of range is held too, and addresses beyond it are not read.
    PutS32(b, 0, 99);
    FriendList back;
    ASSERT_TRUE(back.Parse(b));
    EXPECT_EQ(back.Count, 10);
    PutS32(b, 0, 1);
    PutText(b, 4 + 64, 64, "beyond@x.example");
    ASSERT_TRUE(back.Parse(b));
    EXPECT_EQ(back.Count, 1);
    EXPECT_TRUE(back.Addresses[1].Empty());
}

TEST(ChatRecord, Layout) {
    ChatRecord chat;
    chat.SenderEmail.Set("me@x.example");
    chat.RecipientAlias.Set("Lancelot");
    chat.Text.Set(std::string(150, 't'));  // cut to 99 and terminated
    Bytes b = BytesOf(chat);
    ASSERT_EQ(b.size(), ChatRecord::kSize);
    EXPECT_EQ(GetText(b, 0, 64), "me@x.example");
    EXPECT_EQ(GetText(b, 64, 64), "Lancelot");
    EXPECT_EQ(GetText(b, 128, 100), std::string(99, 't'));
    EXPECT_EQ(b.back(), 0);
}

}  // namespace
}  // namespace cv
