#include "game/services/banner.h"

#include <filesystem>
#include <memory>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_paths.h"
#include "game/services/incoming.h"

namespace cv {
namespace {

bool BannerFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(AdvertFileName(path), ec);
}

std::string WithoutMng(std::string path) {
    return path.substr(0, path.size() - 4);
}

}  // namespace

std::string ResolveAdvertPath(const std::string& name) {
    const std::string inUser = UserDir() + NativePath(name);
    if (!UserDir().empty() && BannerFileExists(inUser)) return inUser;
    const std::string inBase = BasePath(name);
    if (BannerFileExists(inBase)) return inBase;
    // The received banner before the game has put one in place: start-up copies the
    // installation's default banner there, so that is the one shown.
    if (AdvertFileName(NativePath(name)) == NativePath(kAdvertBannerFile))
        return WithoutMng(BasePath(kDefaultBannerFile));
    return inBase;
}

void InstallAdvertBanner() {
    SetGuiAdvertFactory([](int centreX, int centreY, const std::string& path) {
        auto banner = std::make_unique<AdvertSprite>();
        if (!banner->Create(static_cast<float>(centreX), static_cast<float>(centreY), 0,
                            kSpriteScreenFixed, path))
            return false;
        Sprites().Add(std::move(banner));
        return true;
    });
}

}  // namespace cv
