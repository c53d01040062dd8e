#include "assetgen/sheet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "assetgen/canvas.h"
#include "cvutil/cvu_png.h"

namespace cv::assetgen {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxRow = 1500;
constexpr int kPad = 10;
constexpr int kLabel = 14;

int ScaleFor(const RgbImage& img, int frames) {
    int fh = img.height / std::max(1, frames);
    int m = std::max(img.width, fh);
    if (m <= 12) return 4;
    if (m <= 40) return 2;
    return 1;
}

struct Item {
    const Texture* tex;
    int scale, frameH, w, h;  // w, h: the box with its label
};

// Reads the entries of a CVA01a archive; bounded by the file's size throughout.
bool ReadArchive(const std::string& path, std::map<std::string, std::vector<uint8_t>>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 7 || std::string(b.begin(), b.begin() + 6) != "CVA01a") return false;
    size_t p = 7;
    auto token = [&](std::string& t) {
        t.clear();
        while (p < b.size() && b[p] != ' ' && b[p] != 0xFF && t.size() < 260)
            t.push_back(static_cast<char>(b[p++]));
        return !t.empty();
    };
    std::string name, size;
    while (token(name)) {
        ++p;
        if (!token(size)) return false;
        ++p;
        size_t n = std::strtoul(size.c_str(), nullptr, 10);
        if (n > b.size() - std::min(p, b.size())) return false;
        entries[name] = std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(p),
                                             b.begin() + static_cast<std::ptrdiff_t>(p + n));
        p += n + 1;
    }
    return true;
}

}  // namespace

bool ReadInstalledSet(const std::string& baseDir, const std::string& set,
                      const std::string& manifest, TextureList& out, std::string& error) {
    std::map<std::string, int> frames;
    if (!manifest.empty()) {
        std::ifstream m(manifest);
        std::string name;
        int n;
        while (m >> name >> n) frames[name] = n;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    const std::string cva = baseDir + "/gfx/" + set + ".cva";
    if (fs::exists(cva)) {
        if (!ReadArchive(cva, files)) {
            error = "bad archive " + cva;
            return false;
        }
    } else {
        const fs::path dir = fs::path(baseDir) / "gfx" / set;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file() || e.path().extension() != ".bmp") continue;
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] = std::vector<uint8_t>(
                (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        if (ec) {
            error = "no folder " + dir.string();
            return false;
        }
    }
    for (auto& [file, bytes] : files) {
        Texture t;
        t.name = file.substr(0, file.rfind('.'));
        if (!DecodeBmp24(bytes, t.image)) {
            error = file + " is not a 24-bit BMP";
            return false;
        }
        auto it = frames.find(t.name);
        t.frames = it == frames.end() ? 1 : it->second;
        out.push_back(std::move(t));
    }
    return !out.empty() || (error = "empty set " + set, false);
}

bool WriteSheet(const std::string& title, const TextureList& set, const std::string& pngPath) {
    std::vector<Item> items;
    for (const Texture& t : set) {
        // The 16-pixel fonts are shown twice their size, so that each glyph can be judged.
        int s = title == "font" && t.image.width <= 256 ? 2 : ScaleFor(t.image, t.frames);
        int fh = t.image.height / std::max(1, t.frames);
        int w = (t.image.width * s + 4) * t.frames;
        items.push_back({&t, s, fh, std::max(w, static_cast<int>(t.name.size()) * 7 + 150),
                         fh * s + kLabel + 4});
    }
    // Flow layout in rows.
    std::vector<std::pair<int, int>> pos;
    int x = kPad, y = kPad + 24, rowH = 0, width = 0;
    for (const Item& it : items) {
        if (x > kPad && x + it.w > kMaxRow) {
            x = kPad;
            y += rowH + kPad;
            rowH = 0;
        }
        pos.emplace_back(x, y);
        x += it.w + kPad;
        width = std::max(width, x);
        rowH = std::max(rowH, it.h);
    }
    const int height = y + rowH + kPad;
    width = std::max(width, 400);
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    SetRgb(cr, 0x606468);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 15);
    SetRgb(cr, 0xFFFFFF);
    cairo_move_to(cr, kPad, kPad + 14);
    cairo_show_text(cr,
                    ("set \"" + title + "\": " + std::to_string(set.size()) + " textures").c_str());
    cairo_set_font_size(cr, 11);
    // Labels first, through cairo, then the pixels on top.
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        const Texture& t = *it.tex;
        auto [ix, iy] = pos[i];
        std::ostringstream label;
        label << t.name << "  " << t.image.width << "x" << it.frameH;
        if (t.frames > 1) label << " x" << t.frames;
        if (it.scale > 1) label << "  (shown x" << it.scale << ")";
        SetRgb(cr, 0xFFFFFF);
        cairo_move_to(cr, ix, iy + 11);
        cairo_show_text(cr, label.str().c_str());
    }
    RgbImage sheet = c.Opaque(0x606468);
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        const Texture& t = *it.tex;
        auto [ix, iy] = pos[i];
        for (int f = 0; f < t.frames; ++f) {
            int fx = ix + f * (t.image.width * it.scale + 4), fy = iy + kLabel + 2;
            for (int yy = 0; yy < it.frameH * it.scale; ++yy)
                for (int xx = 0; xx < t.image.width * it.scale; ++xx) {
                    uint32_t v = t.image.Get(xx / it.scale, f * it.frameH + yy / it.scale);
                    if (v == kColourKey) v = ((xx / 8 + yy / 8) & 1) ? 0xB8B8B8 : 0xD4D4D4;
                    sheet.Set(fx + xx, fy + yy, v);
                }
        }
    }
    return WritePngRgb(pngPath, sheet.width, sheet.height, sheet.pixels.data());
}

}  // namespace cv::assetgen
