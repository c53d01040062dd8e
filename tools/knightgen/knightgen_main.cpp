// knightgen: paints the knights, horses, scenery and effects of the installation from
// the item catalogue, and composes review pictures from what it installed.
//
//   knightgen install CATALOGUE BASEDIR           gfx/character, gfx/level, gfx/specfx
//   knightgen review CATALOGUE BASEDIR OUTDIR     review sheets and scenes as PNG
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "knightgen/catalogue.h"
#include "knightgen/painters.h"
#include "knightgen/review.h"

namespace fs = std::filesystem;
using namespace cv;
using namespace cv::knightgen;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: knightgen install CATALOGUE BASEDIR\n"
                 "       knightgen review CATALOGUE BASEDIR OUTDIR\n");
    return 2;
}

bool Load(const std::string& path, std::vector<Item>& items) {
    std::string error;
    if (!ReadCatalogue(path, items, error)) {
        std::fprintf(stderr, "knightgen: %s\n", error.c_str());
        return false;
    }
    return true;
}

int Install(const std::vector<Item>& items, const std::string& base) {
    std::vector<Texture> all;
    // the three sets are painted side by side
    std::vector<Texture> character, level, specfx;
    std::thread a([&] { character = MakeCharacterSet(items); });
    std::thread b([&] { level = MakeLevelSet(); });
    specfx = MakeSpecfxSet();
    a.join();
    b.join();
    for (auto* set : {&character, &level, &specfx})
        for (auto& t : *set) all.push_back(std::move(t));
    std::set<std::string> written;
    for (const Texture& t : all) {
        const fs::path file = fs::path(base) / "gfx" / (t.path + ".bmp");
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (t.image.height % t.frames != 0 || !WriteBmp24(file.string(), t.image)) {
            std::fprintf(stderr, "knightgen: cannot write %s\n", file.string().c_str());
            return 1;
        }
        written.insert(fs::weakly_canonical(file).string());
    }
    // pictures that the catalogue no longer names must not linger in the sets
    for (const char* dir : {"character", "level", "specfx"}) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(base) / "gfx" / dir, ec))
            if (e.path().extension() == ".bmp" &&
                !written.count(fs::weakly_canonical(e.path()).string()))
                fs::remove(e.path(), ec);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    std::vector<Item> items;
    if (mode == "install" && argc == 4) return Load(argv[2], items) ? Install(items, argv[3]) : 1;
    if (mode == "review" && argc == 5)
        return Load(argv[2], items) && WriteReview(items, argv[3], argv[4]) ? 0 : 1;
    return Usage();
}
