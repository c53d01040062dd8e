#include "game/match/decision.h"

namespace cv {

int DecidePass(int pass, bool down0, bool down1, int staminaAfter0, int staminaAfter1) {
    if (down0 && down1) return kWinnerDrawn;
    if (down0) return kWinnerKnight1;
    if (down1) return kWinnerKnight0;
    if (pass < kPassCount) return kWinnerNone;
    if (staminaAfter0 > staminaAfter1) return kWinnerKnight0;
    if (staminaAfter1 > staminaAfter0) return kWinnerKnight1;
    return kWinnerDrawn;
}

MatchDecision DecideMatch(const ResultRecord& result) {
    for (int pass = 1; pass <= kPassCount; ++pass) {
        const PassEntry& p0 = result.Pass(pass, 0);
        const PassEntry& p1 = result.Pass(pass, 1);
        const int winner =
            DecidePass(pass, IsUnhorsingImpact(p0.Impact), IsUnhorsingImpact(p1.Impact),
                       p0.StaminaAfter, p1.StaminaAfter);
        if (winner != kWinnerNone) return {winner, pass};
    }
    return {};  // not reached: the fourth pass always decides
}

}  // namespace cv
