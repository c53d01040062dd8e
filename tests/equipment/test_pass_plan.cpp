// The pass plan on its own: the shield block rule, the crosshair's frames and what the
// plan writes into a turn record.
#include <gtest/gtest.h>

#include "game/match/loadout.h"
#include "game/match/pass_plan.h"

namespace {

TEST(PassPlan, EveryShieldCellFoldsIntoAValidBlock) {
    // Row by row: the last column goes left, then the last row goes up.
    const int folded[cv::kGridCells] = {0, 1, 2, 2, 4, 5, 6, 6, 8, 9, 10, 10, 8, 9, 10, 10};
    for (int cell = 0; cell < cv::kGridCells; ++cell) {
        EXPECT_EQ(cv::FoldShieldCell(cell), folded[cell]) << cell;
        EXPECT_TRUE(cv::IsValidShieldCell(cv::FoldShieldCell(cell))) << cell;
    }
    for (int cell : {-1, 16, 255}) EXPECT_EQ(cv::FoldShieldCell(cell), -1) << cell;
}

TEST(PassPlan, CrosshairFramesFollowTheRegionTable) {
    const int frames[cv::kGridCells] = {0, 5, 4, 0, 5, 3, 3, 4, 4, 1, 1, 2, 4, 1, 1, 2};
    for (int cell = 0; cell < cv::kGridCells; ++cell)
        EXPECT_EQ(cv::CrosshairFrame(cell), frames[cell]) << cell;
    EXPECT_EQ(cv::CrosshairFrame(16), 0);
    EXPECT_EQ(cv::CrosshairFrame(-3), 0);
}

TEST(PassPlan, WritesWhatIsMarkedAndTheStanceOnlyWhenComplete) {
    cv::PassPlan plan;
    EXPECT_FALSE(plan.SetAim(4, 3));  // no fifth pass
    EXPECT_FALSE(plan.SetAim(0, 16));
    EXPECT_FALSE(plan.SetShield(-1, 0));
    EXPECT_TRUE(plan.SetAim(1, 7));
    EXPECT_TRUE(plan.SetShield(2, 15));
    plan.StoredStance = 2;

    cv::TurnRecord turn;
    turn.LanceAim = {9, 9, 9, 9};
    turn.ShieldCell = {9, 9, 9, 9};
    turn.Stance = {7, 7, 7, 7};
    plan.WriteInto(turn);
    EXPECT_EQ(turn.LanceAim, (std::array<uint8_t, 4>{9, 7, 9, 9}));
    EXPECT_EQ(turn.ShieldCell, (std::array<uint8_t, 4>{9, 9, 10, 9}));
    EXPECT_EQ(turn.Stance, (std::array<uint8_t, 4>{7, 7, 7, 7}));  // incomplete: untouched
    EXPECT_FALSE(plan.Complete(2));

    for (int p = 0; p < cv::kPasses; ++p) {
        plan.SetAim(p, p);
        plan.SetShield(p, p);
    }
    EXPECT_FALSE(plan.Complete(-1));
    EXPECT_FALSE(plan.Complete(3));
    EXPECT_TRUE(plan.Complete(0));
    plan.WriteInto(turn);
    EXPECT_EQ(turn.Stance, (std::array<uint8_t, 4>{2, 2, 2, 2}));
}

TEST(Loadout, LoadColoursAtTheirEdges) {
    struct Case {
        int length, strength;
        uint32_t colour;
    };
    // Knight: green to A1 / 2, orange to 0.75 A1.
    for (const Case& c :
         {Case{10, 20, cv::kBarGreen}, Case{11, 20, cv::kBarOrange}, Case{15, 20, cv::kBarOrange},
          Case{16, 20, cv::kBarRed}, Case{0, 0, cv::kBarGreen}, Case{1, 0, cv::kBarRed}})
        EXPECT_EQ(cv::KnightLoadColour(c.length, c.strength), c.colour)
            << c.length << " " << c.strength;
    // Horse: green to H, orange to H + H / 2.
    for (const Case& c :
         {Case{24, 24, cv::kBarGreen}, Case{25, 24, cv::kBarOrange}, Case{36, 24, cv::kBarOrange},
          Case{37, 24, cv::kBarRed}, Case{30, 25, cv::kBarOrange}})
        EXPECT_EQ(cv::HorseLoadColour(c.length, c.strength), c.colour)
            << c.length << " " << c.strength;
}

}  // namespace
