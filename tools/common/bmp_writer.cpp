#include "common/bmp_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "cvutil/cvu_bytes.h"

namespace cv {

RgbImage::RgbImage(int w, int h, uint32_t fill) : width(w), height(h) {
    pixels.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        pixels[i] = static_cast<uint8_t>(fill >> 16);
        pixels[i + 1] = static_cast<uint8_t>(fill >> 8);
        pixels[i + 2] = static_cast<uint8_t>(fill);
    }
}

uint32_t RgbImage::Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

void RgbImage::Set(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

int ClearNearKey(RgbImage& image) {
    int changed = 0;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
        if (IsNearKey(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2])) {
            image.pixels[i + 1] = 16;
            ++changed;
        }
    }
    return changed;
}

static size_t RowBytes(int width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

std::vector<uint8_t> EncodeBmp24(const RgbImage& image) {
    const size_t row = RowBytes(image.width);
    const size_t dataBytes = row * static_cast<size_t>(image.height);
    std::vector<uint8_t> out(kBmpHeaderBytes + dataBytes, 0);
    std::span<uint8_t> b(out);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(out.size()));
    PutU32(b, 10, static_cast<uint32_t>(kBmpHeaderBytes));
    PutU32(b, 14, 40);
    PutS32(b, 18, image.width);
    PutS32(b, 22, image.height);  // positive: bottom-up
    PutU16(b, 26, 1);
    PutU16(b, 28, 24);
    PutU32(b, 30, 0);  // BI_RGB
    PutU32(b, 34, static_cast<uint32_t>(dataBytes));
    PutS32(b, 38, 2835);  // 72 dpi, informative only
    PutS32(b, 42, 2835);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* dst =
            out.data() + kBmpHeaderBytes + row * static_cast<size_t>(image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            dst[x * 3 + 0] = p[2];
            dst[x * 3 + 1] = p[1];
            dst[x * 3 + 2] = p[0];
        }
    }
    return out;
}

bool WriteFileIfChanged(const std::string& path, std::span<const uint8_t> bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
            if (old.size() == bytes.size() && std::equal(old.begin(), old.end(), bytes.begin()))
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteBmp24(const std::string& path, const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3)
        return false;
    std::vector<uint8_t> bytes = EncodeBmp24(image);
    return WriteFileIfChanged(path, bytes);
}

bool DecodeBmp24(std::span<const uint8_t> file, RgbImage& out) {
    if (file.size() < kBmpHeaderBytes || file[0] != 'B' || file[1] != 'M') return false;
    const uint32_t offset = GetU32(file, 10);
    const int32_t w = GetS32(file, 18);
    const int32_t h = GetS32(file, 22);
    if (GetU32(file, 14) != 40 || GetU16(file, 28) != 24 || GetU32(file, 30) != 0) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    const size_t row = RowBytes(w);
    if (offset < kBmpHeaderBytes || offset > file.size() ||
        file.size() - offset < row * static_cast<size_t>(h))
        return false;
    out = RgbImage(w, h, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = file.data() + offset + row * static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = out.At(x, y);
            p[0] = src[x * 3 + 2];
            p[1] = src[x * 3 + 1];
            p[2] = src[x * 3 + 0];
        }
    }
    return true;
}

bool ReadBmp24(const std::string& path, RgbImage& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return DecodeBmp24(bytes, out);
}

}  // namespace cv
