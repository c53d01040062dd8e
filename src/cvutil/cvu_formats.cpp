#include "cvutil/cvu_formats.h"

#include <array>
#include <string>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// Every refusal names the file and what is wrong with it.
std::nullopt_t Refuse(std::string_view name, const std::string& why) {
    LogMessage("Error loading bitmap %s - %s\n", Printable(name).c_str(), why.c_str());
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> LoadBmp(std::span<const uint8_t> file, int& width, int& height,
                                            std::string_view name) {
    width = height = 0;
    if (file.size() < 2 || GetU16(file, 0) != 0x4D42)
        return Refuse(name, "file is not a valid .bmp file (no BM signature)");
    if (file.size() < kFileHeader + kInfoHeader)
        return Refuse(
            name, "file of " + std::to_string(file.size()) + " bytes is too short for its headers");
    const uint32_t pixelOffset = GetU32(file, 10);
    const uint32_t headerSize = GetU32(file, 14);
    const int32_t w = GetS32(file, 18);
    const int32_t h = GetS32(file, 22);
    const int bits = GetU16(file, 28);
    const uint32_t compression = GetU32(file, 30);
    // Only uncompressed bottom-up bitmaps with a full information header are read.
    if (headerSize < kInfoHeader || headerSize > file.size() - kFileHeader)
        return Refuse(name,
                      "unsupported information header of " + std::to_string(headerSize) + " bytes");
    if (compression != 0)
        return Refuse(name,
                      "compressed bitmaps (type " + std::to_string(compression) + ") are not read");
    if (h < 0) return Refuse(name, "top-down bitmaps are not read");
    // A bit count the decoder has no code for is refused here, never drawn as black.
    if (bits != 4 && bits != 8 && bits != 24)
        return Refuse(name, "unsupported depth of " + std::to_string(bits) +
                                " bits (only 4, 8 and 24 are read)");
    if (w < 1 || h < 1 || w > kBmpMaxSide || h > kBmpMaxSide)
        return Refuse(name, "size " + std::to_string(w) + " x " + std::to_string(h) +
                                " is outside 1 to " + std::to_string(kBmpMaxSide));

    // The pixel rows must lie wholly inside the file, whatever the bit count.
    const uint64_t rowBytes = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
    const uint64_t pixelBytes = rowBytes * static_cast<uint64_t>(h);
    if (pixelOffset >= file.size() || pixelBytes > file.size() - pixelOffset)
        return Refuse(name, "its pixels (" + std::to_string(pixelBytes) + " bytes at offset " +
                                std::to_string(pixelOffset) + ") do not lie within the file of " +
                                std::to_string(file.size()) + " bytes");

    // The palette follows the information header; its size is the bit count's, whatever
    // the header says of used colours.
    std::array<uint8_t, 256 * 3> palette{};
    if (bits == 4 || bits == 8) {
        const size_t entries = size_t{1} << bits;
        const size_t at = kFileHeader + headerSize;
        if (entries * 4 > file.size() - at)
            return Refuse(name, "its palette of " + std::to_string(entries) +
                                    " colours does not fit in the file");
        for (size_t i = 0; i < entries; ++i) {
            palette[i * 3 + 0] = file[at + i * 4 + 2];  // stored blue, green, red, reserved
            palette[i * 3 + 1] = file[at + i * 4 + 1];
            palette[i * 3 + 2] = file[at + i * 4 + 0];
        }
    }

    std::vector<uint8_t> image(static_cast<size_t>(w) * 3 * h, 0);
    const uint8_t* pixels = file.data() + pixelOffset;
    auto imageRow = [&](int fileRow) {
        return image.data() + static_cast<size_t>(h - 1 - fileRow) * w * 3;
    };
    switch (bits) {
        case 24:
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = pixels + rowBytes * y;
                uint8_t* d = imageRow(y);
                for (int x = 0; x < w; ++x, s += 3, d += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            }
            break;
        case 8:
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = pixels + rowBytes * y;
                uint8_t* d = imageRow(y);
                for (int x = 0; x < w; ++x, d += 3) {
                    const uint8_t* c = &palette[s[x] * 3];
                    d[0] = c[0];
                    d[1] = c[1];
                    d[2] = c[2];
                }
            }
            break;
        case 4:
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = pixels + rowBytes * y;
                uint8_t* d = imageRow(y);
                for (int x = 0; x < w; ++x, d += 3) {
                    int index = x % 2 == 0 ? s[x / 2] >> 4 : s[x / 2] & 0x0F;
                    const uint8_t* c = &palette[index * 3];
                    d[0] = c[0];
                    d[1] = c[1];
                    d[2] = c[2];
                }
            }
            break;
    }
    width = w;
    height = h;
    return image;
}

}  // namespace cv
