// Set "generic": cursors, the console bars and the common widget pictures. It is loaded
// with the splash, before any other set, so everything console.brc shows lives here.
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"
#include "assetgen/textures.h"
#include "assetgen/widgets.h"

namespace cv::assetgen {

namespace {

// Cursors: the hot spot is the top-left pixel, so every tip sits at (0, 0).
Texture Arrow() {
    Canvas c(18, 24);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, 0.5, 19);
    cairo_line_to(cr, 5, 14.5);
    cairo_line_to(cr, 8.5, 22.5);
    cairo_line_to(cr, 12, 21);
    cairo_line_to(cr, 8.5, 13.5);
    cairo_line_to(cr, 14.5, 13.5);
    cairo_close_path(cr);
    VerticalGradient(cr, 0, 22, kGoldPale, kGold);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    return {"defaultcur", c.Keyed(kNavy), 1};
}

Texture Sword() {
    Canvas c(28, 28);
    cairo_t* cr = c.cr();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Blade along the diagonal, point at the origin.
    cairo_move_to(cr, 0.3, 0.3);
    cairo_line_to(cr, 5.5, 2.2);
    cairo_line_to(cr, 18.5, 15.2);
    cairo_line_to(cr, 15.2, 18.5);
    cairo_line_to(cr, 2.2, 5.5);
    cairo_close_path(cr);
    VerticalGradient(cr, 0, 18, 0xFFFFFF, kSteel);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    SetRgb(cr, kSteelDark);
    cairo_move_to(cr, 3, 3);
    cairo_line_to(cr, 16, 16);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Cross-guard, grip and pommel.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    auto bar = [&](double x0, double y0, double x1, double y1, double width, uint32_t fill) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        SetRgb(cr, kNavy);
        cairo_set_line_width(cr, width + 2);
        cairo_stroke_preserve(cr);
        SetRgb(cr, fill);
        cairo_set_line_width(cr, width);
        cairo_stroke(cr);
    };
    bar(12.5, 22, 22, 12.5, 3, kGold);
    bar(19, 19, 23.5, 23.5, 3, kGules);
    cairo_arc(cr, 25, 25, 2.3, 0, 2 * M_PI);
    SetRgb(cr, kGold);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return {"bigcur", c.Keyed(kNavy), 1};
}

Texture Quill() {
    Canvas c(22, 26);
    cairo_t* cr = c.cr();
    // Feather: a curved vane from the nib down to the right.
    cairo_move_to(cr, 4, 4);
    cairo_curve_to(cr, 9, 6, 20, 12, 21, 25);
    cairo_curve_to(cr, 14, 21, 7, 14, 4, 4);
    cairo_close_path(cr);
    VerticalGradient(cr, 4, 25, 0xFFFFFF, kParchmentDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_move_to(cr, 4, 4);
    cairo_curve_to(cr, 10, 9, 16, 15, 20, 24);
    SetRgb(cr, kSteelDark);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Nib, dipped in ink, at the hot spot.
    cairo_move_to(cr, 0.3, 0.3);
    cairo_line_to(cr, 5.5, 3);
    cairo_line_to(cr, 3, 5.5);
    cairo_close_path(cr);
    SetRgb(cr, kInk);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return {"textcur", c.Keyed(kNavy), 1};
}

// The gold rope that edges both bars.
void Rope(cairo_t* cr, double y, double w) {
    cairo_rectangle(cr, 0, y, w, 5);
    VerticalGradient(cr, y, y + 5, kGoldPale, kGoldDark);
    cairo_fill(cr);
    SetRgb(cr, kGoldDark);
    cairo_set_line_width(cr, 1);
    for (double x = 0; x < w; x += 5) {
        cairo_move_to(cr, x, y + 5);
        cairo_line_to(cr, x + 5, y);
    }
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, y - 0.5, w, 6);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A small pennant hanging from the rope, in one of the tinctures.
void Pennant(cairo_t* cr, double x, double y, double w, double h, uint32_t colour,
             uint32_t stripe) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w / 2, y + h);
    cairo_close_path(cr);
    SetRgb(cr, colour);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, x + w / 2, y + 1);
    cairo_line_to(cr, x + w / 2, y + h - 3);
    SetRgb(cr, stripe);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

