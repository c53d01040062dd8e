// One pixel of each kernel in cvdx_kernels.h, written so that no channel can carry into
// its neighbour: the ends of rows too short for a vector, and the rule the vectors follow.
#pragma once

#include <cstdint>
#include <cstring>

#include "cvdx/cvdx_kernels.h"

namespace cv::kernels::pixel {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Packed unsigned saturating add of the four bytes.
inline uint32_t AddSaturate8x4(uint32_t a, uint32_t b) {
    const uint32_t high = 0x80808080;
    uint32_t differ = (a ^ b) & high;
    uint32_t both = a & b & high;
    uint32_t sum = (a & ~high) + (b & ~high);
    uint32_t overflow = both | (differ & sum);
    uint32_t fill = (overflow << 1) - (overflow >> 7);
    return (sum ^ differ) | fill;
}

inline uint32_t Additive32(uint32_t s, uint32_t d, uint32_t key) {
    uint32_t colour = s & 0xFFFFFF;
    return colour == 0 || colour == key ? d : AddSaturate8x4(s, d);
}

// d + floor((s - d) * a / 256) == floor((s * a + d * (256 - a)) / 256): no negative
// terms, and each channel's sum stays below 65536, so red and blue share one multiply.
inline uint32_t Alpha32(uint32_t s, uint32_t d, uint32_t key, uint32_t a) {
    const uint32_t ia = 256 - a;
    uint32_t rb = (((s & 0xFF00FF) * a + (d & 0xFF00FF) * ia) >> 8) & 0xFF00FF;
    uint32_t g = (((s & 0xFF00) * a + (d & 0xFF00) * ia) >> 8) & 0xFF00;
    return (s & 0xFFFFFF) == key ? d : (rb | g);
}

// The channels of a 16-bit layout, from the top: shift and width mask.
constexpr int TopShift(Fields16 f) {
    return f == Fields16::k565 ? 11 : 10;
}
constexpr uint32_t MiddleMask(Fields16 f) {
    return f == Fields16::k565 ? 63 : 31;
}

template <Fields16 F>
inline uint16_t Additive16(uint32_t s, uint32_t d, uint32_t key) {
    if (s == 0 || s == key) return static_cast<uint16_t>(d);
    auto add = [&](int shift, uint32_t m) {
        uint32_t sum = (s >> shift & m) + (d >> shift & m);
        return (sum < m ? sum : m) << shift;
    };
    return static_cast<uint16_t>(add(TopShift(F), 31) | add(5, MiddleMask(F)) | add(0, 31));
}

template <Fields16 F>
inline uint16_t Alpha16(uint32_t s, uint32_t d, uint32_t key, uint32_t a) {
    if (s == key) return static_cast<uint16_t>(d);
    const uint32_t ia = 256 - a;
    auto blend = [&](int shift, uint32_t m) {
        return ((s >> shift & m) * a + (d >> shift & m) * ia) >> 8 << shift;
    };
    return static_cast<uint16_t>(blend(TopShift(F), 31) | blend(5, MiddleMask(F)) | blend(0, 31));
}

}  // namespace cv::kernels::pixel
