// Whole-number scaling of parts of a picture, for windows that show the game enlarged.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace cv::platform {

// Copies part r of src (bpp 2 or 4 bytes a pixel) into dst, of the same pixel format,
// each pixel becoming a scale x scale block at (r.left * scale, r.top * scale). The
// caller keeps r inside src and its scaled image inside dst.
void ScalePart(const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int bpp,
               const FrameRect& r, int scale);

}  // namespace cv::platform
