#include "cvdx/cvdx_random.h"

namespace cv {
namespace {

// PCG32 (XSH RR): a 64-bit LCG whose output is a permuted, rotated 32-bit word.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint64_t g_state = 0;
bool g_seeded = false;

uint32_t Step() {
    uint64_t old = g_state;
    g_state = old * kMultiplier + kIncrement;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace

void CVDX_SeedRandom(uint64_t seed) {
    g_state = 0;
    Step();
    g_state += seed;
    Step();
    g_seeded = true;
}

uint32_t CVDX_Random() {
    if (!g_seeded) CVDX_SeedRandom(kFixedRandomSeed);
    return Step() >> 1;
}

int CVDX_RandomBelow(int n) {
    if (n <= 1) return 0;
    return static_cast<int>(CVDX_Random() % static_cast<uint32_t>(n));
}

}  // namespace cv
