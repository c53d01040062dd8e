// The player's plan for the four passes: where his lance aims and where his shield
// covers in each, and the stance for the match. It lasts for the whole run, so a later
// strategy starts from the earlier one; the actions screen shows it and copies it into
// the turn record being prepared.
#pragma once

#include <array>
#include <cstdint>

#include "cvdf/records.h"

namespace cv {

constexpr int kPasses = 4;
constexpr int kStanceCount = 3;

enum PassMark : uint8_t {
    kPassLanceSet = 0x1,
    kPassShieldSet = 0x2,
};

// The top-left cell of the 2 x 2 shield block that a cell of the grid stands for: a cell
// of the last column is taken as the one to its left, then one of the last row as the one
// above it, so that the block stays inside the grid. -1 for a cell outside the grid.
int FoldShieldCell(int cell);

// The crosshair's frame (0 to 5) for an aimed cell; 0 outside the grid.
int CrosshairFrame(int cell);

struct PassPlan {
    std::array<uint8_t, kPasses> Marks{};  // kPassLanceSet | kPassShieldSet per pass
    std::array<uint8_t, kPasses> Aims{};
    std::array<uint8_t, kPasses> Shields{};  // always a valid block's top-left cell
    int32_t StoredStance = -1;               // the stance of the last complete strategy

    // False (nothing changed) for a pass outside 0 to 3 or a cell outside the grid. The
    // shield cell is folded first.
    bool SetAim(int pass, int cell);
    bool SetShield(int pass, int cell);

    bool PassComplete(int pass) const;
    bool AllPassesSet() const;
    // Every pass set and a stance 0 to 2 chosen.
    bool Complete(int stance) const;

    // Writes what is marked into the record: each marked aim and shield cell, and the
    // stored stance into all four stance bytes when the whole plan is complete with it.
    void WriteInto(TurnRecord& turn) const;
};

}  // namespace cv
