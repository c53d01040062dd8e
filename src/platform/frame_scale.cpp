#include "platform/frame_scale.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cv::platform {
namespace {

// One source row widened into one destination row; the factor is a constant so the
// compiler unrolls and vectorises the inner loop.
template <typename Pixel, int kScale>
void WidenRow(const uint8_t* src, uint8_t* dst, int count) {
    for (int x = 0; x < count; ++x) {
        Pixel v;
        std::memcpy(&v, src + static_cast<size_t>(x) * sizeof(Pixel), sizeof(Pixel));
        for (int k = 0; k < kScale; ++k)
            std::memcpy(dst + (static_cast<size_t>(x) * kScale + k) * sizeof(Pixel), &v,
                        sizeof(Pixel));
    }
}

template <typename Pixel>
void WidenRowAny(const uint8_t* src, uint8_t* dst, int count, int scale) {
    for (int x = 0; x < count; ++x) {
        Pixel v;
        std::memcpy(&v, src + static_cast<size_t>(x) * sizeof(Pixel), sizeof(Pixel));
        for (int k = 0; k < scale; ++k)
            std::memcpy(dst + (static_cast<size_t>(x) * scale + k) * sizeof(Pixel), &v,
                        sizeof(Pixel));
    }
}

#if defined(__SSE2__)
// Four 32-bit pixels at a time, each written twice.
void WidenRow32By2(const uint8_t* src, uint8_t* dst, int count) {
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 8), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 8 + 16), _mm_unpackhi_epi32(v, v));
    }
    WidenRow<uint32_t, 2>(src + x * 4, dst + x * 8, count - x);
}

// Four 32-bit pixels at a time, each written three times: aaab bbcc cddd.
void WidenRow32By3(const uint8_t* src, uint8_t* dst, int count) {
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
        auto* d = reinterpret_cast<__m128i*>(dst + x * 12);
        _mm_storeu_si128(d, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
        _mm_storeu_si128(d + 1, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
        _mm_storeu_si128(d + 2, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    }
    WidenRow<uint32_t, 3>(src + x * 4, dst + x * 12, count - x);
}

// Eight 16-bit pixels at a time, each written twice.
void WidenRow16By2(const uint8_t* src, uint8_t* dst, int count) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), _mm_unpacklo_epi16(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4 + 16), _mm_unpackhi_epi16(v, v));
    }
    WidenRow<uint16_t, 2>(src + x * 2, dst + x * 4, count - x);
}
#endif

template <typename Pixel>
void Widen(const uint8_t* src, uint8_t* dst, int count, int scale) {
#if defined(__SSE2__)
    if (sizeof(Pixel) == 4 && scale == 2) return WidenRow32By2(src, dst, count);
    if (sizeof(Pixel) == 4 && scale == 3) return WidenRow32By3(src, dst, count);
    if (sizeof(Pixel) == 2 && scale == 2) return WidenRow16By2(src, dst, count);
#endif
    switch (scale) {
        case 1:
            std::memcpy(dst, src, static_cast<size_t>(count) * sizeof(Pixel));
            break;
        case 2:
            WidenRow<Pixel, 2>(src, dst, count);
            break;
        case 3:
            WidenRow<Pixel, 3>(src, dst, count);
            break;
        default:
            WidenRowAny<Pixel>(src, dst, count, scale);
            break;
    }
}

}  // namespace

void ScalePart(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int bpp,
               const FrameRect& r, int scale) {
    const int count = r.right - r.left;
    if (count <= 0 || r.bottom <= r.top || scale < 1 || (bpp != 2 && bpp != 4)) return;
    const size_t rowBytes = static_cast<size_t>(count) * scale * bpp;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* s =
            src + static_cast<size_t>(y) * srcPitch + static_cast<size_t>(r.left) * bpp;
        uint8_t* d = dst + static_cast<size_t>(y) * scale * dstPitch +
                     static_cast<size_t>(r.left) * scale * bpp;
        if (bpp == 4)
            Widen<uint32_t>(s, d, count, scale);
        else
            Widen<uint16_t>(s, d, count, scale);
        // The other rows of the block are the same row again.
        for (int k = 1; k < scale; ++k)
            std::memcpy(d + static_cast<size_t>(k) * dstPitch, d, rowBytes);
    }
}

}  // namespace cv::platform
