// Moves drawn by chance with a style as a bias: a favourite aim, a habit with the shield
// and a stance. A style never fixes a move outright, so a knight who has one can still be
// read but never simply beaten by the counter-move.
#pragma once

#include <cstdint>
#include <vector>

#include "cvdf/records.h"
#include "rules/random.h"

namespace cv::rules {

// The nine shield cells: top-left cells of the 2 x 2 blocks inside the grid.
constexpr uint8_t kShieldCells[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

struct Style {
    std::vector<uint8_t> favouriteAims;  // grid cells 0-15; empty: no favourite
    int aimBias = 0;                     // percent of passes aimed at a favourite
    std::vector<uint8_t> shieldHabit;    // shield cells; empty: no habit
    int shieldBias = 0;                  // percent of passes the shield goes there
    int stance = 1;                      // 0 attack, 1 balanced, 2 guard (for the match)
};

// The four passes' aims and shields and the stance, drawn from the random source (a
// stream of its own per purpose and pass). Slots are 0; cry and forfeit stay empty.
TurnRecord StyledTurn(const Style& style, const CounterRandom& random);

// A move drawn uniformly, stance too: the "uniform mix" the balance is measured against.
TurnRecord UniformTurn(const CounterRandom& random, uint64_t stream);

}  // namespace cv::rules
