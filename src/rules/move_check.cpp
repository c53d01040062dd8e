/*
 * Turns a turn record into either nothing or a sentence naming the first field that stops it. The
 * range check needs the record alone; the full check runs it first, then looks the chosen slots up
 * in a table of held item numbers, which two overloads build from a profile's equipment or from a
 * knight input.
 */
#include "rules/move_check.h"

#include <utility>

namespace cv::rules {
namespace {

std::string Num(long v) {
    return std::to_string(v);
}

constexpr const char* kKindNames[kItemKinds] = {"lance", "shield", "armour", "horse"};

// The order must match kKindNames and the first index of HeldItems, since the same k indexes all
// three.
std::array<uint8_t, kItemKinds> ChosenSlots(const TurnRecord& t) {
    return {t.LanceSlot, t.ShieldSlot, t.ArmourSlot, t.HorseSlot};
}

}  // namespace

HeldItems HeldItemsOf(const Equipment& equipment) {
    HeldItems held{};
    for (int k = 0; k < kItemKinds; ++k)
        for (int s = 0; s < 2; ++s) held[k][s] = equipment[k][s].Number;
    return held;
}

HeldItems HeldItemsOf(const KnightInput& knight) {
    HeldItems held{};
    for (int k = 0; k < kItemKinds; ++k)
        for (int s = 0; s < 2; ++s) held[k][s] = knight.equipment[k][s].number;
    return held;
}

std::optional<std::string> CheckMoveRanges(const TurnRecord& t) {
    if (t.Character >= kKnightCharacters)
        return "the knight is " + Num(t.Character) + " (knights are 0 to 4)";
    const auto slots = ChosenSlots(t);
    for (int k = 0; k < kItemKinds; ++k)
        if (slots[k] > 1)
            return std::string("the ") + kKindNames[k] + " slot is " + Num(slots[k]) +
                   " (slots are 0 and 1)";
    for (int p = 0; p < kPasses; ++p) {
        // Passes are indexed from 0 but reported from 1, so p = 2 reads as pass 3.
        const std::string pass = " of pass " + Num(p + 1) + " is ";
        if (t.LanceAim[p] >= kGridCells)
            return "the lance aim" + pass + Num(t.LanceAim[p]) + " (cells are 0 to 15)";
        if (!IsValidShieldCell(t.ShieldCell[p]))
            return "the shield cell" + pass + Num(t.ShieldCell[p]) +
                   " (the block must lie inside the grid: columns 0 to 2, rows 0 to 2)";
        if (t.Stance[p] >= kStances)
            return "the stance" + pass + Num(t.Stance[p]) + " (stances are 0 to 2)";
    }
    return std::nullopt;
}

std::optional<std::string> CheckMove(const TurnRecord& t, const HeldItems& held) {
    // This has to come first: the slots index held[k] below, which has two entries per kind, so a
    // slot of 2 would read past its end.
    if (auto r = CheckMoveRanges(t)) return r;
    const auto slots = ChosenSlots(t);
    for (int k = 0; k < kItemKinds; ++k)
        if (held[k][slots[k]] == kNoItem)
            return std::string("the ") + kKindNames[k] + " chosen (slot " + Num(slots[k] + 1) +
                   ") is not an item you own";
    return std::nullopt;
}

}  // namespace cv::rules
