// The one check of a move, as the game makes it before sending and the herald on taking
// it: a table of moves it refuses, each with its reason, and the edges it lets through.
#include <gtest/gtest.h>

#include "rules/move_check.h"

namespace cv::rules {
namespace {

TurnRecord GoodMove() {
    TurnRecord t;
    for (int p = 0; p < kPasses; ++p) {
        t.LanceAim[p] = static_cast<uint8_t>(p * 5);
        t.ShieldCell[p] = static_cast<uint8_t>(p == 3 ? 10 : p);
        t.Stance[p] = static_cast<uint8_t>(p % 3);
    }
    return t;
}

// A new knight's equipment: one item of each kind in slot 0, slot 1 empty.
HeldItems NewKnight() {
    Equipment e;
    for (int k = 0; k < kEquipmentKinds; ++k) e[k][0].Number = k;
    return HeldItemsOf(e);
}

TEST(MoveCheck, EachFaultIsRefusedWithItsReason) {
    const struct {
        void (*spoil)(TurnRecord&);
        const char* reason;
    } cases[] = {
        {[](TurnRecord& t) { t.Character = 5; }, "the knight is 5 (knights are 0 to 4)"},
        {[](TurnRecord& t) { t.ShieldSlot = 2; }, "the shield slot is 2 (slots are 0 and 1)"},
        {[](TurnRecord& t) { t.LanceAim[1] = 16; },
         "the lance aim of pass 2 is 16 (cells are 0 to 15)"},
        {[](TurnRecord& t) { t.ShieldCell[3] = 11; },
         "the shield cell of pass 4 is 11 (the block must lie inside the grid: columns 0 to 2, "
         "rows 0 to 2)"},
        {[](TurnRecord& t) { t.ShieldCell[0] = 3; },
         "the shield cell of pass 1 is 3 (the block must lie inside the grid: columns 0 to 2, "
         "rows 0 to 2)"},
        {[](TurnRecord& t) { t.Stance[2] = 3; }, "the stance of pass 3 is 3 (stances are 0 to 2)"},
        {[](TurnRecord& t) { t.LanceSlot = 1; },
         "the lance chosen (slot 2) is not an item you own"},
        {[](TurnRecord& t) { t.HorseSlot = 1; },
         "the horse chosen (slot 2) is not an item you own"},
        // A range fault is named before an item not owned.
        {[](TurnRecord& t) {
             t.ArmourSlot = 1;
             t.Stance[0] = 9;
         },
         "the stance of pass 1 is 9 (stances are 0 to 2)"},
    };
    for (const auto& c : cases) {
        TurnRecord t = GoodMove();
        c.spoil(t);
        EXPECT_EQ(CheckMove(t, NewKnight()), std::optional<std::string>(c.reason)) << c.reason;
    }
}

TEST(MoveCheck, TheEdgesOfEveryRangeAndItemsHeldInEitherSlotPass) {
    TurnRecord t = GoodMove();
    t.Character = kKnightCharacters - 1;
    for (int p = 0; p < kPasses; ++p) {
        t.LanceAim[p] = p % 2 ? 15 : 0;
        t.ShieldCell[p] = p % 2 ? 10 : 0;
        t.Stance[p] = 2;
    }
    EXPECT_EQ(CheckMove(t, NewKnight()), std::nullopt);
    // Only the slot chosen must hold an item.
    HeldItems held = NewKnight();
    held[kShield][1] = 7;
    held[kShield][0] = kNoItem;
    t.ShieldSlot = 1;
    EXPECT_EQ(CheckMove(t, held), std::nullopt);
    EXPECT_EQ(CheckMoveRanges(t), std::nullopt);
}

}  // namespace
}  // namespace cv::rules
