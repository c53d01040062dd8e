// The checks a move passes before it is decided, in one place for the game that sends it
// and the herald that takes it: a move the game lets leave is one the herald rides, and
// the reason for a refusal reads the same on both sides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cvdf/profile.h"
#include "cvdf/records.h"
#include "rules/joust.h"
#include "rules/ratings.h"

namespace cv::rules {

constexpr int kKnightCharacters = 5;  // the knights' heads and crests, 0 to 4

// The item numbers a knight holds, [kind][slot] in the order lance, shield, armour,
// horse; kNoItem for an empty slot.
using HeldItems = std::array<std::array<int32_t, 2>, kItemKinds>;
HeldItems HeldItemsOf(const Equipment& equipment);
HeldItems HeldItemsOf(const KnightInput& knight);

// The first field of a turn record out of range, e.g. "the lance aim of pass 3 is 16
// (cells are 0 to 15)": the knight, an equipment slot, a lance aim, a shield cell whose
// block leaves the grid, a stance. Nothing when every field can be ridden.
std::optional<std::string> CheckMoveRanges(const TurnRecord& turn);

// The ranges, then each item chosen: a slot the knight holds nothing in is refused ("the
// shield chosen (slot 2) is not an item you own"). Nothing when the move can be decided.
std::optional<std::string> CheckMove(const TurnRecord& turn, const HeldItems& held);

}  // namespace cv::rules
