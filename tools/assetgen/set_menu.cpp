// Set "menu": the screen art that the titles, the challenge intro and the results
// look up by name. Loaded during the splash, after "generic" and "font".
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/lance.h"
#include "assetgen/menu_equipment.h"
#include "assetgen/palette.h"
#include "assetgen/textures.h"
#include "assetgen/widgets.h"

namespace cv::assetgen {

namespace {

// "Tournament": the heading on a blue banner with gold fringe, 300 x 46.
Texture TournamentHeading() {
    const int w = 300, h = 46;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 2, 4);
    cairo_line_to(cr, w - 2, 4);
    cairo_line_to(cr, w - 14, h / 2.0);
    cairo_line_to(cr, w - 2, h - 4);
    cairo_line_to(cr, 2, h - 4);
    cairo_line_to(cr, 14, h / 2.0);
    cairo_close_path(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, 4, h - 4, kRoyalLight, kRoyal);
    cairo_fill(cr);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 18, 8);
    cairo_line_to(cr, w - 18, 8);
    cairo_move_to(cr, 18, h - 8);
    cairo_line_to(cr, w - 18, h - 8);
    cairo_stroke(cr);
    Lettering(cr, kFaceBlackletter, 34, "Tournament", w / 2.0, 33, kGoldPale, kGold, kNavy, 2);
    return {"tournament", c.Keyed(kNavy), 1};
}

// The herald's trumpet with its hanging banner, bell to the right, 110 x 64; drawn
// mirrored on the right-hand side.
Texture TournamentEdge() {
    const int w = 110, h = 64;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // Banner below the tube, swallow-tailed.
    cairo_move_to(cr, 22, 18);
    cairo_line_to(cr, 78, 18);
    cairo_line_to(cr, 78, 56);
    cairo_line_to(cr, 64, 48);
    cairo_line_to(cr, 50, 60);
    cairo_line_to(cr, 36, 48);
    cairo_line_to(cr, 22, 56);
    cairo_close_path(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, 18, 60, 0xE0404A, kGulesDark);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 50, 34, 8, 0, 2 * M_PI);
    SetRgb(cr, kGold);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Tube and bell.
    cairo_move_to(cr, 4, 14);
    cairo_line_to(cr, 84, 14);
    cairo_curve_to(cr, 94, 14, 100, 6, 107, 2);
    cairo_line_to(cr, 107, 30);
    cairo_curve_to(cr, 100, 26, 94, 19, 84, 19);
    cairo_line_to(cr, 4, 19);
    cairo_close_path(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, 2, 30, kGoldPale, kGoldDark);
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 12, 5, 9);
    SetRgb(cr, kGold);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return {"tournedge", c.Keyed(kNavy), 1};
}

// The result picture between "The Tiltmatch!" and "vs": two lances crossed behind a
// tourney helm, 220 x 110.
Texture ZenTiltmatch() {
    const int w = 220, h = 110;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_rotate(cr, side * 0.42);
        if (side > 0) cairo_scale(cr, -1, 1);
        DrawLance(cr, -104, 104, 0, 14, side < 0 ? kArgent : kGold, side < 0 ? kGules : kRoyal);
        cairo_restore(cr);
    }
    // The great helm: flat top, eye slit, breaths.
    const double cx = w / 2.0;
    cairo_move_to(cr, cx - 24, 26);
    cairo_line_to(cr, cx + 24, 26);
    cairo_line_to(cr, cx + 26, 78);
    cairo_curve_to(cr, cx + 16, 90, cx - 16, 90, cx - 26, 78);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 26, 0, cx + 26, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.45, 0.49, 0.56);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 0.95, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.40, 0.44, 0.50);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - 20, 46, 40, 4);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - 2, 26, 4, 60);
    SetRgb(cr, kGold);
    cairo_fill(cr);
    SetRgb(cr, kNavy);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, cx + 10, 60 + i * 6, 1.3, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Crest plume.
    cairo_move_to(cr, cx, 26);
    cairo_curve_to(cr, cx - 4, 12, cx + 10, 4, cx + 22, 8);
    cairo_curve_to(cr, cx + 12, 12, cx + 8, 18, cx + 8, 26);
    cairo_close_path(cr);
    SetRgb(cr, kGules);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    return {"zentiltmatch", c.Keyed(kNavy), 1};
}

