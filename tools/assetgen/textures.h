// The texture sets that the generators make, one function per set.
#pragma once

#include <string>
#include <vector>

#include "common/bmp_writer.h"

namespace cv::assetgen {

struct Texture {
    std::string name;  // file name without ".bmp", lower case
    RgbImage image;
    int frames = 1;  // stacked vertically, image.height = frames x frame height
};
using TextureList = std::vector<Texture>;

// srcDir is data/ui of the source tree: SVG drawings live in srcDir/svg.
TextureList MakeFontSet(const std::string& srcDir);
TextureList MakeGenericSet(const std::string& srcDir);
TextureList MakeSplashSet(const std::string& srcDir);
TextureList MakeCrestsSet(const std::string& srcDir);
TextureList MakeMenuSet(const std::string& srcDir);

// The set of that name, or false for an unknown name.
bool MakeSet(const std::string& set, const std::string& srcDir, TextureList& out);
std::vector<std::string> SetNames();

}  // namespace cv::assetgen
