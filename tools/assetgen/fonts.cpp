#include "assetgen/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen/canvas.h"

namespace cv::assetgen {

namespace {

// Coverage of one cell, 0..1, row-major.
using Cover = std::vector<float>;

// Renders character c with a horizontal squeeze; fills `f` (cell x cell) with the
// glyph's coverage, its ink starting at column `left`. False when it has no ink.
bool RenderGlyph(FT_Face face, const FontStyle& st, int c, double squeeze, int left, Cover& f) {
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(squeeze * 65536.0)), 0, 0, 0x10000};
    FT_Set_Transform(face, squeeze < 1.0 ? &m : nullptr, nullptr);
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL))
        return false;
    if (st.embolden > 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(st.embolden));
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    int first = -1;
    for (unsigned x = 0; x < bm.width && first < 0; ++x)
        for (unsigned y = 0; y < bm.rows; ++y)
            if (bm.buffer[y * bm.pitch + x] > 0) {
                first = static_cast<int>(x);
                break;
            }
    if (first < 0) return false;
    f.assign(static_cast<size_t>(st.cell) * st.cell, 0.f);
    const int top = st.baseline - face->glyph->bitmap_top;
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x) {
            int cx = left + static_cast<int>(x) - first, cy = top + static_cast<int>(y);
            if (cx < 0 || cy < 0 || cx >= st.cell || cy >= st.cell) continue;
            f[cy * st.cell + cx] = bm.buffer[y * bm.pitch + x] / 255.f;
        }
    return true;
}

float At(const Cover& c, int n, int x, int y) {
    if (x < 0 || y < 0 || x >= n || y >= n) return 0.f;
    return c[y * n + x];
}

// The cell composed of letters, outline and shadow; key where nothing covers.
// Returns the last opaque column, -1 for none.
int Compose(const FontStyle& st, const Cover& f, RgbImage& cell) {
    const int n = st.cell;
    cell = RgbImage(n, n, kColourKey);
    Cover back(static_cast<size_t>(n) * n, 0.f);
    const int r = st.outlineWidth;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float o = 0.f;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (r > 1 && dx * dx + dy * dy > r * r + 1) continue;
                    o = std::max(o, At(f, n, x + dx, y + dy));
                }
            if (st.shadow)
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        o = std::max(o, At(f, n, x - 1 + dx, y - 1 + dy) * 0.9f);
            back[y * n + x] = std::min(1.f, o * 1.6f);
        }
    int last = -1;
    const bool outlined = r > 0 || st.shadow;
    for (int y = 0; y < n; ++y) {
        const uint32_t fill =
            Mix(st.fillTop, st.fillBottom, std::clamp((y - 1.0) / (n - 3.0), 0.0, 1.0));
        for (int x = 0; x < n; ++x) {
            float a = f[y * n + x];
            if (outlined) {
                if (std::max(a, back[y * n + x]) < 0.45f) continue;
                cell.Set(x, y, Mix(st.outline, fill, a));
            } else {
                if (a < 0.3f) continue;
                cell.Set(x, y, Mix(st.matte, fill, std::min(1.f, a * 1.25f)));
            }
            last = std::max(last, x);
        }
    }
    return last;
}

}  // namespace

bool RenderFontAtlas(const FontStyle& st, RgbImage& out, std::string& error) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        error = "FreeType cannot start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, st.face.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        error = "cannot open font " + st.face;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(st.pixelSize));
    const int n = st.cell;
    out = RgbImage(n * 16, n * 16, kColourKey);
    bool ok = true;
    for (int c = 33; c <= 126 && ok; ++c) {
        RgbImage cell;
        bool placed = false;
        // Squeeze the few glyphs that are too wide for the cell with their marker.
        for (double squeeze = 1.0; squeeze >= 0.5 && !placed; squeeze -= 0.05) {
            Cover f;
            if (!RenderGlyph(face, st, c, squeeze, st.outlineWidth, f)) {
                error = std::string("no glyph for '") + static_cast<char>(c) + "' in " + st.face;
                ok = false;
                break;
            }
            int last = Compose(st, f, cell);
            int marker = last + st.gap + 1;
            if (last < 0 || marker >= n) continue;
            cell.Set(marker, n - 1, st.outline == kColourKey ? 0x000000 : st.outline);
            placed = true;
        }
        if (!ok) break;
        if (!placed) {
            error = std::string("glyph '") + static_cast<char>(c) + "' does not fit its cell";
            ok = false;
            break;
        }
        const int ox = (c % 16) * n, oy = (c / 16) * n;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) out.Set(ox + x, oy + y, cell.Get(x, y));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return ok;
}

}  // namespace cv::assetgen