// Results of a pass, 24 x 24 each: 0 struck shield, 1 miss, 2 struck body.
Texture ResultIcons() {
    std::vector<RgbImage> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(24, 24);
        cairo_t* cr = c.cr();
        if (f == 0) {
            cairo_move_to(cr, 4, 3);
            cairo_line_to(cr, 20, 3);
            cairo_line_to(cr, 20, 12);
            cairo_curve_to(cr, 20, 18, 14, 21, 12, 22);
            cairo_curve_to(cr, 10, 21, 4, 18, 4, 12);
            cairo_close_path(cr);
            SetRgb(cr, kRoyal);
            cairo_fill_preserve(cr);
            SetRgb(cr, kNavy);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            cairo_move_to(cr, 12, 4);
            cairo_line_to(cr, 10, 9);
            cairo_line_to(cr, 14, 12);
            cairo_line_to(cr, 11, 19);
            SetRgb(cr, kGoldPale);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        } else if (f == 1) {
            cairo_arc(cr, 12, 12, 9, 0, 2 * M_PI);
            SetRgb(cr, kNavy);
            cairo_set_line_width(cr, 3.5);
            cairo_stroke_preserve(cr);
            SetRgb(cr, kSilver);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            cairo_move_to(cr, 6, 18);
            cairo_line_to(cr, 18, 6);
            SetRgb(cr, kNavy);
            cairo_set_line_width(cr, 4);
            cairo_stroke_preserve(cr);
            SetRgb(cr, kSilver);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        } else {
            // A burst of red on a breastplate.
            cairo_move_to(cr, 5, 4);
            cairo_line_to(cr, 19, 4);
            cairo_curve_to(cr, 21, 12, 19, 19, 12, 22);
            cairo_curve_to(cr, 5, 19, 3, 12, 5, 4);
            cairo_close_path(cr);
            SetRgb(cr, kSteel);
            cairo_fill_preserve(cr);
            SetRgb(cr, kNavy);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            for (int i = 0; i < 16; ++i) {
                double a = i * M_PI / 8, r = i % 2 ? 3.5 : 8;
                if (i == 0)
                    cairo_move_to(cr, 12 + r * std::cos(a), 12 + r * std::sin(a));
                else
                    cairo_line_to(cr, 12 + r * std::cos(a), 12 + r * std::sin(a));
            }
            cairo_close_path(cr);
            SetRgb(cr, kGules);
            cairo_fill_preserve(cr);
            SetRgb(cr, kGulesDark);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        frames.push_back(c.Keyed(kNavy));
    }
    return {"resulticons", StackFrames(frames), 3};
}

// Stamina pips, 2 x 8: 0 high (green), 1 middle (gold), 2 low (red). Opaque.
Texture Stamina() {
    const uint32_t top[] = {0x70E070, kGoldPale, 0xFF8080};
    const uint32_t bottom[] = {kVert, kGold, kGules};
    RgbImage img(2, 24);
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 2; ++x) img.Set(x, f * 8 + y, Mix(top[f], bottom[f], y / 7.0));
    return {"stamina", img, 3};
}

// A parchment bubble with its tail; `tailLeft`: the tail leaves the lower left corner,
// otherwise it hangs from the middle of the bottom. `padTop` rows stay transparent.
enum class Tail { BottomLeft, BottomMiddle, RightTop };

Texture Bubble(const char* name, int w, int h, int padTop, Tail tail) {
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const bool side = tail == Tail::RightTop;
    const double top = padTop + 1.5, bottom = side ? h - 1.5 : h - 14.0, r = 14;
    const double right = side ? w - 16.0 : w - 1.5;
    RoundedRect(cr, 1.5, top, right - 1.5, bottom - top, r);
    if (tail == Tail::BottomLeft) {
        cairo_move_to(cr, 34, bottom - 1);
        cairo_line_to(cr, 4, h - 1.5);
        cairo_line_to(cr, 54, bottom - 1);
    } else if (tail == Tail::BottomMiddle) {
        cairo_move_to(cr, w / 2.0 - 12, bottom - 1);
        cairo_line_to(cr, w / 2.0 + 4, h - 1.5);
        cairo_line_to(cr, w / 2.0 + 10, bottom - 1);
    } else {
        // Towards a speaker standing to the right, at the height of his head.
        cairo_move_to(cr, right - 1, top + 14);
        cairo_line_to(cr, w - 1.5, top + 22);
        cairo_line_to(cr, right - 1, top + 34);
    }
    cairo_close_path(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, top, h, 0xFFF8E4, kParchment);
    cairo_fill(cr);
    return {name, c.Keyed(kNavy), 1};
}

