// The lance and the shield.
#include <algorithm>
#include <cmath>

#include "knightgen/geometry.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

namespace {

uint32_t TipColour(const std::string& tip) {
    if (tip == "gold") return 0xF0C030;
    if (tip == "silver") return 0xE8F4FF;
    return 0xC8D0DC;
}

// Shaft radius at s (0 at the grip, positive towards the tip).
double Radius(double s, double front, double back) {
    if (s < 0) return 3.0 - 0.6 * (-s / back);
    const double t = s / front;
    return 4.0 - 2.4 * t;
}

}  // namespace

RgbImage PaintLance(const Item& item) {
    const uint32_t c0 = item.Colour(0), c1 = item.Colour(1), vam = item.Colour(2);
    const int vamplate = std::stoi(item.Option("vamplate", "1"));
    const uint32_t tip = TipColour(item.Option("tip", "steel"));
    const bool glow = item.Has("glow");
    const uint32_t line = glow ? 0x3050A0 : kOutline;
    const std::string& pat = item.pattern;
    std::vector<RgbImage> frames;
    for (int f = 0; f < kLanceFrames; ++f) {
        const LancePose p = LanceFramePose(f);
        Canvas canvas(kLanceW, kLanceH);
        cairo_t* cr = canvas.cr();
        cairo_translate(cr, kLanceW / 2.0 + p.grip.x, kLanceH / 2.0 + p.grip.y);
        cairo_rotate(cr, p.angle * M_PI / 180);
        // lance coordinates: s along the shaft (x), v across (y)
        std::vector<Pt> shaft;
        const int steps = 24;
        for (int i = 0; i <= steps; ++i) {
            const double s = -p.back + (p.front + p.back) * i / steps;
            shaft.push_back({s, -Radius(s, p.front, p.back)});
        }
        for (int i = steps; i >= 0; --i) {
            const double s = -p.back + (p.front + p.back) * i / steps;
            shaft.push_back({s, Radius(s, p.front, p.back)});
        }
        PolygonPath(cr, shaft);
        SetRgb(cr, line);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_save(cr);
        PolygonPath(cr, shaft);
        cairo_clip(cr);
        SetRgb(cr, c0);
        cairo_paint(cr);
        SetRgb(cr, c1);
        if (pat == "plain") {
            cairo_set_line_width(cr, 0.8);
            for (int i = 0; i < 4; ++i) {
                MoveTo(cr, {-p.back + 20.0 * i, -1.2 + i % 2});
                LineTo(cr, {p.front - 30.0 * i, 0.6 - i % 2});
            }
            cairo_stroke(cr);
        } else if (pat == "bands") {
            for (double s = 10; s < p.front; s += 28) {
                cairo_rectangle(cr, s, -6, 14, 12);
                cairo_fill(cr);
            }
        } else if (pat == "spiral") {
            for (double s = -p.back; s < p.front; s += 14) {
                PolygonPath(cr, {{s, -6}, {s + 7, -6}, {s + 13, 6}, {s + 6, 6}});
                cairo_fill(cr);
            }
        } else if (pat == "chevrons") {
            for (double s = 8; s < p.front; s += 18) {
                PolygonPath(cr,
                            {{s, -6}, {s + 6, -6}, {s + 12, 0}, {s + 6, 6}, {s, 6}, {s + 6, 0}});
                cairo_fill(cr);
            }
        } else {  // quarters: lengthwise halves, ringed
            cairo_rectangle(cr, -p.back, 0, p.front + p.back, 6);
            cairo_fill(cr);
            SetRgb(cr, vam);
            for (double s = 30; s < p.front; s += 46) {
                cairo_rectangle(cr, s, -6, 3, 12);
                cairo_fill(cr);
            }
        }
        // roundness: a light line above, a shadow below
        SetRgb(cr, 0xFFFFFF, 0.35);
        cairo_rectangle(cr, -p.back, -2.6, p.front + p.back, 1.2);
        cairo_fill(cr);
        SetRgb(cr, 0x000000, 0.25);
        cairo_rectangle(cr, -p.back, 1.4, p.front + p.back, 3);
        cairo_fill(cr);
        cairo_restore(cr);
        // grip binding behind the vamplate
        Polygon(cr, {{-12, -3.4}, {3, -3.4}, {3, 3.4}, {-12, 3.4}}, 0x5A3420, line, 1.1);
        // vamplate: the funnel that shields the hand, wide end towards the hand
        const double vlen = 10 + 5 * vamplate;
        const double vr = 8 + vamplate;
        Polygon(cr,
                {{4, -vr},
                 {4 + vlen, -Radius(4 + vlen, p.front, p.back) - 0.5},
                 {4 + vlen, Radius(4 + vlen, p.front, p.back) + 0.5},
                 {4, vr}},
                vam, line, 1.5);
        SetRgb(cr, Shade(vam, 1.45));
        cairo_set_line_width(cr, 1.3);
        MoveTo(cr, {5.5, -vr + 2});
        LineTo(cr, {3 + vlen, -2.5});
        cairo_stroke(cr);
        Polygon(cr, {{2.5, -vr - 0.5}, {5.5, -vr - 0.5}, {5.5, vr + 0.5}, {2.5, vr + 0.5}},
                Shade(vam, 0.75), line, 1.1);
        // coronel: the blunt crowned tip of a jousting lance
        const double e = p.front;
        Polygon(cr,
                {{e - 6, -2.6},
                 {e, -3.8},
                 {e + 5, -4.8},
                 {e + 3.5, -1.2},
                 {e + 6, 0},
                 {e + 3.5, 1.2},
                 {e + 5, 4.8},
                 {e, 3.8},
                 {e - 6, 2.6}},
                tip, line, 1.2);
        if (glow) {
            SetRgb(cr, 0xE8F4FF);
            for (double s = 20; s < p.front; s += 34) {
                cairo_arc(cr, s, -1, 1.4, 0, 2 * M_PI);
                cairo_fill(cr);
            }
        }
        frames.push_back(canvas.Keyed(line));
    }
    return StackFrames(frames);
}

