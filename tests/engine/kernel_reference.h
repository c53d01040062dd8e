// The per-pixel kernels as they were written one pixel (and one channel) at a time: the
// reference every faster kernel must match bit for bit. One row of n pixels each.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace cv::reference {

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

// The source pixel wherever its colour bits differ from the key.
inline void KeyedRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key) {
    for (int x = 0; x < n; ++x) {
        uint32_t p = Load32(s + x * 4);
        if ((p & 0xFFFFFF) != key) Store32(d + x * 4, p);
    }
}

inline void KeyedRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key, uint32_t mask) {
    for (int x = 0; x < n; ++x) {
        uint16_t p = Load16(s + x * 2);
        if ((p & mask) != key) Store16(d + x * 2, p);
    }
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

inline void AdditiveRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key) {
    for (int x = 0; x < n; ++x, s += 4, d += 4) {
        uint32_t sp = Load32(s);
        uint32_t masked = sp & 0xFFFFFF;
        if (masked == 0 || masked == key) continue;
        Store32(d, AddSaturate8x4(sp, Load32(d)));
    }
}

inline void AdditiveRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key,
                          const uint32_t (&masks)[3]) {
    for (int x = 0; x < n; ++x, s += 2, d += 2) {
        uint32_t sp = Load16(s);
        if (sp == 0 || sp == key) continue;
        uint32_t dp = Load16(d);
        uint32_t out = 0;
        for (uint32_t m : masks) {
            uint32_t sum = (sp & m) + (dp & m);
            out |= sum < m ? sum : m;
        }
        Store16(d, static_cast<uint16_t>(out));
    }
}

// opacity 0..255.
inline void AlphaRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key, int opacity) {
    for (int x = 0; x < n; ++x, s += 4, d += 4) {
        if ((s[0] | s[1] << 8 | s[2] << 16) == static_cast<int>(key)) continue;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(d[c] + (((s[c] - d[c]) * opacity) >> 8));
        d[3] = 0;
    }
}

inline uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t mask, int shift, int opacity) {
    int sc = static_cast<int>((s & mask) >> shift);
    int dc = static_cast<int>((d & mask) >> shift);
    int v = dc + (((sc - dc) * opacity) >> 8);
    return (static_cast<uint32_t>(v) << shift) & mask;
}

inline void AlphaRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key, int opacity,
                       const uint32_t (&masks)[3]) {
    const int shifts[3] = {std::countr_zero(masks[0]), std::countr_zero(masks[1]),
                           std::countr_zero(masks[2])};
    for (int x = 0; x < n; ++x, s += 2, d += 2) {
        uint32_t sp = Load16(s);
        if (sp == key) continue;
        uint32_t dp = Load16(d);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) out |= BlendChannel(sp, dp, masks[c], shifts[c], opacity);
        Store16(d, static_cast<uint16_t>(out));
    }
}

}  // namespace cv::reference