// One step of a volume gauge, 14 x 16: 0 low, 1 middle, 2 high, 3 greyed (no sound).
// Steps stand 16 pixels apart, so two columns of the frame's inside show between them.
Texture VolumeStep() {
    const uint32_t top[] = {0x9CF09C, kGoldPale, 0xFFA0A0, 0xB8B8B8};
    const uint32_t bottom[] = {kVert, kGold, kGules, 0x6A6A6A};
    std::vector<RgbImage> frames;
    for (int f = 0; f < 4; ++f) {
        Canvas c(14, 16);
        cairo_t* cr = c.cr();
        RoundedRect(cr, 0.5, 0.5, 13, 15, 3);
        SetRgb(cr, kNavy);
        cairo_fill(cr);
        RoundedRect(cr, 2, 2, 10, 12, 2);
        VerticalGradient(cr, 2, 14, top[f], bottom[f]);
        cairo_fill(cr);
        frames.push_back(c.Keyed(kNavy));
    }
    return {"volumestep", StackFrames(frames), 4};
}

// The credits' picture, 700 x 200 over the sunset: a knight at rest on a knoll, his
// lance upright with its pennant, and a pavilion beside him, all in silhouette against
// the sky. The right half stays clear for the rolling lines.
Texture CreditsPicture() {
    const int w = 700, h = 200;
    const uint32_t shade = 0x2A1022, rim = 0x8A3A20;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // The knoll.
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, 168);
    cairo_curve_to(cr, 80, 150, 200, 148, 290, 164);
    cairo_curve_to(cr, 320, 170, 340, 184, 350, h);
    cairo_close_path(cr);
    SetRgb(cr, shade);
    cairo_fill(cr);
    // The horse, standing to the right.
    const double bx = 130, by = 118;  // middle of the barrel
    cairo_save(cr);
    cairo_translate(cr, bx, by);
    cairo_scale(cr, 34, 15);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    // Neck and head.
    cairo_move_to(cr, bx + 20, by - 10);
    cairo_curve_to(cr, bx + 30, by - 30, bx + 38, by - 40, bx + 44, by - 44);
    cairo_line_to(cr, bx + 62, by - 28);
    cairo_line_to(cr, bx + 58, by - 22);
    cairo_line_to(cr, bx + 44, by - 28);
    cairo_curve_to(cr, bx + 40, by - 14, bx + 36, by - 2, bx + 30, by + 6);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Ears.
    cairo_move_to(cr, bx + 42, by - 44);
    cairo_line_to(cr, bx + 45, by - 52);
    cairo_line_to(cr, bx + 48, by - 42);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Legs, one slightly forward.
    const double legs[4][2] = {{-26, -2}, {-18, 2}, {18, 4}, {26, -3}};
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const auto& l : legs) {
        cairo_move_to(cr, bx + l[0], by + 8);
        cairo_line_to(cr, bx + l[0] + l[1], 156);
    }
    cairo_stroke(cr);
    // Tail.
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, bx - 32, by - 6);
    cairo_curve_to(cr, bx - 46, by, bx - 46, by + 18, bx - 42, by + 30);
    cairo_stroke(cr);
    // The rider: trunk, great helm, shield.
    cairo_rectangle(cr, bx - 6, by - 42, 16, 34);
    cairo_fill(cr);
    RoundedRect(cr, bx - 6, by - 58, 16, 18, 3);
    cairo_fill(cr);
    cairo_move_to(cr, bx + 6, by - 36);
    cairo_line_to(cr, bx + 24, by - 36);
    cairo_curve_to(cr, bx + 24, by - 18, bx + 18, by - 10, bx + 15, by - 6);
    cairo_curve_to(cr, bx + 10, by - 10, bx + 6, by - 18, bx + 6, by - 36);
    cairo_fill(cr);
    // Leg in the stirrup.
    cairo_set_line_width(cr, 6);
    cairo_move_to(cr, bx + 2, by - 10);
    cairo_line_to(cr, bx + 6, by + 16);
    cairo_stroke(cr);
    // The lance, upright, and its pennant in the evening wind.
    const double lx = bx - 14;
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, lx, by + 6);
    cairo_line_to(cr, lx, 12);
    cairo_stroke(cr);
    cairo_move_to(cr, lx, 14);
    cairo_curve_to(cr, lx - 14, 16, lx - 26, 10, lx - 44, 20);
    cairo_line_to(cr, lx - 30, 24);
    cairo_line_to(cr, lx - 44, 30);
    cairo_curve_to(cr, lx - 26, 24, lx - 14, 30, lx, 32);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The pavilion: a peaked tent with its scalloped valance and a flag.
    const double tx = 262, ty = 168;
    cairo_move_to(cr, tx - 38, ty);
    cairo_line_to(cr, tx - 34, ty - 40);
    cairo_line_to(cr, tx, ty - 70);
    cairo_line_to(cr, tx + 34, ty - 40);
    cairo_line_to(cr, tx + 38, ty);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (int i = 0; i < 6; ++i) {
        cairo_arc(cr, tx - 30 + i * 12, ty - 40, 6, 0, M_PI);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, tx, ty - 70);
    cairo_line_to(cr, tx, ty - 90);
    cairo_stroke(cr);
    cairo_move_to(cr, tx, ty - 90);
    cairo_line_to(cr, tx - 16, ty - 85);
    cairo_line_to(cr, tx, ty - 80);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The tent's door, lit from within.
    cairo_move_to(cr, tx - 8, ty);
    cairo_line_to(cr, tx, ty - 26);
    cairo_line_to(cr, tx + 8, ty);
    cairo_close_path(cr);
    SetRgb(cr, rim);
    cairo_fill(cr);
    return {"credits", c.Keyed(shade), 1};
}

