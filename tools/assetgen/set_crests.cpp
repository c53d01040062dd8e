// Set "crests": the five heraldic shields of the five knights, and the frame that marks
// the chosen one.
#include <cmath>
#include <functional>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"
#include "assetgen/textures.h"

namespace cv::assetgen {

namespace {

constexpr int kW = 56, kH = 64;

void ShieldPath(cairo_t* cr, double inset) {
    const double l = inset, r = kW - inset, t = inset, b = kH - inset, m = kW / 2.0;
    cairo_move_to(cr, l, t);
    cairo_line_to(cr, r, t);
    cairo_line_to(cr, r, t + (b - t) * 0.42);
    cairo_curve_to(cr, r, t + (b - t) * 0.78, m + 8, b - 4, m, b);
    cairo_curve_to(cr, m - 8, b - 4, l, t + (b - t) * 0.78, l, t + (b - t) * 0.42);
    cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double ro, int points = 5) {
    const double ri = ro * 0.42;
    for (int i = 0; i < points * 2; ++i) {
        double a = -M_PI / 2 + i * M_PI / points, rad = i % 2 ? ri : ro;
        if (i == 0)
            cairo_move_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
        else
            cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

void FleurDeLis(cairo_t* cr, double cx, double cy, double s) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s / 20.0, s / 20.0);
    // Centre petal.
    cairo_move_to(cr, 0, -10);
    cairo_curve_to(cr, 5, -5, 5, 0, 1.5, 4);
    cairo_line_to(cr, -1.5, 4);
    cairo_curve_to(cr, -5, 0, -5, -5, 0, -10);
    // Side petals.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, side * 1.5, 3);
        cairo_curve_to(cr, side * 4, -4, side * 11, -5, side * 10, 1);
        cairo_curve_to(cr, side * 9.5, 4, side * 7, 4, side * 6.5, 2);
        cairo_curve_to(cr, side * 6, 5, side * 3, 6, side * 1.5, 7);
        cairo_close_path(cr);
    }
    // Band and foot.
    cairo_rectangle(cr, -6, 4, 12, 2.6);
    cairo_move_to(cr, -1.5, 6.6);
    cairo_line_to(cr, 1.5, 6.6);
    cairo_line_to(cr, 3, 10);
    cairo_line_to(cr, -3, 10);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void Crescent(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy - r * 0.35, r * 0.78, 2 * M_PI, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

Texture Crest(const char* name, const std::function<void(cairo_t*)>& field,
              const std::function<void(cairo_t*)>& charge, uint32_t chargeColour) {
    Canvas c(kW, kH);
    cairo_t* cr = c.cr();
    ShieldPath(cr, 0.5);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    ShieldPath(cr, 2);
    SetRgb(cr, kGold);
    cairo_fill(cr);
    ShieldPath(cr, 4);
    cairo_save(cr);
    cairo_clip(cr);
    field(cr);
    cairo_new_path(cr);
    charge(cr);
    SetRgb(cr, chargeColour);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // A light from the upper left gives the shield its curve.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(kW * 0.3, kH * 0.2, 2, kW * 0.45, kH * 0.45, kH * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.3);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    return {name, c.Keyed(kNavy), 1};
}

void Fill(cairo_t* cr, uint32_t colour) {
    SetRgb(cr, colour);
    cairo_paint(cr);
}

// The frame round the crest a player has chosen: a gold rim with a glow, open in the
// middle so that the crest shows whole whichever of the two is drawn above.
Texture CrestFrame() {
    constexpr int w = kW + 12, h = kH + 12;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    RoundedRect(cr, 1, 1, w - 2, h - 2, 8);
    RoundedRect(cr, 5.5, 5.5, w - 11, h - 11, 5);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    VerticalGradient(cr, 1, h - 1, kGoldPale, kGoldDark);
    cairo_fill(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    RoundedRect(cr, 1, 1, w - 2, h - 2, 8);
    cairo_stroke(cr);
    RoundedRect(cr, 5.5, 5.5, w - 11, h - 11, 5);
    cairo_stroke(cr);
    return {"crestframe", c.Keyed(kNavy), 1};
}

}  // namespace

TextureList MakeCrestsSet(const std::string&) {
    TextureList out;
    // 1: azure, a cross or.
    out.push_back(Crest(
        "crest1", [](cairo_t* cr) { Fill(cr, kRoyal); },
        [](cairo_t* cr) {
            cairo_rectangle(cr, kW / 2.0 - 5, 0, 10, kH);
            cairo_rectangle(cr, 0, 22, kW, 10);
        },
        kGold));
    // 2: gules, a chevron argent between three mullets or.
    out.push_back(Crest(
        "crest2", [](cairo_t* cr) { Fill(cr, kGules); },
        [](cairo_t* cr) {
            cairo_move_to(cr, 0, 44);
            cairo_line_to(cr, kW / 2.0, 20);
            cairo_line_to(cr, kW, 44);
            cairo_line_to(cr, kW, 54);
            cairo_line_to(cr, kW / 2.0, 30);
            cairo_line_to(cr, 0, 54);
            cairo_close_path(cr);
            SetRgb(cr, kArgent);
            cairo_fill_preserve(cr);
            SetRgb(cr, kNavy);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            Star(cr, 14, 14, 6);
            Star(cr, kW - 14, 14, 6);
            Star(cr, kW / 2.0, 46, 6);
        },
        kGold));
    // 3: quarterly or and vert.
    out.push_back(Crest(
        "crest3",
        [](cairo_t* cr) {
            Fill(cr, kGold);
            SetRgb(cr, kVert);
            cairo_rectangle(cr, kW / 2.0, 0, kW / 2.0, 28);
            cairo_rectangle(cr, 0, 28, kW / 2.0, kH);
            cairo_fill(cr);
        },
        [](cairo_t* cr) { cairo_arc(cr, kW / 2.0, 28, 7, 0, 2 * M_PI); }, kGules));
    // 4: per bend sable and argent, a fleur-de-lis or.
    out.push_back(Crest(
        "crest4",
        [](cairo_t* cr) {
            Fill(cr, kArgent);
            SetRgb(cr, kSable);
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, kW, kH);
            cairo_line_to(cr, kW, 0);
            cairo_close_path(cr);
            cairo_fill(cr);
        },
        [](cairo_t* cr) { FleurDeLis(cr, kW / 2.0, 28, 34); }, kGold));
    // 5: purpure, a crescent argent under a bar or.
    out.push_back(Crest(
        "crest5",
        [](cairo_t* cr) {
            Fill(cr, kPurpure);
            SetRgb(cr, kGold);
            cairo_rectangle(cr, 0, 10, kW, 7);
            cairo_fill(cr);
        },
        [](cairo_t* cr) { Crescent(cr, kW / 2.0, 38, 13); }, kArgent));
    out.push_back(CrestFrame());
    return out;
}

}  // namespace cv::assetgen
