/*
 * Works out what the screens after a match show from a stored result. OutcomeOf settles the winner
 * and the deciding pass, SplitResultPoints uses that outcome to take the recorded points apart,
 * and the two width functions keep a figure within its text. The record itself is only read.
 */
#include "game/match/result_points.h"

#include <algorithm>

#include "game/match/decision.h"
#include "game/match/match_context.h"

namespace cv {
namespace {

constexpr int32_t kWinOnStamina = 200;
constexpr int32_t kWinByUnhorsing = 400;
constexpr int32_t kWinByImpaling = 600;
constexpr int32_t kCleanFirstPass = 250;
constexpr int32_t kPerLevel = 50;
constexpr int kImpaledAbove = 150;

}  // namespace

ResultOutcome OutcomeOf(const MatchContext& m) {
    ResultOutcome o;
    if (!m.Result) return o;
    const MatchDecision d = DecideMatch(*m.Result);
    o.decidingPass = std::clamp(d.pass, 1, kPassCount);
    o.winner = m.WinnerIndex == 0 || m.WinnerIndex == 1 ? m.WinnerIndex : d.WinnerIndex();
    return o;
}

std::array<PointsSplit, 2> SplitResultPoints(const ResultRecord& r, const ResultOutcome& o) {
    std::array<PointsSplit, 2> s{};
    const int w = o.winner;
    if (w == 0 || w == 1) {
        const int l = 1 - w;
        const int p = std::clamp(o.decidingPass, 1, kPassCount);
        const PassEntry& won = r.Pass(p, w);
        const PassEntry& lost = r.Pass(p, l);
        if (won.StaminaAfter > 0 && lost.StaminaAfter > 0)
            s[w].win = kWinOnStamina;
        else
            s[w].win = lost.Impact > kImpaledAbove ? kWinByImpaling : kWinByUnhorsing;
        // The winner took no impact in pass 1 and has kept the same stamina since.
        if (won.StaminaAfter == r.Pass(1, w).StaminaAfter && r.Pass(1, w).Impact == 0)
            s[w].win += kCleanFirstPass;
        // Beating a knight two levels higher adds 100; beating one two levels lower takes 100 off.
        s[w].level = (int32_t{r.Knights[l].Level} - int32_t{r.Knights[w].Level}) * kPerLevel;
    }
    // The match part is what remains, so the three parts sum to Points whatever the bonuses.
    for (int i = 0; i < 2; ++i) s[i].match = int32_t{r.Points[i]} - s[i].win - s[i].level;
    return s;
}

int64_t ClampToWidth(int64_t v, int chars) {
    chars = std::clamp(chars, 1, 18);
    int64_t top = 1;
    for (int i = 0; i < chars; ++i) top *= 10;
    // For chars 4, top is 10000 and the range is -999 to 9999.
    return std::clamp<int64_t>(v, -(top / 10 - 1), top - 1);
}

std::string FigureText(int64_t v, int chars) {
    return std::to_string(ClampToWidth(v, chars));
}

}  // namespace cv
