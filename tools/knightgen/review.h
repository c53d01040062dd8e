// Review pictures: a sheet per texture set and scenes composed from the installed
// textures by the figure's placement tables.
#pragma once

#include <string>
#include <vector>

#include "knightgen/catalogue.h"

namespace cv::knightgen {

bool WriteReview(const std::vector<Item>& items, const std::string& baseDir,
                 const std::string& outDir);

}  // namespace cv::knightgen
