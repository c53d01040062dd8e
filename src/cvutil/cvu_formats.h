// The BMP loader: Windows bitmaps of 4, 8 and 24 bits to RGB images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cv {

// Largest width or height accepted.
constexpr int kBmpMaxSide = 32767;

// Decodes a bottom-up, uncompressed BMP held in memory into an RGB image (rows top to
// bottom, 3 bytes a pixel: red, green, blue). Every header value is checked against
// the bytes present before anything is read; refusals are logged and give none. A
// supported header with a bit count other than 4, 8 or 24 logs its bit count and gives
// a black image of its size.
std::optional<std::vector<uint8_t>> LoadBmp(std::span<const uint8_t> file, int& width, int& height);

}  // namespace cv
