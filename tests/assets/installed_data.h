// Reading the installed interface data back for the tests: texture sets as the game
// finds them (archive first, then folder), with every BMP field checked strictly.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace cvtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

    uint32_t Get(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};

constexpr uint32_t kKey = 0xFF00FF;

// Empty when the bytes are a 24-bit, bottom-up, uncompressed BMP with the 40-byte
// header whose every size fits; otherwise what is wrong.
std::string DecodeStrictBmp(std::span<const uint8_t> file, Picture& out);

struct InstalledSet {
    std::map<std::string, Picture> textures;  // by entry name without extension
    std::vector<std::string> entryNames;      // as stored, extension included
    std::vector<std::string> problems;        // entries that are no valid BMP
};

// Loads gfx/<name>.cva under the base directory, else gfx/<name>/*.bmp. False when
// neither yields an entry.
bool LoadInstalledSet(const std::string& name, InstalledSet& out);

std::string BaseDir();  // with a trailing separator

}  // namespace cvtest
