// Conversions of computed floating-point values into integers: every value is clamped
// into the target's range first, so a NaN or an infinity never reaches a conversion.
#pragma once

#include <cmath>

namespace cv {

// v cut toward zero and kept within [lo, hi]; a NaN gives lo.
inline int ClampedInt(double v, int lo, int hi) {
    if (std::isnan(v)) return lo;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace cv
