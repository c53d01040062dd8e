// The joust's only source of chance: a counter-based generator. Each draw is a
// SplitMix64 finalisation of (seed, stream, counter), so a value depends only on those
// three numbers, never on the order of other draws, the machine or the compiler.
#pragma once

#include <cstdint>

namespace cv::rules {

// The 64-bit mix of SplitMix64 (its finaliser with the golden-ratio increment).
uint64_t Mix64(uint64_t x);

class CounterRandom {
public:
    explicit CounterRandom(uint64_t seed) : seed_(seed) {}
    // The raw 64-bit value for a stream (what the draw is for) and counter.
    uint64_t At(uint64_t stream, uint64_t counter) const;
    // A whole number in [0, n) for n >= 1, without modulo bias worth speaking of (the
    // top 32 bits times n, shifted).
    uint32_t Below(uint64_t stream, uint64_t counter, uint32_t n) const;

private:
    uint64_t seed_;
};

}  // namespace cv::rules
