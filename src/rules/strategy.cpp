/*
 * Draws whole turn records from a counter-based generator, so the same seed and inputs give the
 * same record. The styled draw picks a uniform cell for each pass and swaps in a favourite when a
 * percentage roll succeeds; the other uses chance alone. Both hold one stance through the match.
 */
#include "rules/strategy.h"

#include <algorithm>

#include "rules/joust.h"

namespace cv::rules {
namespace {

constexpr uint64_t kAimStream = 0x41494D, kShieldStream = 0x534849, kPickStream = 0x5049434B;

uint8_t Biased(const CounterRandom& r, uint64_t stream, int pass, const std::vector<uint8_t>& fav,
               int bias, uint8_t uniform) {
    // Rolls run from 0 to 99, so a bias of 0 never takes a favourite and 100 takes one every time.
    // The empty test also protects the index below.
    if (fav.empty() || static_cast<int>(r.Below(stream, static_cast<uint64_t>(pass), 100)) >=
                           std::clamp(bias, 0, 100))
        return uniform;
    return fav[r.Below(kPickStream + stream, static_cast<uint64_t>(pass),
                       static_cast<uint32_t>(fav.size()))];
}

}  // namespace

TurnRecord StyledTurn(const Style& style, const CounterRandom& r) {
    TurnRecord t;
    const uint8_t stance = static_cast<uint8_t>(std::clamp(style.stance, 0, kStances - 1));
    for (int p = 0; p < kPasses; ++p) {
        // The offset keeps this fallback off the bias roll's stream; a failed roll means a high
        // value, so sharing it would push the fallback towards high cells.
        const uint8_t anyAim = static_cast<uint8_t>(r.Below(kAimStream + 16, p, kGridCells));
        const uint8_t anyShield = kShieldCells[r.Below(kShieldStream + 16, p, 9)];
        t.LanceAim[p] = Biased(r, kAimStream, p, style.favouriteAims, style.aimBias, anyAim);
        t.ShieldCell[p] =
            Biased(r, kShieldStream, p, style.shieldHabit, style.shieldBias, anyShield);
        t.Stance[p] = stance;
    }
    return t;
}

TurnRecord UniformTurn(const CounterRandom& r, uint64_t stream) {
    TurnRecord t;
    // Aims use base + 1 to base + 4 and shields start at base + 5; a fifth pass would make the two
    // share a stream.
    const uint64_t base = stream * 16;
    const uint8_t stance = static_cast<uint8_t>(r.Below(base, 1, kStances));
    for (int p = 0; p < kPasses; ++p) {
        t.LanceAim[p] = static_cast<uint8_t>(r.Below(base + 1 + p, 0, kGridCells));
        t.ShieldCell[p] = kShieldCells[r.Below(base + 5 + p, 0, 9)];
        t.Stance[p] = stance;
    }
    return t;
}

}  // namespace cv::rules
