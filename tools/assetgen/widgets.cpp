#include "assetgen/widgets.h"

#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"

namespace cv::assetgen {

void PaintCloth(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    VerticalGradient(cr, y, y + h, kRoyalLight, kRoyal);
    cairo_paint(cr);
    // A diaper of thin gold lozenges, faint, so text and pictures stay in front.
    SetRgb(cr, kGold, 0.22);
    cairo_set_line_width(cr, 1);
    for (double d = -h; d < w + h; d += 16) {
        cairo_move_to(cr, x + d, y);
        cairo_line_to(cr, x + d + h, y + h);
        cairo_move_to(cr, x + d + h, y);
        cairo_line_to(cr, x + d, y + h);
    }
    cairo_stroke(cr);
    SetRgb(cr, kGoldPale, 0.35);
    for (double dx = 8; dx < w + 16; dx += 16)
        for (double dy = 8; dy < h + 16; dy += 16) {
            double px = x + dx + (std::fmod(dy, 32) < 16 ? 0 : 0), py = y + dy;
            cairo_arc(cr, px, py, 1.2, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

Texture MakeButton(const std::string& name, int w, int h, bool rivets) {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        const double r = h * 0.3;
        const double o = f == 1 ? 1 : 0;  // pressed: the face sinks
        RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
        SetRgb(cr, kNavy);
        cairo_fill(cr);
        RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, r - 1);
        SetRgb(cr, f == 2 ? kGoldPale : f == 1 ? kGoldDark : kGold);
        cairo_fill(cr);
        RoundedRect(cr, 3.5, 3.5 + o, w - 7, h - 7 - o, r - 2);
        cairo_clip(cr);
        uint32_t top = f == 2 ? 0x4E7EE8 : f == 1 ? 0x152E78 : kRoyalLight;
        uint32_t bottom = f == 2 ? 0x2448B8 : f == 1 ? 0x1C3C9C : 0x14307E;
        VerticalGradient(cr, 3 + o, h - 3, top, bottom);
        cairo_paint(cr);
        // Sheen on the upper half, gone when pressed.
        if (f != 1) {
            VerticalGradient(cr, 3, h / 2.0, 0xFFFFFF, top);
            cairo_paint_with_alpha(cr, 0.18);
        }
        cairo_reset_clip(cr);
        // Rivets at the ends, as on a tourney shield's rim.
        SetRgb(cr, f == 2 ? 0xFFFFFF : kGoldPale);
        for (double x : {r * 0.9 + 2, w - r * 0.9 - 2}) {
            if (!rivets) break;
            cairo_arc(cr, x, h / 2.0 + o, 1.6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        frames.push_back(c.Keyed(kNavy));
    }
    return {name, StackFrames(frames), 3};
}

Texture MakeRadioBox(const std::string& name, int s) {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(s, s);
        cairo_t* cr = c.cr();
        // A small heater shield.
        auto shield = [&](double inset) {
            double l = inset, rr = s - inset, t = inset, b = s - inset;
            cairo_move_to(cr, l, t);
            cairo_line_to(cr, rr, t);
            cairo_line_to(cr, rr, t + (b - t) * 0.45);
            cairo_curve_to(cr, rr, t + (b - t) * 0.8, (l + rr) / 2 + 2, b - 1, (l + rr) / 2, b);
            cairo_curve_to(cr, (l + rr) / 2 - 2, b - 1, l, t + (b - t) * 0.8, l,
                           t + (b - t) * 0.45);
            cairo_close_path(cr);
        };
        shield(0.5);
        SetRgb(cr, kNavy);
        cairo_fill(cr);
        shield(1.8);
        SetRgb(cr, f == 1 ? kGoldDark : kGold);
        cairo_fill(cr);
        shield(3.5);
        SetRgb(cr, f == 1 ? 0x102468 : kRoyal);
        cairo_fill(cr);
        if (f == 2) {
            // A gold mullet: the chosen one.
            double cx = s / 2.0, cy = s * 0.45, ro = s * 0.26, ri = ro * 0.42;
            for (int i = 0; i < 10; ++i) {
                double a = -M_PI / 2 + i * M_PI / 5, rad = i % 2 ? ri : ro;
                if (i == 0)
                    cairo_move_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
                else
                    cairo_line_to(cr, cx + rad * std::cos(a), cy + rad * std::sin(a));
            }
            cairo_close_path(cr);
            SetRgb(cr, kGoldPale);
            cairo_fill_preserve(cr);
            SetRgb(cr, kGoldDark);
            cairo_set_line_width(cr, 0.8);
            cairo_stroke(cr);
        }
        frames.push_back(c.Keyed(kNavy));
    }
    return {name, StackFrames(frames), 3};
}

Texture MakeEntryFrame(const std::string& name, int w, int h) {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        cairo_rectangle(cr, 0, 0, w, h);
        SetRgb(cr, kNavy);
        cairo_fill(cr);
        cairo_rectangle(cr, 1, 1, w - 2, h - 2);
        SetRgb(cr, f == 2 ? kGoldPale : f == 1 ? kGoldDark : kGold);
        cairo_fill(cr);
        cairo_rectangle(cr, 3, 3, w - 6, h - 6);
        VerticalGradient(cr, 3, h - 3, f == 1 ? kParchmentDark : kParchment,
                         f == 2 ? 0xFFF6DA : kParchmentDark);
        cairo_fill(cr);
        // An inner shadow along the top, as of a page set into a frame.
        cairo_rectangle(cr, 3, 3, w - 6, 2);
        SetRgb(cr, kWoodDark, 0.35);
        cairo_fill(cr);
        frames.push_back(c.Opaque(kNavy));
    }
    return {name, StackFrames(frames), 3};
}

Texture MakeArrowButton(const std::string& name, int s, ArrowDirection direction) {
    Texture base = MakeButton(name, s, s, false);
    std::vector<RgbImage> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(s, s);
        cairo_t* cr = c.cr();
        double o = f == 1 ? 1 : 0, m = s * 0.28;
        switch (direction) {
            case ArrowDirection::Up:
                cairo_move_to(cr, s / 2.0, m + o);
                cairo_line_to(cr, s - m, s - m + o);
                cairo_line_to(cr, m, s - m + o);
                break;
            case ArrowDirection::Down:
                cairo_move_to(cr, m, m + o);
                cairo_line_to(cr, s - m, m + o);
                cairo_line_to(cr, s / 2.0, s - m + o);
                break;
            case ArrowDirection::Left:
                cairo_move_to(cr, m, s / 2.0 + o);
                cairo_line_to(cr, s - m, m + o);
                cairo_line_to(cr, s - m, s - m + o);
                break;
            case ArrowDirection::Right:
                cairo_move_to(cr, s - m, s / 2.0 + o);
                cairo_line_to(cr, m, m + o);
                cairo_line_to(cr, m, s - m + o);
                break;
        }
        cairo_close_path(cr);
        SetRgb(cr, f == 2 ? 0xFFFFFF : kGoldPale);
        cairo_fill(cr);
        RgbImage arrow = c.Keyed(kGoldDark);
        RgbImage frame(s, s);
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                uint32_t v = arrow.Get(x, y);
                frame.Set(x, y, v != kColourKey ? v : base.image.Get(x, f * s + y));
            }
        frames.push_back(frame);
    }
    return {name, StackFrames(frames), 3};
}

Texture MakePlate(const std::string& name, int w, int h, uint32_t face, uint32_t edge) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const double r = std::min(h * 0.35, 10.0);
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, r);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, r - 1);
    SetRgb(cr, edge);
    cairo_fill(cr);
    RoundedRect(cr, 3.5, 3.5, w - 7, h - 7, r - 2);
    cairo_clip(cr);
    VerticalGradient(cr, 3, h - 3, Mix(face, 0xFFFFFF, 0.12), Mix(face, 0x000000, 0.25));
    cairo_paint(cr);
    cairo_reset_clip(cr);
    RoundedRect(cr, 5.5, 5.5, w - 11, h - 11, r - 3);
    SetRgb(cr, edge, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return {name, c.Keyed(kNavy), 1};
}

}  // namespace cv::assetgen
