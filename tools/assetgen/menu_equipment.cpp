// The pictures of the equipment and actions screens in the "menu" set: the ground and
// the racks behind the knight's gear, the practice dummy behind the aiming grids and the
// markers set on it.
#include "assetgen/menu_equipment.h"

#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"

namespace cv::assetgen {

namespace {

// The aiming grid's cell, as the actions screen lays its buttons out.
constexpr int kCellW = 26, kCellH = 32;
constexpr int kGridW = 4 * kCellW, kGridH = 4 * kCellH;

constexpr uint32_t kGrass = 0x3E9A3A;
constexpr uint32_t kGrassDark = 0x1F5E22;
constexpr uint32_t kGrassLight = 0x7CCB5A;
constexpr uint32_t kStraw = 0xD9B45A;
constexpr uint32_t kStrawDark = 0x8C6A24;
constexpr uint32_t kCanvasCloth = 0xE8DCC0;

// "equipland": a strip of rolling turf with a low paling, 350 x 100; laid twice across
// the bottom of the window.
Texture EquipLand() {
    const int w = 350, h = 100;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // The turf's top follows one gentle wave that meets itself at both ends.
    auto crest = [&](double x) {
        return 34 + 6 * std::sin(x / w * 2 * M_PI) + 3 * std::sin(x / w * 6 * M_PI);
    };
    // Paling behind the turf.
    for (int x = 6; x < w; x += 22) {
        cairo_rectangle(cr, x, crest(x) - 22, 5, 26);
        SetRgb(cr, kWood);
        cairo_fill_preserve(cr);
        SetRgb(cr, kWoodDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0, crest(0) - 16, w, 4);
    SetRgb(cr, kWood);
    cairo_fill(cr);
    cairo_move_to(cr, 0, crest(0));
    for (int x = 0; x <= w; x += 2) cairo_line_to(cr, x, crest(x));
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    VerticalGradient(cr, 26, h, kGrassLight, kGrassDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, kGrassDark);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Tufts.
    SetRgb(cr, kGrassLight);
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < 28; ++i) {
        const double x = 8 + i * 12.3, y = crest(x) + 14 + (i * 37 % 40);
        cairo_move_to(cr, x - 3, y + 3);
        cairo_line_to(cr, x, y - 3);
        cairo_line_to(cr, x + 3, y + 3);
        cairo_stroke(cr);
    }
    return {"equipland", c.Keyed(kGrassDark), 1};
}

void Post(cairo_t* cr, double x, double top, double bottom, double width) {
    cairo_rectangle(cr, x - width / 2, top, width, bottom - top);
    VerticalGradient(cr, top, bottom, kWood, kWoodDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// "equipbits": the stands the other items wait on, 240 x 120, bottom left: a lance rack,
// an armour tree and a shield post. Their places match where the screen puts the items.
Texture EquipBits() {
    const int w = 240, h = 120;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // Picture y = screen y - 180.
    // Lance rack: two uprights and a cross rail under the lance at (120, 212).
    Post(cr, 40, 40, 112, 7);
    Post(cr, 176, 40, 112, 7);
    cairo_rectangle(cr, 34, 46, 148, 6);
    VerticalGradient(cr, 46, 52, kWood, kWoodDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    // Armour tree under the body at (100, 260).
    Post(cr, 100, 58, 116, 9);
    cairo_rectangle(cr, 72, 60, 56, 6);
    SetRgb(cr, kWood);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_stroke(cr);
    // Shield post with its peg under the shield at (190, 200).
    Post(cr, 212, 10, 114, 8);
    cairo_rectangle(cr, 196, 16, 16, 5);
    SetRgb(cr, kWoodDark);
    cairo_fill(cr);
    // Feet on the turf.
    for (double x : {40.0, 100.0, 176.0, 212.0}) {
        cairo_move_to(cr, x - 12, 116);
        cairo_line_to(cr, x, 104);
        cairo_line_to(cr, x + 12, 116);
        cairo_close_path(cr);
        SetRgb(cr, kWoodDark);
        cairo_fill(cr);
    }
    return {"equipbits", c.Keyed(kNavy), 1};
}

// "lanceover": the hover marker of the lance grid, one cell, drawn half-transparent.
Texture LanceOver() {
    Canvas c(kCellW, kCellH);
    cairo_t* cr = c.cr();
    RoundedRect(cr, 1.5, 1.5, kCellW - 3, kCellH - 3, 4);
    SetRgb(cr, kGoldPale);
    cairo_fill_preserve(cr);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_arc(cr, kCellW / 2.0, kCellH / 2.0, 6, 0, 2 * M_PI);
    SetRgb(cr, kGules);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    return {"lanceover", c.Keyed(kGoldDark), 1};
}

void ShieldPath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h * 0.45);
    cairo_curve_to(cr, x + w, y + h * 0.75, x + w * 0.65, y + h * 0.92, x + w / 2, y + h);
    cairo_curve_to(cr, x + w * 0.35, y + h * 0.92, x, y + h * 0.75, x, y + h * 0.45);
    cairo_close_path(cr);
}

// "shieldover": the hover marker of the shield grid, the size of a 2 x 2 block.
Texture ShieldOver() {
    const int w = 2 * kCellW, h = 2 * kCellH;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, 6);
    SetRgb(cr, kSkyPale);
    cairo_fill_preserve(cr);
    SetRgb(cr, kAzureLight);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    ShieldPath(cr, 10, 8, w - 20, h - 16);
    SetRgb(cr, kRoyalLight);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return {"shieldover", c.Keyed(kNavy), 1};
}

// "crosshairs": the set aim, 30 x 30, one frame per region of the target a lance aimed
// at that cell meets: 0 the edge of the helm (a glancing blow), 1 the belly, 2 the hip,
// 3 the breast, 4 the flank, 5 the shoulder. Ring colours tell them apart at a glance.
Texture Crosshairs() {
    const uint32_t rings[6] = {kSilver, kVert, 0x2AA8A0, kGules, 0xE07820, kPurpure};
    std::vector<RgbImage> frames;
    for (int f = 0; f < 6; ++f) {
        const int s = 30;
        Canvas c(s, s);
        cairo_t* cr = c.cr();
        const double m = s / 2.0;
        cairo_arc(cr, m, m, 10, 0, 2 * M_PI);
        SetRgb(cr, kNavy);
        cairo_set_line_width(cr, 5);
        cairo_stroke_preserve(cr);
        SetRgb(cr, rings[f]);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        for (int i = 0; i < 4; ++i) {
            const double a = i * M_PI / 2;
            cairo_move_to(cr, m + 6 * std::cos(a), m + 6 * std::sin(a));
            cairo_line_to(cr, m + 14 * std::cos(a), m + 14 * std::sin(a));
        }
        SetRgb(cr, kNavy);
        cairo_set_line_width(cr, 4);
        cairo_stroke_preserve(cr);
        SetRgb(cr, kGoldPale);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_arc(cr, m, m, 2, 0, 2 * M_PI);
        SetRgb(cr, rings[f]);
        cairo_fill(cr);
        frames.push_back(c.Keyed(kNavy));
    }
    return {"crosshairs", StackFrames(frames), 6};
}

// "dummyshield": the set shield, a heater per pale azure and argent with a gold edge,
// a little smaller than the 2 x 2 block it covers.
Texture DummyShield() {
    const int w = 2 * kCellW - 6, h = 2 * kCellH - 6;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    ShieldPath(cr, 2, 2, w - 4, h - 4);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    SetRgb(cr, kRoyal);
    cairo_fill(cr);
    cairo_rectangle(cr, w / 2.0, 0, w / 2.0, h);
    SetRgb(cr, kArgent);
    cairo_fill(cr);
    cairo_restore(cr);
    ShieldPath(cr, 2, 2, w - 4, h - 4);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 3);
    cairo_stroke_preserve(cr);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    return {"dummyshield", c.Keyed(kNavy), 1};
}

// "dummyarmour": the practice dummy behind each grid, exactly the grid's size: a padded
// helm and breast on a post, the grid's cells ruled faintly over it.
Texture DummyArmour() {
    Canvas c(kGridW, kGridH);
    cairo_t* cr = c.cr();
    RoundedRect(cr, 0.5, 0.5, kGridW - 1, kGridH - 1, 3);
    SetRgb(cr, kNavy, 0.35);
    cairo_fill(cr);
    const double cx = kGridW / 2.0;
    // Post.
    cairo_rectangle(cr, cx - 5, 96, 10, kGridH - 96);
    VerticalGradient(cr, 96, kGridH, kWood, kWoodDark);
    cairo_fill(cr);
    // Stuffed breast and shoulders (rows 1 to 3).
    cairo_move_to(cr, cx - 40, 44);
    cairo_curve_to(cr, cx - 20, 34, cx + 20, 34, cx + 40, 44);
    cairo_line_to(cr, cx + 30, 110);
    cairo_curve_to(cr, cx + 10, 118, cx - 10, 118, cx - 30, 110);
    cairo_close_path(cr);
    VerticalGradient(cr, 34, 118, kCanvasCloth, kStraw);
    cairo_fill_preserve(cr);
    SetRgb(cr, kStrawDark);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // Stitched seams.
    cairo_set_line_width(cr, 1);
    for (double y : {62.0, 84.0}) {
        cairo_move_to(cr, cx - 34, y);
        cairo_curve_to(cr, cx - 10, y + 5, cx + 10, y + 5, cx + 34, y);
    }
    cairo_stroke(cr);
    // Helm (row 0).
    cairo_move_to(cr, cx - 14, 6);
    cairo_line_to(cr, cx + 14, 6);
    cairo_line_to(cr, cx + 15, 34);
    cairo_curve_to(cr, cx + 8, 40, cx - 8, 40, cx - 15, 34);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 15, 0, cx + 15, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.45, 0.49, 0.56);
    cairo_pattern_add_color_stop_rgb(p, 0.35, 0.95, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.40, 0.44, 0.50);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, cx - 11, 17, 22, 3);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    // The cells.
    SetRgb(cr, kSkyPale, 0.55);
    cairo_set_line_width(cr, 1);
    for (int i = 1; i < 4; ++i) {
        cairo_move_to(cr, i * kCellW + 0.5, 2);
        cairo_line_to(cr, i * kCellW + 0.5, kGridH - 2);
        cairo_move_to(cr, 2, i * kCellH + 0.5);
        cairo_line_to(cr, kGridW - 2, i * kCellH + 0.5);
    }
    cairo_stroke(cr);
    RoundedRect(cr, 0.5, 0.5, kGridW - 1, kGridH - 1, 3);
    SetRgb(cr, kSkyPale, 0.8);
    cairo_stroke(cr);
    return {"dummyarmour", c.Opaque(0x2B51B8), 1};
}

}  // namespace

void AddEquipmentArt(TextureList& out) {
    out.push_back(EquipLand());
    out.push_back(EquipBits());
    out.push_back(LanceOver());
    out.push_back(ShieldOver());
    out.push_back(Crosshairs());
    out.push_back(DummyShield());
    out.push_back(DummyArmour());
}

}  // namespace cv::assetgen
