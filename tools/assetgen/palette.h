// The one palette of the interface: heraldic blue and gold, with parchment and red.
#pragma once

#include <cstdint>

namespace cv::assetgen {

constexpr uint32_t kNavy = 0x0B1A4A;   // outlines, deep shadows
constexpr uint32_t kRoyal = 0x1C3C9C;  // button faces, console cloth
constexpr uint32_t kRoyalLight = 0x3560C8;
constexpr uint32_t kAzure = 0x2E6FE0;  // the "blue" font
constexpr uint32_t kAzureLight = 0x8CC0FF;
constexpr uint32_t kSkyPale = 0xE4F4FF;  // light-blue fonts, top
constexpr uint32_t kSkyBlue = 0x7CB8F4;  // light-blue fonts, bottom
constexpr uint32_t kGold = 0xE0A820;
constexpr uint32_t kGoldPale = 0xFFF0A0;
constexpr uint32_t kGoldDark = 0x8A5A10;
constexpr uint32_t kSilver = 0xC8D0DC;
constexpr uint32_t kWhiteOutline = 0xF4F8FF;
constexpr uint32_t kInk = 0x14100C;        // black text
constexpr uint32_t kParchment = 0xF0E2BC;  // text and list box interiors
constexpr uint32_t kParchmentDark = 0xD8C290;
constexpr uint32_t kGules = 0xC0202A;  // heraldic red
constexpr uint32_t kGulesDark = 0x701018;
constexpr uint32_t kVert = 0x1E8A3C;  // heraldic green
constexpr uint32_t kPurpure = 0x7A2A8C;
constexpr uint32_t kSable = 0x1A1A1E;
constexpr uint32_t kArgent = 0xF2F2EE;
constexpr uint32_t kWood = 0x8A5A2C;
constexpr uint32_t kWoodDark = 0x4E3018;
constexpr uint32_t kSteel = 0xB4BECC;
constexpr uint32_t kSteelDark = 0x5A6474;

// The gradient that the blue screens paint behind everything.
constexpr uint32_t kScreenTop = 0x0934B5;
constexpr uint32_t kScreenBottom = 0x4764D8;

}  // namespace cv::assetgen

namespace cv::assetgen {

// Faces (Debian font packages; see CREDITS).
inline constexpr const char* kFaceBlackletter =
    "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf";
inline constexpr const char* kFaceOldStyle =
    "/usr/share/fonts/opentype/sortsmill/GoudyBookletter1911.otf";

}  // namespace cv::assetgen