Texture Herald(const std::string& srcDir, const char* name, int w, int h) {
    Canvas c(w, h);
    DrawSvg(c, srcDir + "/svg/herald.svg", 0, 0, w, h);
    return {name, c.Keyed(kNavy), 1};
}

}  // namespace

TextureList MakeMenuSet(const std::string& srcDir) {
    TextureList out;
    out.push_back(MakePlate("textback", 160, 24, kRoyal, kGold));
    out.push_back(MakePlate("textback1", 360, 64, kRoyal, kGold));
    out.push_back(MakePlate("textback2", 360, 68, kRoyal, kGold));
    // The small plate also lies at y 270, under the console's opaque bottom bar (rows 260
    // on): 20 rows keep it wholly hidden there rather than showing a sliver above the bar.
    out.push_back(MakePlate("textback3", 188, 20, kRoyal, kGold));
    out.push_back(TournamentHeading());
    out.push_back(TournamentEdge());
    out.push_back(ZenTiltmatch());
    out.push_back(ResultIcons());
    out.push_back(Stamina());
    out.push_back(Bubble("speech", 320, 96, 12, Tail::BottomLeft));
    out.push_back(Bubble("speechbubble", 300, 72, 0, Tail::BottomMiddle));
    // The herald of the profile form: smaller, with his bubble beside him.
    out.push_back(Bubble("speechside", 170, 104, 0, Tail::RightTop));
    out.push_back(Herald(srcDir, "mrzenstand", 80, 140));
    out.push_back(Herald(srcDir, "mrzensmall", 56, 98));
    out.push_back(VolumeStep());
    // The frame the sound page's sixteen steps sit in: 16 pixels a step and 5 each side.
    out.push_back(MakePlate("volumeframe", 264, 24, kNavy, kGold));
    out.push_back(CreditsPicture());
    AddEquipmentArt(out);
    return out;
}

}  // namespace cv::assetgen
