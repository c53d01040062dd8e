#include <gtest/gtest.h>

#include <vector>

#include "cvdf/fixture_bytes.h"
#include "cvdf/records.h"

namespace {

using cv::ChallengeRecord;
using cv::KnightEntry;
using cv::PassEntry;
using cv::ResultRecord;
using cv::TournamentInfo;
using cv::TurnRecord;
using rectest::Fixture;

const char* kTournament = "\"Spring Tourney\"@128 02000000 04000000 01000000 03000000 01";

const char* kKnight0 =
    "02 01 00 03 04 | 05060708 | 00010405 | 01010202 | \"Huzzah!\"@30 | 04 0a 0c 01 02";
const char* kKnight1 =
    "01 00 01 00 02 | 0f0e0d0c | 0a090806 | 00000000 | \"For the king\"@30 | 02 08 0b 03 00";

std::string ResultFixture() {
    return std::string("03 00 ") + kKnight0 + " " + kKnight1 +
           " 78563412 00000000 e8030000 ffffffff 02 2a000000 0700 0300"
           // passes: stamina, spark, reserved, impact, reserved
           " 09 46 00 0000 00000000"
           " 08 10 00 3200 00000000"
           " 07 00 00 9cff 00000000"
           " 06 50 00 6400 00000000"
           " 05 00 00 0000 00000000"
           " 04 00 00 0000 00000000"
           " 03 00 00 0000 00000000"
           " 00 00 00 9700 00000000 " +
           kTournament + " \"My best helm\"@32";
}

template <typename T>
void ExpectRoundTrip(const std::vector<uint8_t>& bytes, const T& parsed) {
    ASSERT_EQ(bytes.size(), T::kSize);
    std::vector<uint8_t> out(T::kSize, 0xCD);
    parsed.Serialize(out);
    EXPECT_EQ(out, bytes);
}

TEST(Records, TurnRecordFixture) {
    auto bytes = Fixture(
        "0200 03 01 00 01 00 | 05020a0f | 00010409 | 02020202 | \"For glory\"@30 | \"Ten "
        "gold\"@32");
    TurnRecord t;
    ASSERT_TRUE(t.Parse(bytes));
    EXPECT_EQ(t.Type, 2);
    EXPECT_EQ(t.Character, 3);
    EXPECT_EQ(t.LanceSlot, 1);
    EXPECT_EQ(t.ArmourSlot, 1);
    EXPECT_EQ(t.HorseSlot, 0);
    EXPECT_EQ(t.LanceAim[3], 15);
    EXPECT_EQ(t.ShieldCell[3], 9);
    EXPECT_EQ(t.Stance[0], 2);
    EXPECT_EQ(t.VictoryCry.View(), "For glory");
    EXPECT_EQ(t.Forfeit.View(), "Ten gold");
    ExpectRoundTrip(bytes, t);
    auto image = t.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), bytes);
}

TEST(Records, ChallengeRecordFixture) {
    auto bytes = Fixture(std::string("01 ff 05 02 ") + kTournament + " \"Your horse\"@32");
    ChallengeRecord c;
    ASSERT_TRUE(c.Parse(bytes));
    EXPECT_EQ(c.Type, 1);
    EXPECT_EQ(c.Level, 5);
    EXPECT_EQ(c.Character, 2);
    EXPECT_EQ(c.Tournament.Name.View(), "Spring Tourney");
    EXPECT_EQ(c.Tournament.Round, 2);
    EXPECT_EQ(c.Tournament.RoundCount, 4);
    EXPECT_EQ(c.Tournament.Game, 1);
    EXPECT_EQ(c.Tournament.GameCount, 3);
    EXPECT_EQ(c.Tournament.RoundDecided, 1);
    EXPECT_EQ(c.Forfeit.View(), "Your horse");
    ExpectRoundTrip(bytes, c);
}

TEST(Records, ResultRecordFixture) {
    auto bytes = Fixture(ResultFixture());
    ResultRecord r;
    ASSERT_TRUE(r.Parse(bytes));
    const KnightEntry& k0 = r.Knights[0];
    EXPECT_EQ(k0.Character, 2);
    EXPECT_EQ(k0.Horse, 4);
    EXPECT_EQ(k0.LanceAim[0], 5);
    EXPECT_EQ(k0.ShieldCell[3], 5);
    EXPECT_EQ(k0.Stance[3], 2);
    EXPECT_EQ(k0.VictoryCry.View(), "Huzzah!");
    EXPECT_EQ(k0.Level, 4);
    EXPECT_EQ(k0.Stamina, 10);
    EXPECT_EQ(k0.Speed, 12);
    EXPECT_EQ(k0.HitEffect, 1);
    EXPECT_EQ(k0.HitEffectWard, 2);
    EXPECT_EQ(r.Knights[1].VictoryCry.View(), "For the king");
    EXPECT_EQ(r.Knights[1].HitEffect, 3);
    EXPECT_EQ(r.WeatherFlags, 0x12345678u);
    EXPECT_EQ(r.PointsTotal, 1000);
    EXPECT_EQ(r.PointsExtra, -1);
    EXPECT_EQ(r.TrainingTokens, 2);
    EXPECT_EQ(r.StatFigure, 42);
    EXPECT_EQ(r.Points[0], 7);
    EXPECT_EQ(r.Points[1], 3);
    EXPECT_EQ(r.Pass(1, 0).Spark, 70);
    EXPECT_EQ(r.Pass(1, 1).Impact, 50);
    EXPECT_EQ(r.Pass(2, 0).Impact, -100);  // signed: a hit that does not unhorse
    EXPECT_EQ(r.Pass(2, 1).Impact, 100);
    EXPECT_EQ(r.Pass(4, 1).Impact, 151);
    EXPECT_EQ(r.Pass(4, 1).StaminaAfter, 0);
    EXPECT_EQ(r.Pass(3, 1).StaminaAfter, 4);
    EXPECT_EQ(r.Tournament.Name.View(), "Spring Tourney");
    EXPECT_EQ(r.Forfeit.View(), "My best helm");
    ExpectRoundTrip(bytes, r);
}

