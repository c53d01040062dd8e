// Glyph widths of an installed font, measured the way the game measures them: a column
// of a cell is inked when any of its pixels is not the key colour; the glyph runs from
// the first inked column up to, not including, the last one; an empty cell is W/2 wide.
#pragma once

#include <string>

#include "assets/installed_data.h"

namespace cvtest {

struct ScannedFont {
    int cell = 16;
    int spacing = 0;
    int left[256] = {};
    int right[256] = {};
    bool inked[256] = {};

    int GlyphWidth(unsigned char c) const { return cell - left[c] - right[c]; }
    int Measure(const std::string& s) const {
        int w = 0;
        for (unsigned char c : s) w += c >= 0x80 ? cell / 2 : GlyphWidth(c) + spacing;
        return w;
    }
};

inline ScannedFont ScanFont(const Picture& tex, int cell, int spacing) {
    ScannedFont f;
    f.cell = cell;
    f.spacing = spacing;
    for (int c = 0; c < 256; ++c) {
        const int ox = (c % 16) * cell, oy = (c / 16) * cell;
        int first = -1, last = -1;
        for (int x = 0; x < cell && ox + x < tex.width; ++x)
            for (int y = 0; y < cell && oy + y < tex.height; ++y)
                if (tex.Get(ox + x, oy + y) != kKey) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        f.inked[c] = first >= 0;
        if (first < 0) {
            f.left[c] = f.right[c] = cell / 4;
        } else {
            f.left[c] = first;
            f.right[c] = cell - last;
        }
    }
    return f;
}

}  // namespace cvtest
