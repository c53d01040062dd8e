// Set "splash": the maker's picture, the title logo and the two lances that close over
// the screen like doors. Loaded first of all, with "generic".
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/lance.h"
#include "assetgen/palette.h"
#include "assetgen/textures.h"

namespace cv::assetgen {

namespace {

// 360 x 150, centred at (350, 180): the raven roundel beside the maker's name.
Texture Presents(const std::string& srcDir) {
    Canvas c(360, 150);
    cairo_t* cr = c.cr();
    DrawSvg(c, srcDir + "/svg/raven.svg", 8, 15, 120, 120);
    Lettering(cr, kFaceBlackletter, 64, "Corvane", 244, 84, kGoldPale, kGold, kNavy, 2.5);
    cairo_move_to(cr, 150, 98);
    cairo_line_to(cr, 340, 98);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    Lettering(cr, kFaceOldStyle, 30, "presents", 244, 128, kSkyPale, kSkyBlue, kNavy, 1.5);
    return {"cvpresents", c.Keyed(kNavy), 1};
}

// 440 x 140, centred at (350, 170): the title on a red ribbon, the maker's name under
// it. The first lance, closed, lies along the top, the second behind the ribbon.
Texture Logo() {
    const int w = 440, h = 140;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // Ribbon with swallow-tailed ends.
    auto ribbon = [&]() {
        cairo_move_to(cr, 4, 58);
        cairo_line_to(cr, 60, 58);
        cairo_curve_to(cr, 150, 44, 290, 44, 380, 58);
        cairo_line_to(cr, 436, 58);
        cairo_line_to(cr, 420, 80);
        cairo_line_to(cr, 436, 102);
        cairo_line_to(cr, 380, 102);
        cairo_curve_to(cr, 290, 88, 150, 88, 60, 102);
        cairo_line_to(cr, 4, 102);
        cairo_line_to(cr, 20, 80);
        cairo_close_path(cr);
    };
    ribbon();
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, 44, 102, 0xE0404A, kGulesDark);
    cairo_fill(cr);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 60, 62);
    cairo_curve_to(cr, 150, 48, 290, 48, 380, 62);
    cairo_move_to(cr, 60, 98);
    cairo_curve_to(cr, 150, 84, 290, 84, 380, 98);
    cairo_stroke(cr);
    Lettering(cr, kFaceOldStyle, 24, "Corvane", w / 2.0, 130, kSkyPale, kSkyBlue, kNavy, 2);
    Lettering(cr, kFaceBlackletter, 78, "Tiltmatch!", w / 2.0, 104, kGoldPale, kGold, kNavy, 3.5);
    return {"introtiltmatch", c.Keyed(kNavy), 1};
}

Texture Lance(const char* name, uint32_t a, uint32_t b) {
    Canvas c(208, 40);
    DrawLance(c.cr(), 2, 206, 20, 17, a, b);
    return {name, c.Keyed(kNavy), 1};
}

}  // namespace

TextureList MakeSplashSet(const std::string& srcDir) {
    TextureList out;
    out.push_back(Presents(srcDir));
    out.push_back(Logo());
    out.push_back(Lance("introlance1", kArgent, kGules));
    out.push_back(Lance("introlance2", kGold, kRoyal));
    return out;
}

}  // namespace cv::assetgen
