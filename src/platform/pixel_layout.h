// Masks of the six back-buffer layouts, shared by both backends.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace cv::platform {

struct LayoutMasks {
    int bits;
    uint32_t red, green, blue;
};

LayoutMasks MasksOf(PixelLayout layout);
// One pixel of the layout to 8-bit R, G, B (each channel widened to its full range).
void PixelToRgb(LayoutMasks masks, uint32_t pixel, uint8_t rgb[3]);

}  // namespace cv::platform
