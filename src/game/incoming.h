// The received data file named on the command line, and the advert banner it may carry.
#pragma once

#include <string>

namespace cv {

// 0 when the file was used or there was none; 14 when it was refused.
int ReadIncomingFile(const std::string& path);

// Banner link = the default link; gfx/banner/default.mng copied to gfx/banner/advert.mng.
void UseDefaultBanner();

}  // namespace cv
