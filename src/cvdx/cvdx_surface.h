// Software surfaces: every picture the engine draws into or from.
#pragma once

#include <cstdint>
#include <vector>

namespace cv {

struct PixelFormat {
    int bits = 32;
    uint32_t red = 0xFF0000;
    uint32_t green = 0x00FF00;
    uint32_t blue = 0x0000FF;
    int BytesPerPixel() const { return bits / 8; }
};

// A "locked surface description": size, pitch in bytes, pixels and format.
class Surface {
public:
    Surface(int width, int height, const PixelFormat& format)
        : width_(width > 0 ? width : 0),
          height_(height > 0 ? height : 0),
          pitch_(width_ * format.BytesPerPixel()),
          format_(format),
          pixels_(static_cast<size_t>(pitch_) * height_, 0) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }
    const PixelFormat& Format() const { return format_; }
    uint8_t* Pixels() { return pixels_.data(); }
    const uint8_t* Pixels() const { return pixels_.data(); }
    uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }

    // The source colour key used by keyed blits, in the surface's pixel format.
    bool HasColourKey() const { return hasKey_; }
    uint32_t ColourKeyValue() const { return key_; }
    void SetColourKey(uint32_t key) {
        hasKey_ = true;
        key_ = key;
    }
    void ClearColourKey() { hasKey_ = false; }

private:
    int width_;
    int height_;
    int pitch_;
    PixelFormat format_;
    std::vector<uint8_t> pixels_;
    bool hasKey_ = false;
    uint32_t key_ = 0;
};

}  // namespace cv
