#include "assets/installed_data.h"

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"

namespace cvtest {

std::string BaseDir() {
    return std::string(CV_BASE_DIR) + "/";
}

std::string DecodeStrictBmp(std::span<const uint8_t> b, Picture& out) {
    using cv::GetS32;
    using cv::GetU16;
    using cv::GetU32;
    if (b.size() < 54) return "shorter than its headers";
    if (b[0] != 'B' || b[1] != 'M') return "no BM signature";
    if (GetU32(b, 14) != 40) return "information header is not 40 bytes";
    if (GetU16(b, 26) != 1) return "planes is not 1";
    if (GetU16(b, 28) != 24) return "not 24 bits a pixel";
    if (GetU32(b, 30) != 0) return "compressed";
    const int32_t w = GetS32(b, 18), h = GetS32(b, 22);
    if (h <= 0) return "not bottom-up";
    if (w <= 0 || w > 1024) return "width outside 1 to 1024";
    const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    const uint32_t offset = GetU32(b, 10);
    if (offset < 54 || offset > b.size() || b.size() - offset < row * static_cast<size_t>(h))
        return "pixel data runs past the file";
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = b.data() + offset + row * static_cast<size_t>(h - 1 - y);
        uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    return "";
}

bool LoadInstalledSet(const std::string& name, InstalledSet& out) {
    cv::FileSet files;
    if (files.AddFiles(BaseDir() + "gfx/", name + ".cva") == 0 &&
        files.AddFiles(BaseDir() + "gfx/" + name + "/", "*.bmp") == 0)
        return false;
    for (cv::FileEntry* e = files.First(); e; e = files.Next()) {
        out.entryNames.push_back(e->name);
        Picture p;
        std::string why = DecodeStrictBmp(e->Bytes(), p);
        if (!why.empty()) {
            out.problems.push_back(e->name + ": " + why);
            continue;
        }
        size_t dot = e->name.rfind('.');
        out.textures[dot == std::string::npos ? e->name : e->name.substr(0, dot)] = std::move(p);
    }
    return true;
}

}  // namespace cvtest
