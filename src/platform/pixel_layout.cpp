#include "platform/pixel_layout.h"

#include <bit>

namespace cv::platform {

LayoutMasks MasksOf(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::RGB32: return {32, 0xFF0000, 0x00FF00, 0x0000FF};
        case PixelLayout::BGR32: return {32, 0x0000FF, 0x00FF00, 0xFF0000};
        case PixelLayout::RGB565: return {16, 0xF800, 0x07E0, 0x001F};
        case PixelLayout::BGR565: return {16, 0x001F, 0x07E0, 0xF800};
        case PixelLayout::RGB555: return {16, 0x7C00, 0x03E0, 0x001F};
        case PixelLayout::BGR555: return {16, 0x001F, 0x03E0, 0x7C00};
    }
    return {32, 0xFF0000, 0x00FF00, 0x0000FF};
}

static uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    uint32_t maxv = (1u << bits) - 1;
    return static_cast<uint8_t>(v * 255 / maxv);
}

void PixelToRgb(LayoutMasks masks, uint32_t pixel, uint8_t rgb[3]) {
    rgb[0] = Channel(pixel, masks.red);
    rgb[1] = Channel(pixel, masks.green);
    rgb[2] = Channel(pixel, masks.blue);
}

}  // namespace cv::platform