TEST(Records, NestedEntriesFixtures) {
    auto t = Fixture(kTournament);
    TournamentInfo ti;
    ASSERT_TRUE(ti.Parse(t));
    ExpectRoundTrip(t, ti);
    auto k = Fixture(kKnight1);
    KnightEntry ke;
    ASSERT_TRUE(ke.Parse(k));
    EXPECT_EQ(ke.Speed, 11);
    ExpectRoundTrip(k, ke);
    auto p = Fixture("07 00 ee 9cff 01020304");
    PassEntry pe;
    ASSERT_TRUE(pe.Parse(p));
    EXPECT_EQ(pe.Impact, -100);
    ExpectRoundTrip(p, pe);
}

TEST(Records, PassOffsets) {
    EXPECT_EQ(ResultRecord::PassOffset(1, 0), 131u);
    EXPECT_EQ(ResultRecord::PassOffset(1, 1), 140u);
    EXPECT_EQ(ResultRecord::PassOffset(3, 1), 131u + 2 * 18 + 9);
    EXPECT_EQ(ResultRecord::PassOffset(4, 1) + PassEntry::kSize, ResultRecord::kTournamentOffset);
}

// A record shorter than its layout is refused and leaves a zeroed record.
TEST(Records, ShortInputIsRefused) {
    std::vector<uint8_t> big(400, 0x41);
    auto cut = [&](size_t n) { return std::span<const uint8_t>(big.data(), n); };
    TurnRecord t;
    EXPECT_FALSE(t.Parse(cut(TurnRecord::kSize - 1)));
    EXPECT_TRUE(t.VictoryCry.Empty());
    EXPECT_TRUE(t.Parse(cut(TurnRecord::kSize)));
    ChallengeRecord c;
    EXPECT_FALSE(c.Parse(cut(ChallengeRecord::kSize - 1)));
    EXPECT_TRUE(c.Parse(cut(ChallengeRecord::kSize)));
    ResultRecord r;
    EXPECT_FALSE(r.Parse(cut(ResultRecord::kSize - 1)));
    EXPECT_EQ(r.Type, cv::kGameResult);
    EXPECT_TRUE(r.Parse(cut(ResultRecord::kSize)));
    TournamentInfo ti;
    EXPECT_FALSE(ti.Parse(cut(TournamentInfo::kSize - 1)));
    KnightEntry k;
    EXPECT_FALSE(k.Parse(cut(KnightEntry::kSize - 1)));
    PassEntry p;
    EXPECT_FALSE(p.Parse(cut(PassEntry::kSize - 1)));
}

// Text fields without a terminator are cut so that they end inside their field.
TEST(Records, UnterminatedTextsAreCutInsideTheirFields) {
    std::vector<uint8_t> bytes(ResultRecord::kSize, 'A');
    ResultRecord r;
    ASSERT_TRUE(r.Parse(bytes));
    EXPECT_EQ(r.Knights[0].VictoryCry.Length(), 29u);
    EXPECT_EQ(r.Tournament.Name.Length(), 127u);
    EXPECT_EQ(r.Forfeit.Length(), 31u);
    auto out = r.Bytes();
    EXPECT_EQ(out[2 + 17 + 29], 0);  // knight 0's cry terminator
    EXPECT_EQ(out[203 + 127], 0);    // tournament name terminator
    EXPECT_EQ(out[379], 0);          // forfeit terminator
    EXPECT_EQ(out[203 + 126], 'A');

    TurnRecord t;
    t.VictoryCry.Set(std::string(100, 'x'));
    t.Forfeit.Set(std::string("ab\0cd", 5));
    EXPECT_EQ(t.VictoryCry.Length(), 29u);
    EXPECT_EQ(t.Forfeit.View(), "ab");
    EXPECT_EQ(t.Bytes()[48], 0);
}

TEST(Records, AimingGrid) {
    struct Case {
        int aim, shield;
        bool strikes;
    } cases[] = {{5, 0, true},  {2, 0, false},  {0, 0, true}, {1, 0, true}, {4, 0, true},
                 {6, 0, false}, {15, 10, true}, {3, 2, true}, {7, 2, true}, {8, 2, false}};
    for (const auto& c : cases)
        EXPECT_EQ(cv::LanceStrikesShield(c.aim, c.shield), c.strikes)
            << c.aim << " on " << c.shield;
    for (int cell : {0, 2, 4, 6, 8, 10}) EXPECT_TRUE(cv::IsValidShieldCell(cell)) << cell;
    for (int cell : {3, 7, 11, 12, 15, -1, 16}) EXPECT_FALSE(cv::IsValidShieldCell(cell)) << cell;
    EXPECT_FALSE(cv::IsLowCell(7));
    EXPECT_TRUE(cv::IsLowCell(8));
}

}  // namespace
