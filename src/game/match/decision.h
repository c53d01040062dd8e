// How a match result is decided from the scheduler's record: the first pass in which a
// knight is down ends the match (both down: drawn), else the higher stamina after the
// fourth pass wins, and equal stamina is a draw. The playback shows it, the rules
// library computes it; both agree through this one rule.
#pragma once

#include "cvdf/records.h"

namespace cv {

constexpr int kPassCount = 4;
// A blow of this much or more throws the knight from the saddle (or impales him).
constexpr int kUnhorsingImpact = 100;

// The outcome of a match or of one pass: who won, or drawn, or (for a pass) not yet.
enum MatchWinner : int {
    kWinnerKnight0 = 0,
    kWinnerKnight1 = 1,
    kWinnerDrawn = 2,
    kWinnerNone = -1
};

struct MatchDecision {
    int winner = kWinnerDrawn;  // kWinnerKnight0, kWinnerKnight1 or kWinnerDrawn
    int pass = kPassCount;      // 1-4: the pass that decided it
    // The value for MatchContext.WinnerIndex: the winner, or -1 for a draw.
    int WinnerIndex() const { return winner == kWinnerDrawn ? -1 : winner; }
};

// A negative impact (never sent by the scheduler) counts as a blow that does not unhorse.
inline bool IsUnhorsingImpact(int impact) {
    return impact >= kUnhorsingImpact;
}

// After the impact of pass 1-4, with who is down: the winner, a draw, or kWinnerNone
// while the match goes on (nobody down before the fourth pass). staminaAfter: each
// knight's StaminaAfter of this pass, read only after the fourth.
int DecidePass(int pass, bool down0, bool down1, int staminaAfter0, int staminaAfter1);

// The whole match from the record.
MatchDecision DecideMatch(const ResultRecord& result);

}  // namespace cv
