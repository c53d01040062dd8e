// Builds BMP files in memory for the loader and texture tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cvutil/cvu_bytes.h"

namespace cv::test {

struct BmpLayout {
    int bits = 24;
    int32_t width = 1;
    int32_t height = 1;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t usedColours = 0;  // written into the header; the loader ignores it
    int paletteEntries = -1;   // -1: 2^bits for 1, 4 and 8 bits, else none
};

// pixel(x, y) gives, for y counted from the top of the image, the 0xRRGGBB colour
// (24 bits) or the palette index. The palette entry i is colour palette(i).
inline std::vector<uint8_t> MakeBmp(const BmpLayout& s,
                                    const std::function<uint32_t(int, int)>& pixel,
                                    const std::function<uint32_t(int)>& palette = nullptr) {
    int entries = s.paletteEntries;
    if (entries < 0) entries = (s.bits == 1 || s.bits == 4 || s.bits == 8) ? 1 << s.bits : 0;
    int h = s.height < 0 ? -s.height : s.height;
    size_t rowBytes = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
    size_t offset = 14 + s.headerSize + entries * 4;
    std::vector<uint8_t> b(offset + rowBytes * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<uint32_t>(b.size()));
    PutU32(b, 10, static_cast<uint32_t>(offset));
    PutU32(b, 14, s.headerSize);
    PutS32(b, 18, s.width);
    PutS32(b, 22, s.height);
    PutU16(b, 26, 1);
    PutU16(b, 28, static_cast<uint16_t>(s.bits));
    PutU32(b, 30, s.compression);
    PutU32(b, 46, s.usedColours);
    for (int i = 0; i < entries; ++i) {
        uint32_t c = palette ? palette(i) : 0;
        size_t at = 14 + s.headerSize + i * 4;
        b[at] = c & 0xFF;
        b[at + 1] = c >> 8 & 0xFF;
        b[at + 2] = c >> 16 & 0xFF;
    }
    for (int fileRow = 0; fileRow < h; ++fileRow) {
        int y = s.height < 0 ? fileRow : h - 1 - fileRow;
        uint8_t* row = b.data() + offset + rowBytes * fileRow;
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = pixel ? pixel(x, y) : 0;
            if (s.bits == 24) {
                row[x * 3] = v & 0xFF;
                row[x * 3 + 1] = v >> 8 & 0xFF;
                row[x * 3 + 2] = v >> 16 & 0xFF;
            } else if (s.bits == 8) {
                row[x] = static_cast<uint8_t>(v);
            } else if (s.bits == 4) {
                row[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? (v & 15) << 4 : (v & 15));
            }
        }
        // Fill the padding so a loader that reads it would show it.
        for (size_t i = static_cast<size_t>(s.width) * s.bits / 8 + (s.bits == 4 && s.width % 2);
             i < rowBytes; ++i)
            row[i] = 0xEE;
    }
    return b;
}

}  // namespace cv::test
