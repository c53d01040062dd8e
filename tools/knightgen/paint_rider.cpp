// The rider: the armoured body in 24 poses, the five characters' helmets on the same
// registration, and the two arms that the figure places on the body in the riding
// poses. Plate is the armour's metal, the surcoat carries its colours and division.
#include <algorithm>
#include <cmath>

#include "knightgen/geometry.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

namespace {

struct Armour {
    uint32_t metal, metalDark, coat, coat2, plume, trim;
    std::string division;
    bool gold;
};

Armour ArmourOf(const Item& item) {
    Armour a;
    a.metal = item.Colour(0);
    a.metalDark = Shade(a.metal, 0.62);
    a.coat = item.Colour(1);
    a.coat2 = item.Colour(2);
    a.plume = item.Colour(3);
    a.division = item.pattern;
    a.gold = item.Option("trim") == "gold";
    a.trim = a.gold ? 0xF0C030 : Shade(a.coat, 0.7);
    return a;
}

// The surcoat's colours inside the current clip, in torso coordinates (x along the
// torso's forward side, y down the torso from the shoulders).
void SurcoatPattern(cairo_t* cr, const Armour& a, double len) {
    SetRgb(cr, a.coat);
    cairo_paint(cr);
    SetRgb(cr, a.coat2);
    const std::string& d = a.division;
    if (d == "perpale") {
        cairo_rectangle(cr, 0, -40, 40, 100);
        cairo_fill(cr);
    } else if (d == "quarterly") {
        cairo_rectangle(cr, 0, -40, 40, 40 + len * 0.45);
        cairo_fill(cr);
        cairo_rectangle(cr, -40, len * 0.45, 40, 60);
        cairo_fill(cr);
    } else if (d == "barry") {
        for (double y = 2; y < len + 20; y += 9) {
            cairo_rectangle(cr, -40, y, 80, 4.5);
            cairo_fill(cr);
        }
    } else if (d == "chevron") {
        cairo_new_path(cr);
        MoveTo(cr, {-20, len * 0.75});
        LineTo(cr, {0, len * 0.3});
        LineTo(cr, {20, len * 0.75});
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
}

void Plume(cairo_t* cr, Pt head, double tilt, uint32_t colour) {
    const Pt base = head + Rotate({-5, -9}, tilt);
    for (int i = 0; i < 3; ++i) {
        const Pt tip = base + Rotate({-14.0 - 3 * i, -10.0 + 6 * i}, tilt);
        const Pt mid = base + Rotate({-6.0 - i, -14.0 + 4 * i}, tilt);
        cairo_new_path(cr);
        MoveTo(cr, base);
        cairo_curve_to(cr, mid.x, mid.y, mid.x, mid.y, tip.x, tip.y);
        SetRgb(cr, kOutline);
        cairo_set_line_width(cr, 6.5);
        cairo_stroke_preserve(cr);
        SetRgb(cr, i == 1 ? Shade(colour, 1.25) : colour);
        cairo_set_line_width(cr, 4.2);
        cairo_stroke(cr);
    }
}

void Torso(cairo_t* cr, const Armour& a, const Pose& p) {
    const Pt axis = p.hip - p.shoulder;
    const double len = Length(axis);
    const double ang = std::atan2(axis.y, axis.x) - M_PI / 2;  // torso "down" = +y
    cairo_save(cr);
    cairo_translate(cr, p.shoulder.x, p.shoulder.y);
    cairo_rotate(cr, ang);
    // torso coordinates: +y down the torso towards the hip, +x the rider's front
    const std::vector<Pt> chest = {{-9, -1},       {8, -2},       {10.5, len * 0.45},
                                   {7.5, len + 1}, {-8, len + 1}, {-10.5, len * 0.4}};
    const std::vector<Pt> skirt = {{-10, len - 3}, {9, len - 3}, {15, len + 12}, {-14, len + 12}};
    auto both = [&]() {
        PolygonPath(cr, chest);
        cairo_new_sub_path(cr);
        for (size_t i = 0; i < skirt.size(); ++i) i ? LineTo(cr, skirt[i]) : MoveTo(cr, skirt[i]);
        cairo_close_path(cr);
    };
    both();
    SetRgb(cr, kOutline);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_save(cr);
    both();
    cairo_clip(cr);
    SurcoatPattern(cr, a, len);
    if (a.division == "bordure") {
        both();
        SetRgb(cr, a.coat2);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    }
    // shading on the back edge
    SetRgb(cr, 0x000000, 0.18);
    cairo_rectangle(cr, -14, -4, 5, len + 20);
    cairo_fill(cr);
    cairo_restore(cr);
    // belt
    SetRgb(cr, a.gold ? 0xF0C030 : 0x4A2A18);
    cairo_set_line_width(cr, 2.6);
    MoveTo(cr, {-10, len - 4});
    LineTo(cr, {9.5, len - 4.5});
    cairo_stroke(cr);
    if (a.gold) {
        SetRgb(cr, 0xF0C030);
        cairo_set_line_width(cr, 1.4);
        MoveTo(cr, {-12, len + 10});
        LineTo(cr, {12.5, len + 10});
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Limb(cairo_t* cr, Pt a, Pt b, Pt c, double w1, double w2, uint32_t metal, uint32_t dark) {
    Capsule(cr, a, b, w1, metal, kOutline);
    Capsule(cr, b, c, w2, metal, kOutline);
    Disc(cr, b, w2 * 0.62, Shade(metal, 1.2), dark, 1.2);
}

void Sabaton(cairo_t* cr, Pt knee, Pt foot, uint32_t metal, bool stirrup) {
    Pt d = foot - knee;
    d = d * (1.0 / std::max(1e-6, Length(d)));
    const Pt fwd{-d.y, d.x};  // perpendicular, towards the toes
    const Pt toe = foot + fwd * -7.5;
    Polygon(cr, {foot + d * -2 + fwd * 3, foot + fwd * 3 + d * 2.5, toe + d * 1.5, toe - d * 1},
            metal, kOutline, 1.3);
    if (stirrup) {
        SetRgb(cr, 0x3A3A40);
        cairo_set_line_width(cr, 1.8);
        MoveTo(cr, foot + Pt{-4, 3});
        LineTo(cr, foot + Pt{5, 3});
        cairo_stroke(cr);
    }
}

// An arm of three joints with the pauldron and gauntlet.
void Arm(cairo_t* cr, Pt shoulder, Pt elbow, Pt hand, uint32_t metal, uint32_t trim,
         bool pauldron) {
    Capsule(cr, shoulder, elbow, 8.5, metal, kOutline);
    Capsule(cr, elbow, hand, 7.6, metal, kOutline);
    Disc(cr, elbow, 3.0, Shade(metal, 1.25), kOutline, 1.0);
    // gauntlet: a cuff and the fist
    Capsule(cr, Lerp(elbow, hand, 0.72), hand, 8.6, Shade(metal, 0.85), kOutline, 1.2);
    Disc(cr, hand, 4.6, Shade(metal, 0.75), kOutline, 1.3);
    if (pauldron) {
        cairo_new_path(cr);
        cairo_arc(cr, shoulder.x, shoulder.y + 1, 8.2, M_PI * 0.9, M_PI * 2.15);
        cairo_close_path(cr);
        SetRgb(cr, metal);
        cairo_fill_preserve(cr);
        SetRgb(cr, kOutline);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        SetRgb(cr, trim);
        cairo_set_line_width(cr, 1.6);
        cairo_arc(cr, shoulder.x, shoulder.y + 1, 6.3, M_PI * 1.05, M_PI * 1.95);
        cairo_stroke(cr);
    }
}

}  // namespace

RgbImage PaintBody(const Item& item) {
    const Armour a = ArmourOf(item);
    std::vector<RgbImage> frames;
    for (int f = 0; f < kRiderFrames; ++f) {
        const Pose p = RiderPose(f);
        Canvas canvas(kRiderW, kRiderH);
        cairo_t* cr = canvas.cr();
        cairo_translate(cr, kRiderW / 2.0, kRiderH / 2.0);
        const uint32_t far = Shade(a.metal, 0.7);
        if (!p.mounted) {
            Limb(cr, p.hip, p.farKnee, p.farFoot, 9, 7, far, a.metalDark);
            Sabaton(cr, p.farKnee, p.farFoot, far, false);
        }
        if (p.drawArms) Arm(cr, p.shoulder + Pt{2, -1}, p.farElbow, p.farHand, far, a.trim, false);
        Plume(cr, p.head, p.headTilt, a.plume);
        Limb(cr, p.hip, p.knee, p.foot, 9.5, 7.5, a.metal, a.metalDark);
        Sabaton(cr, p.knee, p.foot, a.metal, p.mounted);
        Torso(cr, a, p);
        // gorget between torso and helmet
        Capsule(cr, p.shoulder, Lerp(p.shoulder, p.head, 0.45), 8, a.metal, kOutline, 1.3);
        if (p.drawArms) Arm(cr, p.shoulder, p.nearElbow, p.nearHand, a.metal, a.trim, true);
        frames.push_back(canvas.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage PaintHead(const Item& item) {
    const uint32_t metal = item.Colour(0), crest = item.Colour(1), trim = item.Colour(2);
    const uint32_t dark = Shade(metal, 0.55);
    const std::string& kind = item.pattern;
    std::vector<RgbImage> frames;
    for (int f = 0; f < kRiderFrames; ++f) {
        const Pose p = RiderPose(f);
        Canvas canvas(kRiderW, kRiderH);
        cairo_t* cr = canvas.cr();
        cairo_translate(cr, kRiderW / 2.0 + p.head.x, kRiderH / 2.0 + p.head.y);
        cairo_rotate(cr, p.headTilt * M_PI / 180);
        // mantling: the cloth that flows from the helmet's crown behind the rider
        {
            cairo_new_path(cr);
            MoveTo(cr, {-2, -11});
            cairo_curve_to(cr, -14, -12, -18, -2, -17, 8);
            cairo_curve_to(cr, -13, 4, -10, 6, -8, 9);
            cairo_curve_to(cr, -9, 0, -6, -6, 2, -8);
            cairo_close_path(cr);
            SetRgb(cr, crest);
            cairo_fill_preserve(cr);
            SetRgb(cr, kOutline);
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
            SetRgb(cr, trim);
            cairo_set_line_width(cr, 1.3);
            MoveTo(cr, {-16, 7});
            cairo_curve_to(cr, -13, 3, -10, 5, -8, 8);
            cairo_stroke(cr);
        }
        std::vector<Pt> shell;
        if (kind == "greathelm") {
            shell = {{-10, -12}, {9, -12}, {10, 9}, {-10, 9}, {-11, -2}};
        } else if (kind == "bascinet") {
            shell = {{-4, -18}, {6, -8}, {14, 0}, {9, 5}, {9, 9}, {-10, 10}, {-11, -4}};
        } else if (kind == "sallet") {
            shell = {{-8, -12}, {6, -12}, {10, -4}, {10, 6}, {-6, 6}, {-17, 9}, {-12, -2}};
        } else if (kind == "frogmouth") {
            shell = {{-9, -14}, {2, -15}, {11, -6}, {8, -3}, {10, 10}, {-10, 10}, {-12, -2}};
        } else {  // armet
            shell = {{-9, -11}, {4, -12}, {10, -5}, {11, 3}, {6, 9}, {-9, 9}, {-11, -1}};
        }
        Polygon(cr, shell, metal, kOutline, 1.6);
        // highlight and shadow on the shell
        cairo_save(cr);
        PolygonPath(cr, shell);
        cairo_clip(cr);
        SetRgb(cr, Shade(metal, 1.5), 0.7);
        cairo_rectangle(cr, -4, -20, 3, 30);
        cairo_fill(cr);
        SetRgb(cr, dark, 0.45);
        cairo_rectangle(cr, -14, -20, 4, 32);
        cairo_fill(cr);
        cairo_restore(cr);
        // the sight: a dark slit towards the front
        SetRgb(cr, 0x0C0A14);
        cairo_set_line_width(cr, 2.2);
        if (kind == "frogmouth") {
            MoveTo(cr, {2, -5});
            LineTo(cr, {9, -4});
        } else if (kind == "bascinet") {
            MoveTo(cr, {2, -3});
            LineTo(cr, {10, -1});
        } else {
            MoveTo(cr, {1, -3});
            LineTo(cr, {9, -3});
        }
        cairo_stroke(cr);
        // breaths, rivets, trim
        SetRgb(cr, dark);
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, 5 + i * 1.8, 3 + i * 1.3, 0.7, 0, 2 * M_PI);
            cairo_fill(cr);
        }
        SetRgb(cr, trim);
        cairo_set_line_width(cr, 1.8);
        if (kind == "greathelm") {
            MoveTo(cr, {-1, -12});
            LineTo(cr, {-1, 9});
            cairo_stroke(cr);
            // crest: a fan on a twisted wreath
            Polygon(cr, {{-8, -13}, {8, -13}, {7, -16}, {-8, -16}}, trim, kOutline, 1.1);
            Polygon(cr, {{-6, -16}, {6, -16}, {10, -26}, {0, -30}, {-10, -25}}, crest, kOutline,
                    1.3);
        } else if (kind == "armet") {
            Disc(cr, {-10, 6}, 3.6, trim, kOutline, 1.1);
            Polygon(cr, {{-3, -12}, {1, -12}, {-2, -28}, {-7, -26}}, crest, kOutline, 1.2);
        } else if (kind == "sallet") {
            Polygon(cr, {{-9, -13}, {6, -13}, {5, -16}, {-8, -16}}, crest, kOutline, 1.1);
            MoveTo(cr, {-8, 5});
            LineTo(cr, {9, 5});
            cairo_stroke(cr);
        } else if (kind == "bascinet") {
            Disc(cr, {-4, -18}, 2.4, crest, kOutline, 1.0);
            MoveTo(cr, {-10, 8});
            LineTo(cr, {9, 8});
            cairo_stroke(cr);
        } else {
            Polygon(cr, {{-6, -14}, {2, -15}, {0, -20}, {-8, -19}}, crest, kOutline, 1.1);
            MoveTo(cr, {-10, 8});
            LineTo(cr, {9, 8});
            cairo_stroke(cr);
        }
        frames.push_back(canvas.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage PaintRightArm(const Item& item) {
    const Armour a = ArmourOf(item);
    std::vector<RgbImage> frames;
    for (int f = 0; f < kRightArmFrames; ++f) {
        const ArmPose p = RightArmPose(f);
        Canvas canvas(kArmW, kArmH);
        cairo_translate(canvas.cr(), kArmW / 2.0, kArmH / 2.0);
        Arm(canvas.cr(), p.shoulder, p.elbow, p.hand, a.metal, a.trim, true);
        frames.push_back(canvas.Keyed(kOutline));
    }
    return StackFrames(frames);
}

RgbImage PaintLeftArm(const Item& item) {
    const Armour a = ArmourOf(item);
    std::vector<RgbImage> frames;
    for (int f = 0; f < kLeftArmFrames; ++f) {
        const ArmPose p = LeftArmPose(f);
        Canvas canvas(kArmW, kArmH);
        cairo_translate(canvas.cr(), kArmW / 2.0, kArmH / 2.0);
        Arm(canvas.cr(), p.shoulder, p.elbow, p.hand, Shade(a.metal, 0.72), a.trim, false);
        frames.push_back(canvas.Keyed(kOutline));
    }
    return StackFrames(frames);
}

}  // namespace cv::knightgen
