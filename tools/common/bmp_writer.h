// Writing (and reading back) the one picture format the installation ships: 24-bit
// uncompressed bottom-up BMP with the 40-byte information header. Shared by every
// asset generator and by the data tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cv {

// An RGB image: rows top to bottom, 3 bytes a pixel (red, green, blue), no gaps.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, uint32_t fill = 0xFF00FF);
    uint8_t* At(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 3; }
    const uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
    uint32_t Get(int x, int y) const;  // 0xRRGGBB
    void Set(int x, int y, uint32_t rgb);
};

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr size_t kBmpHeaderBytes = 14 + 40;

// True for colours that the 16-bit pixel layouts turn into the colour key (and so
// transparent) without being the key itself.
inline bool IsNearKey(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 248 && g <= 8 && b >= 248 && !(r == 255 && g == 0 && b == 255);
}

// Moves every near-key colour out of the key's reach (green raised to 16) so that
// only exact 0xFF00FF is transparent. Returns the number of pixels changed.
int ClearNearKey(RgbImage& image);

// The BMP file bytes of an image (BI_RGB, 24 bits, positive height, rows padded to 4).
std::vector<uint8_t> EncodeBmp24(const RgbImage& image);

// Writes the file; when it already holds exactly these bytes it is left untouched, so
// that its time stamp only moves when its content does.
bool WriteBmp24(const std::string& path, const RgbImage& image);

// Reads a file of the same format back (24-bit, 40-byte header, bottom-up,
// uncompressed). Every field is checked against the buffer; anything else fails.
bool DecodeBmp24(std::span<const uint8_t> file, RgbImage& out);
bool ReadBmp24(const std::string& path, RgbImage& out);

// Writes bytes to path unless the file already holds them. Returns false on failure.
bool WriteFileIfChanged(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace cv
