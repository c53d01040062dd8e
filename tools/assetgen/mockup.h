// A mock-up of the console and titles layout, composed from the installed data.
#pragma once

#include <string>

namespace cv::assetgen {

bool WriteMockup(const std::string& baseDir, const std::string& pngPath);

}  // namespace cv::assetgen
