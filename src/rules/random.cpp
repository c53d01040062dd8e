#include "rules/random.h"

namespace cv::rules {

uint64_t Mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t CounterRandom::At(uint64_t stream, uint64_t counter) const {
    // Three rounds, one per input, so that neighbouring seeds, streams and counters give
    // unrelated values.
    return Mix64(Mix64(Mix64(seed_) ^ stream) ^ counter);
}

uint32_t CounterRandom::Below(uint64_t stream, uint64_t counter, uint32_t n) const {
    if (n <= 1) return 0;
    const uint64_t top = At(stream, counter) >> 32;
    return static_cast<uint32_t>((top * n) >> 32);
}

}  // namespace cv::rules
