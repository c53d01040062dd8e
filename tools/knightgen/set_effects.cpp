// Effects and creatures. Additive pictures (spark, flare, glints) are glow on black,
// which adds nothing; the others are keyed.
#include <algorithm>
#include <cmath>

#include "knightgen/canvas.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

namespace {

void Glow(cairo_t* cr, Pt c, double r, double red, double green, double blue, double inner = 0) {
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x, c.y, inner, c.x, c.y, r);
    cairo_pattern_add_color_stop_rgba(p, 0, red, green, blue, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Ring(cairo_t* cr, Pt c, double r, double w, double red, double green, double blue) {
    cairo_pattern_t* p = cairo_pattern_create_radial(c.x, c.y, r - w, c.x, c.y, r + w);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, red, green, blue, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, c.x, c.y, r + w, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

struct Rng {
    uint32_t s;
    double Next() {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xFFFFFF) / double(0x1000000);
    }
};

// The lance glint: the figure puts the glint's centre 77 pixels below the lance's
// shaft (it measures from half the lance picture's width), so the star is drawn that
// far above the middle of its frame.
constexpr int kGlintW = 32, kGlintH = 176, kGlintLift = 77;

RgbImage Glint(double r, double g, double b) {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 13; ++f) {
        Canvas c(kGlintW, kGlintH);
        cairo_t* cr = c.cr();
        const double t = std::sin(M_PI * (f + 0.5) / 13.0);
        const Pt centre{kGlintW / 2.0, kGlintH / 2.0 - kGlintLift};
        Glow(cr, centre, 4 + 6 * t, r * 0.6, g * 0.6, b * 0.6);
        cairo_save(cr);
        cairo_translate(cr, centre.x, centre.y);
        cairo_rotate(cr, f * M_PI / 26);
        const double len = 4 + 10 * t;
        for (int k = 0; k < 4; ++k) {
            cairo_rotate(cr, M_PI / 2);
            cairo_move_to(cr, 0, -1.2);
            cairo_line_to(cr, len, 0);
            cairo_line_to(cr, 0, 1.2);
            cairo_close_path(cr);
        }
        cairo_set_source_rgb(cr, std::min(1.0, r + 0.4), std::min(1.0, g + 0.4),
                             std::min(1.0, b + 0.4));
        cairo_fill(cr);
        cairo_restore(cr);
        Glow(cr, centre, 2.5 * t + 1, 1, 1, 1);
        frames.push_back(c.OnBlack());
    }
    return StackFrames(frames);
}

RgbImage Lightning() {
    const int W = 96, H = 340;
    std::vector<RgbImage> frames;
    for (int f = 0; f < 4; ++f) {
        Canvas c(W, H);
        cairo_t* cr = c.cr();
        Rng rng{uint32_t(17 + f * 31)};
        std::vector<Pt> bolt{{W / 2.0 + (rng.Next() - 0.5) * 20, 0}};
        while (bolt.back().y < H - 6) {
            Pt n = bolt.back() + Pt{(rng.Next() - 0.5) * 26, 10 + rng.Next() * 18};
            n.x = std::clamp(n.x, 14.0, W - 14.0);
            n.y = std::min(n.y, H - 4.0);
            bolt.push_back(n);
        }
        auto stroke = [&](const std::vector<Pt>& pts, double w, uint32_t col) {
            cairo_new_path(cr);
            for (size_t i = 0; i < pts.size(); ++i) i ? LineTo(cr, pts[i]) : MoveTo(cr, pts[i]);
            SetRgb(cr, col);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        };
        std::vector<std::vector<Pt>> branches;
        for (size_t i = 2; i + 2 < bolt.size(); i += 3) {
            std::vector<Pt> br{bolt[i]};
            const double dir = rng.Next() < 0.5 ? -1 : 1;
            for (int k = 0; k < 3; ++k)
                br.push_back(br.back() + Pt{dir * (6 + rng.Next() * 10), 8 + rng.Next() * 12});
            branches.push_back(br);
        }
        for (auto& b : branches) stroke(b, 4, 0x9A78E8);
        stroke(bolt, 6.5, 0x9A78E8);
        for (auto& b : branches) stroke(b, 1.6, 0xF4F0FF);
        stroke(bolt, 2.8, 0xFFFFFF);
        frames.push_back(c.Keyed(0x9A78E8));
    }
    return StackFrames(frames);
}

RgbImage Bird() {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 2; ++f) {
        Canvas c(28, 18);
        cairo_t* cr = c.cr();
        const double wy = f == 0 ? -7 : 7;
        Polygon(cr, {{10, 9}, {4.0 + (f ? 2 : 0), 9 + wy}, {16, 9}}, 0x1E3A8A, kOutline,
                1.2);                                                   // far wing
        Polygon(cr, {{3, 7}, {8, 8}, {3, 11}}, 0x1E3A8A, kOutline, 1);  // tail
        Capsule(cr, {8, 9}, {19, 9}, 6, 0x2E5AC8, kOutline, 1.2);
        Disc(cr, {21, 8}, 3.4, 0x2E5AC8, kOutline, 1.1);
        Polygon(cr, {{24, 7}, {27, 8.5}, {24, 9.5}}, 0xF0B020, kOutline, 0.8);
        Capsule(cr, {13, 11}, {18, 11}, 2.4, 0xE05030, 0xE05030, 0.1);  // red breast
        Polygon(cr, {{11, 8}, {16.0 - (f ? 2 : 0), 8 + wy * 1.1}, {18, 8}}, 0x3A6AE0, kOutline,
                1.2);  // near wing
        Disc(cr, {22, 7.5}, 0.8, 0x000000, 0x000000, 0.2);
        frames.push_back(c.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage Bee() {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 2; ++f) {
        Canvas c(16, 14);
        cairo_t* cr = c.cr();
        Disc(cr, {7, f ? 6.5 : 3.5}, 3, 0xE8F4FF, 0x8090A8, 0.8);
        Capsule(cr, {4, 9}, {11, 9}, 5, 0xF0C020, kOutline, 1);
        SetRgb(cr, 0x201810);
        cairo_set_line_width(cr, 1.3);
        for (double x : {5.5, 8.0}) {
            cairo_move_to(cr, x, 6.8);
            cairo_line_to(cr, x, 11.2);
        }
        cairo_stroke(cr);
        Disc(cr, {12.5, 8.5}, 1.8, 0x201810, kOutline, 0.6);
        frames.push_back(c.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage Butterfly() {
    std::vector<RgbImage> frames;
    const double open[4] = {1.0, 0.55, 0.15, 0.55};
    for (int f = 0; f < 4; ++f) {
        Canvas c(20, 18);
        cairo_t* cr = c.cr();
        const double o = open[f];
        auto wing = [&](double dir, uint32_t col) {
            cairo_save(cr);
            cairo_translate(cr, 10, 10);
            cairo_scale(cr, 1, 1);
            Polygon(cr, {{0, 0}, {dir * 8 * o - 2, -8}, {dir * 9 * o + 1, -3}, {dir * 5 * o, 3}},
                    col, kOutline, 1);
            cairo_restore(cr);
        };
        wing(-1, 0xE87818);
        wing(1, 0xF09828);
        Capsule(cr, {7, 10}, {13, 10}, 2, 0x201810, kOutline, 0.6);
        SetRgb(cr, 0x201810);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, 13, 9.5);
        cairo_line_to(cr, 16, 7);
        cairo_stroke(cr);
        frames.push_back(c.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage Blood() {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 7; ++f) {
        Canvas c(48, 48);
        cairo_t* cr = c.cr();
        Rng rng{99};
        const double t = (f + 1) / 7.0;
        for (int i = 0; i < 11; ++i) {
            const double a = -M_PI * (0.1 + 0.8 * rng.Next()), v = 6 + 14 * rng.Next();
            const Pt p{24 + std::cos(a) * v * t * 1.2, 24 + std::sin(a) * v * t + 18 * t * t};
            const double r = (2.8 - 1.6 * t) * (0.7 + 0.6 * rng.Next());
            Disc(cr, p, std::max(0.9, r), 0xC01020, 0x600810, 0.8);
        }
        frames.push_back(c.Keyed(0x600810));
    }
    return StackFrames(frames);
}

}  // namespace

std::vector<Texture> MakeSpecfxSet() {
    std::vector<Texture> out;
    {
        Canvas c(9, 9);
        Glow(c.cr(), {4.5, 4.5}, 4.5, 1, 0.75, 0.3);
        Glow(c.cr(), {4.5, 4.5}, 2.2, 1, 1, 0.85);
        out.push_back({"specfx/spark", c.OnBlack(), 1});
    }
    {
        Canvas c(64, 64);
        Glow(c.cr(), {32, 32}, 32, 0.55, 0.5, 0.35);
        Glow(c.cr(), {32, 32}, 10, 1, 1, 0.9);
        out.push_back({"specfx/flare_main", c.OnBlack(), 1});
    }
    {
        Canvas c(32, 32);
        Ring(c.cr(), {16, 16}, 12, 3, 0.25, 0.45, 0.3);
        out.push_back({"specfx/flare_sec1", c.OnBlack(), 1});
    }
    {
        Canvas c(24, 24);
        Glow(c.cr(), {12, 12}, 12, 0.2, 0.3, 0.6, 6);
        out.push_back({"specfx/flare_sec2", c.OnBlack(), 1});
    }
    {
        Canvas c(40, 40);
        Ring(c.cr(), {20, 20}, 15, 4, 0.5, 0.3, 0.12);
        out.push_back({"specfx/flare_sec3", c.OnBlack(), 1});
    }
    {
        Canvas c(16, 16);
        Glow(c.cr(), {8, 8}, 8, 0.45, 0.2, 0.55, 3);
        out.push_back({"specfx/flare_sec4", c.OnBlack(), 1});
    }
    out.push_back({"specfx/lightning", Lightning(), 4});
    out.push_back({"specfx/alphastar", Glint(0.9, 0.8, 0.4), 13});
    out.push_back({"specfx/alphastar_r", Glint(0.95, 0.25, 0.2), 13});
    out.push_back({"specfx/alphastar_b", Glint(0.25, 0.45, 1.0), 13});
    out.push_back({"specfx/bird", Bird(), 2});
    out.push_back({"specfx/bee", Bee(), 2});
    out.push_back({"specfx/butterfly", Butterfly(), 4});
    out.push_back({"specfx/blood", Blood(), 7});
    return out;
}

}  // namespace cv::knightgen
