// The engine's one random number generator, so that a run can be replayed: start-up
// seeds it from the clock on the desktop and with a fixed value in headless runs.
#pragma once

#include <cstdint>

namespace cv {

// The seed headless runs (and a generator nobody has seeded) start from.
constexpr uint64_t kFixedRandomSeed = 0x5EED;

void CVDX_SeedRandom(uint64_t seed);
// 0 to 0x7FFFFFFF.
uint32_t CVDX_Random();
// 0 to n - 1; 0 when n is 1 or less.
int CVDX_RandomBelow(int n);

}  // namespace cv
