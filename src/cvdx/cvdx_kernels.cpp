// The row kernels, compiled once for each instruction set Highway targets and dispatched
// to the best the machine has. Rows too short for a whole vector end one pixel at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "cvdx/cvdx_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
// Then once more for each target:
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cvdx/cvdx_kernels.h"
#include "cvdx/cvdx_kernels_pixel.h"

HWY_BEFORE_NAMESPACE();
namespace cv::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Pixels are taken as lanes of several widths, which the one-lane fallback target cannot
// do: there every row goes one pixel at a time.
#define CV_VECTORS (HWY_TARGET != HWY_SCALAR)

using D8 = hn::ScalableTag<uint8_t>;
using D16 = hn::Repartition<uint16_t, D8>;
using D32 = hn::Repartition<uint32_t, D8>;

void KeyedRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D32 d32;
    const int lanes = static_cast<int>(hn::Lanes(d32));
    const auto colour = hn::Set(d32, 0xFFFFFFu);
    const auto keys = hn::Set(d32, key);
    for (; x + lanes <= n; x += lanes) {
        auto sp = hn::BitCast(d32, hn::LoadU(d8, s + x * 4));
        auto dp = hn::BitCast(d32, hn::LoadU(d8, d + x * 4));
        auto keep = hn::Eq(hn::And(sp, colour), keys);
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(keep, dp, sp)), d8, d + x * 4);
    }
#endif
    for (; x < n; ++x) {
        uint32_t p = pixel::Load32(s + x * 4);
        if ((p & 0xFFFFFF) != key) pixel::Store32(d + x * 4, p);
    }
}

// A run shorter than a vector: two overlapping halves of a fixed size, which compile to
// plain moves.
template <size_t kHalf>
HWY_INLINE void CopyHalves(const uint8_t* s, uint8_t* d, size_t bytes) {
    uint8_t first[kHalf], last[kHalf];
    std::memcpy(first, s, kHalf);
    std::memcpy(last, s + bytes - kHalf, kHalf);
    std::memcpy(d, first, kHalf);
    std::memcpy(d + bytes - kHalf, last, kHalf);
}

// One run of bytes. The first and last vectors may overlap the others (writing the same
// values twice); those between are stored at aligned addresses, so no store splits a cache
// line.
HWY_INLINE void CopyBytes(const uint8_t* s, uint8_t* d, size_t bytes) {
    const D8 d8;
    const size_t v = hn::Lanes(d8);
    if (bytes >= v) {
        auto first = hn::LoadU(d8, s);
        auto last = hn::LoadU(d8, s + bytes - v);
        size_t i = v - (reinterpret_cast<uintptr_t>(d) & (v - 1));
        for (; i + v <= bytes; i += v) hn::Store(hn::LoadU(d8, s + i), d8, d + i);
        hn::StoreU(first, d8, d);
        hn::StoreU(last, d8, d + bytes - v);
    } else if (bytes >= 16) {
        CopyHalves<16>(s, d, bytes);
    } else if (bytes >= 8) {
        CopyHalves<8>(s, d, bytes);
    } else if (bytes >= 4) {
        CopyHalves<4>(s, d, bytes);
    } else {
        std::memcpy(d, s, bytes);
    }
}

void CopySpans(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int h, int bpp,
               int left, int right, const uint32_t* rowStart, const uint32_t* runs) {
    for (int r = 0; r < h; ++r) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(r) * srcPitch;
        uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstPitch;
        const uint32_t* end = runs + rowStart[r + 1];
        for (const uint32_t* run = runs + rowStart[r]; run < end; run += 2) {
            const int first = static_cast<int>(run[0]);
            if (first >= right) break;  // runs go left to right
            const int a = std::max(first, left);
            const int b = std::min(first + static_cast<int>(run[1]), right);
            if (a < b)
                CopyBytes(s + static_cast<size_t>(a - left) * bpp,
                          d + static_cast<size_t>(a - left) * bpp,
                          static_cast<size_t>(b - a) * bpp);
        }
    }
}

void KeyedRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key, uint32_t mask) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D16 d16;
    const int lanes = static_cast<int>(hn::Lanes(d16));
    const auto masks = hn::Set(d16, static_cast<uint16_t>(mask));
    const auto keys = hn::Set(d16, static_cast<uint16_t>(key));
    for (; x + lanes <= n; x += lanes) {
        auto sp = hn::BitCast(d16, hn::LoadU(d8, s + x * 2));
        auto dp = hn::BitCast(d16, hn::LoadU(d8, d + x * 2));
        auto keep = hn::Eq(hn::And(sp, masks), keys);
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(keep, dp, sp)), d8, d + x * 2);
    }
#endif
    for (; x < n; ++x) {
        uint16_t p = pixel::Load16(s + x * 2);
        if ((p & mask) != key) pixel::Store16(d + x * 2, p);
    }
}

void AdditiveRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D32 d32;
    const int lanes = static_cast<int>(hn::Lanes(d32));
    const auto colour = hn::Set(d32, 0xFFFFFFu);
    const auto keys = hn::Set(d32, key);
    const auto zero = hn::Zero(d32);
    for (; x + lanes <= n; x += lanes) {
        auto s8 = hn::LoadU(d8, s + x * 4);
        auto d8v = hn::LoadU(d8, d + x * 4);
        auto c = hn::And(hn::BitCast(d32, s8), colour);
        auto skip = hn::Or(hn::Eq(c, zero), hn::Eq(c, keys));
        auto sum = hn::BitCast(d32, hn::SaturatedAdd(s8, d8v));
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(skip, hn::BitCast(d32, d8v), sum)), d8,
                   d + x * 4);
    }
#endif
    for (; x < n; ++x)
        pixel::Store32(d + x * 4,
                       pixel::Additive32(pixel::Load32(s + x * 4), pixel::Load32(d + x * 4), key));
}

// Each 32-bit pixel as two 16-bit lanes, blue and green, red and the top byte: the low
// byte of every lane and the high byte blend in separate multiplies of 16 bits.
void AlphaRow32(const uint8_t* s, uint8_t* d, int n, uint32_t key, int opacity) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D16 d16;
    const D32 d32;
    const int lanes = static_cast<int>(hn::Lanes(d32));
    const auto a = hn::Set(d16, static_cast<uint16_t>(opacity));
    const auto ia = hn::Set(d16, static_cast<uint16_t>(256 - opacity));
    const auto low = hn::Set(d16, uint16_t{0x00FF});
    const auto high = hn::Set(d16, uint16_t{0xFF00});
    const auto colour = hn::Set(d32, 0xFFFFFFu);
    const auto keys = hn::Set(d32, key);
    for (; x + lanes <= n; x += lanes) {
        auto s8 = hn::LoadU(d8, s + x * 4);
        auto d8v = hn::LoadU(d8, d + x * 4);
        auto sw = hn::BitCast(d16, s8);
        auto dw = hn::BitCast(d16, d8v);
        auto lo =
            hn::ShiftRight<8>(hn::Add(hn::Mul(hn::And(sw, low), a), hn::Mul(hn::And(dw, low), ia)));
        auto hi = hn::And(
            hn::Add(hn::Mul(hn::ShiftRight<8>(sw), a), hn::Mul(hn::ShiftRight<8>(dw), ia)), high);
        auto out = hn::And(hn::BitCast(d32, hn::Or(lo, hi)), colour);
        auto dp = hn::BitCast(d32, d8v);
        auto keep = hn::Eq(hn::And(hn::BitCast(d32, s8), colour), keys);
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(keep, dp, out)), d8, d + x * 4);
    }
#endif
    for (; x < n; ++x)
        pixel::Store32(d + x * 4, pixel::Alpha32(pixel::Load32(s + x * 4), pixel::Load32(d + x * 4),
                                                 key, static_cast<uint32_t>(opacity)));
}

template <Fields16 F>
void Additive16Fields(const uint8_t* s, uint8_t* d, int n, uint32_t key) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D16 d16;
    const int lanes = static_cast<int>(hn::Lanes(d16));
    constexpr int kTop = pixel::TopShift(F);
    const auto five = hn::Set(d16, uint16_t{31});
    const auto middle = hn::Set(d16, static_cast<uint16_t>(pixel::MiddleMask(F)));
    const auto keys = hn::Set(d16, static_cast<uint16_t>(key));
    const auto zero = hn::Zero(d16);
    for (; x + lanes <= n; x += lanes) {
        auto sp = hn::BitCast(d16, hn::LoadU(d8, s + x * 2));
        auto dp = hn::BitCast(d16, hn::LoadU(d8, d + x * 2));
        auto top = hn::Min(hn::Add(hn::And(hn::ShiftRight<kTop>(sp), five),
                                   hn::And(hn::ShiftRight<kTop>(dp), five)),
                           five);
        auto mid = hn::Min(
            hn::Add(hn::And(hn::ShiftRight<5>(sp), middle), hn::And(hn::ShiftRight<5>(dp), middle)),
            middle);
        auto bottom = hn::Min(hn::Add(hn::And(sp, five), hn::And(dp, five)), five);
        auto out = hn::Or(hn::Or(hn::ShiftLeft<kTop>(top), hn::ShiftLeft<5>(mid)), bottom);
        auto skip = hn::Or(hn::Eq(sp, zero), hn::Eq(sp, keys));
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(skip, dp, out)), d8, d + x * 2);
    }
#endif
    for (; x < n; ++x)
        pixel::Store16(d + x * 2, pixel::Additive16<F>(pixel::Load16(s + x * 2),
                                                       pixel::Load16(d + x * 2), key));
}

void AdditiveRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key, Fields16 fields) {
    if (fields == Fields16::k565)
        Additive16Fields<Fields16::k565>(s, d, n, key);
    else
        Additive16Fields<Fields16::k555>(s, d, n, key);
}

template <Fields16 F>
void Alpha16Fields(const uint8_t* s, uint8_t* d, int n, uint32_t key, int opacity) {
    int x = 0;
#if CV_VECTORS
    const D8 d8;
    const D16 d16;
    const int lanes = static_cast<int>(hn::Lanes(d16));
    constexpr int kTop = pixel::TopShift(F);
    const auto a = hn::Set(d16, static_cast<uint16_t>(opacity));
    const auto ia = hn::Set(d16, static_cast<uint16_t>(256 - opacity));
    const auto five = hn::Set(d16, uint16_t{31});
    const auto middle = hn::Set(d16, static_cast<uint16_t>(pixel::MiddleMask(F)));
    const auto keys = hn::Set(d16, static_cast<uint16_t>(key));
    auto blend = [&](auto sc, auto dc) {
        return hn::ShiftRight<8>(hn::Add(hn::Mul(sc, a), hn::Mul(dc, ia)));
    };
    for (; x + lanes <= n; x += lanes) {
        auto sp = hn::BitCast(d16, hn::LoadU(d8, s + x * 2));
        auto dp = hn::BitCast(d16, hn::LoadU(d8, d + x * 2));
        auto top =
            blend(hn::And(hn::ShiftRight<kTop>(sp), five), hn::And(hn::ShiftRight<kTop>(dp), five));
        auto mid =
            blend(hn::And(hn::ShiftRight<5>(sp), middle), hn::And(hn::ShiftRight<5>(dp), middle));
        auto bottom = blend(hn::And(sp, five), hn::And(dp, five));
        auto out = hn::Or(hn::Or(hn::ShiftLeft<kTop>(top), hn::ShiftLeft<5>(mid)), bottom);
        hn::StoreU(hn::BitCast(d8, hn::IfThenElse(hn::Eq(sp, keys), dp, out)), d8, d + x * 2);
    }
#endif
    for (; x < n; ++x)
        pixel::Store16(d + x * 2,
                       pixel::Alpha16<F>(pixel::Load16(s + x * 2), pixel::Load16(d + x * 2), key,
                                         static_cast<uint32_t>(opacity)));
}

void AlphaRow16(const uint8_t* s, uint8_t* d, int n, uint32_t key, int opacity, Fields16 fields) {
    if (fields == Fields16::k565)
        Alpha16Fields<Fields16::k565>(s, d, n, key, opacity);
    else
        Alpha16Fields<Fields16::k555>(s, d, n, key, opacity);
}

const char* InstructionSet() {
    return hwy::TargetName(HWY_TARGET);
}

}  // namespace cv::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cv::kernels {

HWY_EXPORT(KeyedRow32);
HWY_EXPORT(KeyedRow16);
HWY_EXPORT(CopySpans);
HWY_EXPORT(AdditiveRow32);
HWY_EXPORT(AdditiveRow16);
HWY_EXPORT(AlphaRow32);
HWY_EXPORT(AlphaRow16);
HWY_EXPORT(InstructionSet);

void KeyedRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key) {
    HWY_DYNAMIC_DISPATCH(KeyedRow32)(src, dst, n, key);
}
void KeyedRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, uint32_t mask) {
    HWY_DYNAMIC_DISPATCH(KeyedRow16)(src, dst, n, key, mask);
}
void CopySpans(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int h, int bpp,
               int left, int right, const uint32_t* rowStart, const uint32_t* runs) {
    HWY_DYNAMIC_DISPATCH(CopySpans)
    (src, srcPitch, dst, dstPitch, h, bpp, left, right, rowStart, runs);
}
void AdditiveRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key) {
    HWY_DYNAMIC_DISPATCH(AdditiveRow32)(src, dst, n, key);
}
void AdditiveRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, Fields16 fields) {
    HWY_DYNAMIC_DISPATCH(AdditiveRow16)(src, dst, n, key, fields);
}
void AlphaRow32(const uint8_t* src, uint8_t* dst, int n, uint32_t key, int opacity) {
    HWY_DYNAMIC_DISPATCH(AlphaRow32)(src, dst, n, key, opacity);
}
void AlphaRow16(const uint8_t* src, uint8_t* dst, int n, uint32_t key, int opacity,
                Fields16 fields) {
    HWY_DYNAMIC_DISPATCH(AlphaRow16)(src, dst, n, key, opacity, fields);
}

const char* InstructionSet() {
    return HWY_DYNAMIC_DISPATCH(InstructionSet)();
}

}  // namespace cv::kernels
#endif