Texture ConsoleTop() {
    const int w = 700, h = 64;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    PaintCloth(cr, 0, 0, w, h);
    Rope(cr, h - 6, w);
    // The banner's recess: 468 x 60 at (116, 2), framed in gold.
    cairo_rectangle(cr, 113, 0, 474, 63);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    cairo_rectangle(cr, 114.5, 0.5, 471, 62);
    SetRgb(cr, kGold);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_rectangle(cr, 116, 2, 468, 60);
    SetRgb(cr, 0x060C26);
    cairo_fill(cr);
    // Pennants either side of the banner.
    const uint32_t tinct[] = {kGules, kGold, kArgent, kVert};
    for (int i = 0; i < 4; ++i) {
        Pennant(cr, 8 + i * 26, 6, 20, 42, tinct[i], i % 2 ? kGules : kGold);
        Pennant(cr, 596 + i * 26, 6, 20, 42, tinct[3 - i], i % 2 ? kGold : kGules);
    }
    return {"consoletop", c.Opaque(kRoyal), 1};
}

Texture ConsoleBottom() {
    const int w = 700, h = 40;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    PaintCloth(cr, 0, 0, w, h);
    Rope(cr, 0.5, w);
    // A darker hem, so buttons standing on the bar keep their outline.
    cairo_rectangle(cr, 0, h - 3, w, 3);
    SetRgb(cr, kNavy);
    cairo_fill(cr);
    return {"consolebottom", c.Opaque(kRoyal), 1};
}

// The sealed letter that marks queued challenges.
Texture QueuedMarker() {
    Canvas c(30, 22);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 1.5, 3.5, 27, 17);
    VerticalGradient(cr, 3, 21, 0xFFF8E4, kParchmentDark);
    cairo_fill_preserve(cr);
    SetRgb(cr, kNavy);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, 1.5, 3.5);
    cairo_line_to(cr, 15, 13);
    cairo_line_to(cr, 28.5, 3.5);
    SetRgb(cr, kWoodDark);
    cairo_stroke(cr);
    cairo_arc(cr, 15, 13, 4.2, 0, 2 * M_PI);
    SetRgb(cr, kGules);
    cairo_fill_preserve(cr);
    SetRgb(cr, kGulesDark);
    cairo_stroke(cr);
    return {"queuedmarker", c.Keyed(kNavy), 1};
}

}  // namespace

TextureList MakeGenericSet(const std::string&) {
    TextureList out;
    out.push_back(Arrow());
    out.push_back(Sword());
    out.push_back(Quill());
    out.push_back(ConsoleTop());
    out.push_back(ConsoleBottom());
    out.push_back(MakeButton("button", 180, 30));
    out.push_back(MakeButton("buttonsmall", 120, 28));
    out.push_back(MakeButton("buttonwide", 240, 30));
    // The playback's controls and the rows of the match history.
    out.push_back(MakeButton("buttontiny", 56, 22));
    out.push_back(MakeButton("buttonsquare", 22, 22));
    out.push_back(MakeButton("buttonrow", 520, 22));
    out.push_back(MakeRadioBox("radiobox", 24));
    out.push_back(MakeEntryFrame("textbox", 260, 24));
    out.push_back(MakeEntryFrame("textboxsmall", 160, 24));
    // The Parleygram's message line.
    out.push_back(MakeEntryFrame("textboxwide", 560, 24));
    out.push_back(MakeEntryFrame("listbox", 240, 64));
    out.push_back(MakeEntryFrame("listboxsmall", 200, 64));
    out.push_back(MakeArrowButton("arrowup", 20, ArrowDirection::Up));
    out.push_back(MakeArrowButton("arrowdown", 20, ArrowDirection::Down));
    // The profile screen steps through the knights with these.
    out.push_back(MakeArrowButton("arrowleft", 20, ArrowDirection::Left));
    out.push_back(MakeArrowButton("arrowright", 20, ArrowDirection::Right));
    out.push_back(QueuedMarker());
    return out;
}

}  // namespace cv::assetgen
