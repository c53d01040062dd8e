#include "platform/frame_scale.h"

#include <cstring>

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

template <typename Pixel>
void Widen(const uint8_t* src, uint8_t* dst, int count, int scale) {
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
