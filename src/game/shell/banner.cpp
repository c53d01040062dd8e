/*
 * Installs the factory that turns a GUI file's advert into a screen-fixed sprite, with
 * ResolveAdvertPath choosing which copy of the advert it shows.
 */
#include "game/shell/banner.h"

#include <filesystem>
#include <memory>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_paths.h"

namespace cv {

std::string ResolveAdvertPath(const std::string& basePath) {
    const std::string& base = BaseDir();
    // A path outside the base directory has no counterpart in the user directory, and when both
    // directories are one there is no second copy to look for.
    if (base.empty() || basePath.compare(0, base.size(), base) != 0 || UserDir() == base)
        return basePath;
    // With base /g/ and user directory /u/, /g/ads/b becomes /u/ads/b.
    const std::string inUser = UserDir() + basePath.substr(base.size());
    std::error_code ec;
    return std::filesystem::is_regular_file(AdvertFileName(inUser), ec) ? inUser : basePath;
}

void InstallAdvertBanner() {
    SetGuiAdvertFactory([](int centreX, int centreY, const std::string& path) {
        auto banner = std::make_unique<AdvertSprite>();
        if (!banner->Create(static_cast<float>(centreX), static_cast<float>(centreY), 0,
                            kSpriteScreenFixed, ResolveAdvertPath(path)))
            return false;
        // The sprite list takes ownership only once Create has succeeded; on failure the sprite is
        // destroyed on return.
        Sprites().Add(std::move(banner));
        return true;
    });
}

}  // namespace cv
