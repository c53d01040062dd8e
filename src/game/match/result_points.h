// What the screens after a match show of a result: who won and how the points each
// player earned split into the parts the herald added up (docs/rules.md), recomputed from
// the record alone, and figures kept within what their texts can show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cvdf/records.h"

namespace cv {

struct MatchContext;

struct ResultOutcome {
    int winner = -1;       // 0 or 1; -1 for a drawn match
    int decidingPass = 4;  // 1-4: the last pass ridden
};

// The playback's decision when it made one; a result entered some other way is decided
// from the record by the playback's own rule (the winner is never read unset).
ResultOutcome OutcomeOf(const MatchContext& m);

// One player's points as the statistics table splits them: the match points, the win
// bonus and the level bonus (the last two for the winner only) sum to his Points.
struct PointsSplit {
    int32_t match = 0, win = 0, level = 0;
};
std::array<PointsSplit, 2> SplitResultPoints(const ResultRecord& r, const ResultOutcome& o);

// v kept within what `chars` characters show as a decimal number (a minus sign takes one).
int64_t ClampToWidth(int64_t v, int chars);
// The decimal text of v kept within `chars` characters.
std::string FigureText(int64_t v, int chars);

}  // namespace cv
