// PNG output of RGB images (screenshots, headless frames, review sheets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv {

// rgb: rows top to bottom, 3 bytes a pixel, no gaps.
bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb);

// Reads an 8-bit RGB or RGBA PNG into rgb (alpha dropped). For tests and tools.
bool ReadPngRgb(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace cv
