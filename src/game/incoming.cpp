#include "game/incoming.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "game/settings.h"
#include "game/tiltmatch.h"
#include "mail/chunkfile.h"

namespace cv {

void UseDefaultBanner() {
    Settings().bannerLink = Settings().DefaultBannerLink();
    std::vector<char> bytes;
    std::ifstream in(BasePath("gfx\\banner\\default.mng"), std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ofstream out(UserPath("gfx\\banner\\advert.mng"), std::ios::binary | std::ios::trunc);
    if (!bytes.empty()) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int ReadIncomingFile(const std::string& path) {
    if (path.empty()) {
        UseDefaultBanner();
        return 0;
    }
    ChunkFile file;
    if (!file.ReadFromFile(path)) {
        UseDefaultBanner();
        ShowMessageBox("File does not exist or cannot be found.", "Load Error");
        return 14;
    }
    UseDefaultBanner();
    return 0;
}

}  // namespace cv
