#include "assetgen/textures.h"

namespace cv::assetgen {

std::vector<std::string> SetNames() {
    return {"font", "generic", "splash", "crests", "menu"};
}

bool MakeSet(const std::string& set, const std::string& srcDir, TextureList& out) {
    if (set == "font")
        out = MakeFontSet(srcDir);
    else if (set == "generic")
        out = MakeGenericSet(srcDir);
    else if (set == "splash")
        out = MakeSplashSet(srcDir);
    else if (set == "crests")
        out = MakeCrestsSet(srcDir);
    else if (set == "menu")
        out = MakeMenuSet(srcDir);
    else
        return false;
    return true;
}

}  // namespace cv::assetgen
