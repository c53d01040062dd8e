// Review sheets: every texture and frame of a set on one PNG, named, on a chequer.
#pragma once

#include <string>

#include "assetgen/textures.h"

namespace cv::assetgen {

bool WriteSheet(const std::string& title, const TextureList& set, const std::string& pngPath);

// Reads an installed set back: gfx/<set>.cva when present, else gfx/<set>/*.bmp.
// Frame counts come from the manifest the generator wrote (one "name frames" a line),
// when given.
bool ReadInstalledSet(const std::string& baseDir, const std::string& set,
                      const std::string& manifest, TextureList& out, std::string& error);

}  // namespace cv::assetgen
