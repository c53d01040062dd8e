// Font atlases: a 16 x 16 grid of character cells rendered with FreeType.
#pragma once

#include <string>

#include "common/bmp_writer.h"

namespace cv::assetgen {

struct FontStyle {
    std::string texture;                   // "fontblu", "smallblu", ...
    std::string face;                      // font file
    int cell = 16;                         // cell width and height
    int pixelSize = 13;                    // FreeType pixel size
    int baseline = 12;                     // row of the baseline inside the cell
    uint32_t fillTop = 0, fillBottom = 0;  // vertical gradient of the letters
    uint32_t outline = 0;
    int outlineWidth = 1;  // 0: no outline, edges blend into `matte`
    bool shadow = true;    // an extra outline offset one pixel down and right
    uint32_t matte = 0;    // what edge pixels blend into when there is no outline
    int gap = 1;           // empty columns kept before the width marker
    double embolden = 0;   // extra stroke weight in 1/64 pixel
};

// Renders printable ASCII into the cells; every other cell and the space stay key
// coloured. Right of each glyph's ink come `gap` empty columns and one marker pixel,
// so that the glyph-width scan yields the ink plus the gap.
bool RenderFontAtlas(const FontStyle& style, RgbImage& out, std::string& error);

}  // namespace cv::assetgen
