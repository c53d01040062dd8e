#include "assetgen/lance.h"

#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"

namespace cv::assetgen {

void DrawLance(cairo_t* cr, double x0, double x1, double y, double guard, uint32_t a, uint32_t b) {
    const double len = x1 - x0;
    const double gx = x0 + len * 0.16;  // the vamplate
    const double r0 = guard * 0.42, r1 = guard * 0.12;
    auto shaft = [&]() {
        cairo_move_to(cr, x0, y - r0 * 0.7);
        cairo_line_to(cr, gx, y - r0);
        cairo_line_to(cr, x1 - 7, y - r1);
        cairo_line_to(cr, x1 - 7, y + r1);
        cairo_line_to(cr, gx, y + r0);
        cairo_line_to(cr, x0, y + r0 * 0.7);
        cairo_close_path(cr);
    };
    shaft();
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    SetRgb(cr, a);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    SetRgb(cr, b);
    for (double x = gx - 40; x < x1; x += 14) {
        cairo_move_to(cr, x, y + guard);
        cairo_line_to(cr, x + 7, y + guard);
        cairo_line_to(cr, x + 7 + guard * 0.8, y - guard);
        cairo_line_to(cr, x + guard * 0.8, y - guard);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    // Roundness: light along the top, shade along the bottom.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y - r0, 0, y + r0);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0.1, 0.45);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    // Coronel: the blunt three-pronged crown of a tourney lance.
    cairo_move_to(cr, x1 - 8, y - r1 - 1);
    cairo_line_to(cr, x1 - 3, y - r1 - 4);
    cairo_line_to(cr, x1, y - r1 - 4);
    cairo_line_to(cr, x1 - 2, y);
    cairo_line_to(cr, x1, y + r1 + 4);
    cairo_line_to(cr, x1 - 3, y + r1 + 4);
    cairo_line_to(cr, x1 - 8, y + r1 + 1);
    cairo_close_path(cr);
    SetRgb(cr, kSteel);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Vamplate: the steel cone that guards the hand.
    cairo_move_to(cr, gx - 2, y - guard);
    cairo_curve_to(cr, gx + 6, y - guard * 0.9, gx + 16, y - r0 * 1.2, gx + 24, y - r0);
    cairo_line_to(cr, gx + 24, y + r0);
    cairo_curve_to(cr, gx + 16, y + r0 * 1.2, gx + 6, y + guard * 0.9, gx - 2, y + guard);
    cairo_close_path(cr);
    cairo_pattern_t* s = cairo_pattern_create_linear(0, y - guard, 0, y + guard);
    cairo_pattern_add_color_stop_rgb(s, 0, 0.95, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(s, 0.5, 0.70, 0.74, 0.80);
    cairo_pattern_add_color_stop_rgb(s, 1, 0.35, 0.39, 0.45);
    cairo_set_source(cr, s);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(s);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, gx - 4, y - guard, 3, guard * 2);
    SetRgb(cr, kGold);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

}  // namespace cv::assetgen
