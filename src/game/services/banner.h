// The advert banner's sprite for GUI files that place one (the ADVERT property).
#pragma once

#include <string>

namespace cv {

// Lets GUI files create banner sprites from now on.
void InstallAdvertBanner();

// Where the banner a GUI file names (name: a game path without ".mng") is read from:
// the copy in the user directory (a received banner) when there is one, else the
// installation's; the received banner not yet written resolves to the installation's
// default banner, which start-up puts in its place. The path comes without ".mng".
std::string ResolveAdvertPath(const std::string& name);

}  // namespace cv
