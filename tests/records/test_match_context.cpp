/*
 * Fills one MatchContext with a result, a tournament and a player name, then checks that
 * ResetAsNoFile takes it back to the state without a file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cvdf/records.h"
#include "game/match/match_context.h"

namespace {

using cv::ResultRecord;
using cv::TurnRecord;

TEST(Records, MatchContextResetAsNoFile) {
    cv::MatchContext m;
    m.GameDataType = 3;
    m.Result = std::make_unique<ResultRecord>();
    // Points into the record that Result owns, so the reset has to clear both; alone, this pointer
    // would dangle.
    m.Tournament = &m.Result->Tournament;
    m.IsTournament = 1;
    m.GameReference = 77;
    m.PlayerNames[0].Set("a@b.example");
    m.ResetAsNoFile();
    EXPECT_EQ(m.GameDataType, 0);
    ASSERT_NE(m.Turn, nullptr);
    auto zero = m.Turn->Bytes();
    EXPECT_EQ(std::count(zero.begin(), zero.end(), 0), static_cast<long>(TurnRecord::kSize));
    EXPECT_EQ(m.Result, nullptr);
    EXPECT_EQ(m.Tournament, nullptr);
    EXPECT_EQ(m.IsTournament, 0);
    EXPECT_EQ(m.GameReference, 0);
    EXPECT_TRUE(m.PlayerNames[0].Empty());
    EXPECT_EQ(m.WinnerIndex, -1);
}

}  // namespace