namespace {

// The heater: flat top, sides curving into the point.
void HeaterPath(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, -15, -17);
    cairo_line_to(cr, 15, -17);
    cairo_curve_to(cr, 15, 2, 10, 12, 0, 20);
    cairo_curve_to(cr, -10, 12, -15, 2, -15, -17);
    cairo_close_path(cr);
}

void Division(cairo_t* cr, const std::string& d, uint32_t charge) {
    SetRgb(cr, charge);
    auto poly = [&](std::vector<Pt> pts) {
        PolygonPath(cr, pts);
        cairo_fill(cr);
    };
    auto band = [&](Pt a, Pt b, double w) {
        cairo_new_path(cr);
        MoveTo(cr, a);
        LineTo(cr, b);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    };
    if (d == "fess")
        band({-20, 0}, {20, 0}, 10);
    else if (d == "pale")
        band({0, -20}, {0, 22}, 10);
    else if (d == "bend")
        band({-18, -20}, {18, 18}, 9);
    else if (d == "bendsinister")
        band({18, -20}, {-18, 18}, 9);
    else if (d == "chevron")
        poly({{-20, 10}, {0, -8}, {20, 10}, {20, 20}, {0, 2}, {-20, 20}});
    else if (d == "chief")
        poly({{-20, -20}, {20, -20}, {20, -7}, {-20, -7}});
    else if (d == "cross") {
        band({0, -20}, {0, 22}, 7);
        band({-20, -3}, {20, -3}, 7);
    } else if (d == "saltire") {
        band({-18, -20}, {18, 18}, 6.5);
        band({18, -20}, {-18, 18}, 6.5);
    } else if (d == "perpale")
        poly({{0, -20}, {20, -20}, {20, 22}, {0, 22}});
    else if (d == "perfess")
        poly({{-20, -1}, {20, -1}, {20, 22}, {-20, 22}});
    else if (d == "perbend")
        poly({{-20, -20}, {20, -20}, {20, 20}});
    else if (d == "quarterly") {
        poly({{0, -20}, {20, -20}, {20, -1}, {0, -1}});
        poly({{-20, -1}, {0, -1}, {0, 22}, {-20, 22}});
    } else if (d == "pile")
        poly({{-9, -20}, {9, -20}, {0, 14}});
    else if (d == "paly") {
        for (int x = -15; x < 16; x += 10)
            poly({{double(x), -20}, {x + 5.0, -20}, {x + 5.0, 22}, {double(x), 22}});
    } else if (d == "barry") {
        for (int y = -17; y < 22; y += 8)
            poly({{-20, double(y)}, {20, double(y)}, {20, y + 4.0}, {-20, y + 4.0}});
    } else if (d == "bendy") {
        for (int k = -40; k < 40; k += 11) band({-20.0 + k, -20}, {20.0 + k, 20}, 5.5);
    } else if (d == "chequy") {
        for (int y = -17; y < 22; y += 6)
            for (int x = -15; x < 16; x += 6)
                if (((x + 15) / 6 + (y + 17) / 6) % 2 == 0)
                    poly({{double(x), double(y)},
                          {x + 6.0, double(y)},
                          {x + 6.0, y + 6.0},
                          {double(x), y + 6.0}});
    } else if (d == "lozengy") {
        for (int y = -20; y < 24; y += 10)
            for (int x = -18; x < 20; x += 8)
                poly({{double(x), y - 5.0},
                      {x + 4.0, double(y)},
                      {double(x), y + 5.0},
                      {x - 4.0, double(y)}});
    } else if (d == "gyronny") {
        for (int k = 0; k < 8; k += 2) {
            const Pt a = Rotate({0, -40}, 45.0 * k), b = Rotate({0, -40}, 45.0 * (k + 1));
            poly({{0, -1}, a + Pt{0, -1}, b + Pt{0, -1}});
        }
    } else if (d == "roundel") {
        cairo_new_path(cr);
        cairo_arc(cr, 0, -1, 8, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (d == "bordure") {
        HeaterPath(cr);
        cairo_set_line_width(cr, 9);
        cairo_stroke(cr);
    }
}

}  // namespace

RgbImage PaintShield(const Item& item) {
    const uint32_t field = item.Colour(0), charge = item.Colour(1), boss = item.Colour(2);
    const std::string rim = item.Option("rim", "steel");
    const uint32_t rimColour = rim == "gold" ? 0xF0C030 : rim == "silver" ? 0xE8F4FF : 0xB4BECC;
    const bool glow = item.Has("glow");
    const uint32_t line = glow ? 0x3050A0 : kOutline;
    std::vector<RgbImage> frames;
    for (int f = 0; f < kShieldFrames; ++f) {
        Canvas canvas(kShieldW, kShieldH);
        cairo_t* cr = canvas.cr();
        cairo_translate(cr, kShieldW / 2.0, kShieldH / 2.0 - 1);
        cairo_rotate(cr, ShieldAngle(f) * M_PI / 180);
        HeaterPath(cr);
        SetRgb(cr, line);
        cairo_set_line_width(cr, 4.2);
        cairo_stroke(cr);
        cairo_save(cr);
        HeaterPath(cr);
        cairo_clip(cr);
        SetRgb(cr, field);
        cairo_paint(cr);
        Division(cr, item.pattern, charge);
        if (item.pattern == "plain") {
            // a plain shield shows its boss and planks or plates
            SetRgb(cr, Shade(field, 0.8));
            cairo_set_line_width(cr, 1);
            for (int x = -10; x <= 10; x += 7) {
                MoveTo(cr, {double(x), -17});
                LineTo(cr, {double(x), 20});
            }
            cairo_stroke(cr);
            Disc(cr, {0, -1}, 4.5, boss, line, 1.2);
        }
        // light from the upper left
        SetRgb(cr, 0xFFFFFF, 0.22);
        cairo_rectangle(cr, -15, -17, 8, 40);
        cairo_fill(cr);
        SetRgb(cr, 0x000000, 0.16);
        cairo_rectangle(cr, 8, -17, 8, 40);
        cairo_fill(cr);
        cairo_restore(cr);
        HeaterPath(cr);
        SetRgb(cr, rimColour);
        cairo_set_line_width(cr, 2.2);
        cairo_stroke(cr);
        frames.push_back(canvas.Keyed(line));
    }
    return StackFrames(frames);
}

}  // namespace cv::knightgen
