// The BMP loader: Windows bitmaps of 4, 8 and 24 bits to RGB images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cv {

// Largest width or height accepted.
constexpr int kBmpMaxSide = 32767;

// Decodes a bottom-up, uncompressed BMP of 4, 8 or 24 bits held in memory into an RGB
// image (rows top to bottom, 3 bytes a pixel: red, green, blue). Every header value is
// checked against the bytes present before anything is read; anything else, another
// depth included, is refused with a log line that names the file (name) and the cause.
std::optional<std::vector<uint8_t>> LoadBmp(std::span<const uint8_t> file, int& width, int& height,
                                            std::string_view name = "(in memory)");

}  // namespace cv
