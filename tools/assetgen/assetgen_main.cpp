// assetgen: makes the interface texture sets of the installation from the sources in
// data/ui, and review sheets of installed sets.
//
//   assetgen set NAME SRCDIR OUTDIR MANIFEST   write gfx set NAME as OUTDIR/*.bmp and
//                                              its frame counts to MANIFEST
//   assetgen sheet NAME BASEDIR MANIFEST OUT.png   review sheet of an installed set
//   assetgen mockup BASEDIR OUT.png            the console and titles laid out from the
//                                              installed data, for a look at the style
//   assetgen icon SVG SIZE OUT.png             the desktop icon, SIZE pixels square, with
//                                              its transparency
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "assetgen/canvas.h"
#include "assetgen/mockup.h"
#include "assetgen/sheet.h"
#include "assetgen/textures.h"

namespace fs = std::filesystem;
using namespace cv;
using namespace cv::assetgen;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: assetgen set NAME SRCDIR OUTDIR MANIFEST\n"
                 "       assetgen sheet NAME BASEDIR MANIFEST OUT.png\n"
                 "       assetgen mockup BASEDIR OUT.png\n"
                 "       assetgen icon SVG SIZE OUT.png\n");
    return 2;
}

int WriteSet(const std::string& name, const std::string& srcDir, const std::string& outDir,
             const std::string& manifest) {
    TextureList set;
    if (!MakeSet(name, srcDir, set) || set.empty()) {
        std::fprintf(stderr, "assetgen: set %s could not be made\n", name.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    std::set<std::string> written;
    std::string list;
    for (const Texture& t : set) {
        const std::string file = t.name + ".bmp";
        if (t.image.height % t.frames != 0 || !WriteBmp24(outDir + "/" + file, t.image)) {
            std::fprintf(stderr, "assetgen: cannot write %s/%s\n", outDir.c_str(), file.c_str());
            return 1;
        }
        written.insert(file);
        list += t.name + " " + std::to_string(t.frames) + "\n";
    }
    // Pictures that a source no longer makes must not linger in the set.
    for (const auto& e : fs::directory_iterator(outDir, ec))
        if (e.path().extension() == ".bmp" && !written.count(e.path().filename().string()))
            fs::remove(e.path(), ec);
    std::ofstream m(manifest, std::ios::trunc);
    m << list;
    return m ? 0 : 1;
}

int WriteIcon(const std::string& svg, const std::string& sizeText, const std::string& png) {
    const int size = std::atoi(sizeText.c_str());
    if (size < 8 || size > 1024) return Usage();
    Canvas canvas(size, size);
    if (!DrawSvg(canvas, svg, 0, 0, size, size)) {
        std::fprintf(stderr, "assetgen: cannot draw %s\n", svg.c_str());
        return 1;
    }
    if (cairo_surface_write_to_png(cairo_get_target(canvas.cr()), png.c_str()) !=
        CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", png.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    if (mode == "set" && argc == 6) return WriteSet(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "sheet" && argc == 6) {
        TextureList set;
        std::string error;
        if (!ReadInstalledSet(argv[3], argv[2], argv[4], set, error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        return WriteSheet(argv[2], set, argv[5]) ? 0 : 1;
    }
    if (mode == "mockup" && argc == 4) return WriteMockup(argv[2], argv[3]) ? 0 : 1;
    if (mode == "icon" && argc == 5) return WriteIcon(argv[2], argv[3], argv[4]);
    return Usage();
}
