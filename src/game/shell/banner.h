// The advert banner's sprite for GUI files that place one (the ADVERT property).
#pragma once

#include <string>

namespace cv {

// Lets GUI files create banner sprites from now on.
void InstallAdvertBanner();

// Where a banner named by a GUI file is read from: the copy the game wrote into the user
// directory (a received banner) when there is one, else the installation's. basePath is
// the installation path without ".mng".
std::string ResolveAdvertPath(const std::string& basePath);

}  // namespace cv
