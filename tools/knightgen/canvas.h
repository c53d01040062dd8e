// Drawing surfaces of the knight generator: a cairo ARGB canvas and the steps that turn
// it into a keyed texture (hard edges on magenta) or an additive one (glow on black).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "common/bmp_writer.h"

namespace cv::knightgen {

struct Pt {
    double x = 0, y = 0;
};
inline Pt operator+(Pt a, Pt b) {
    return {a.x + b.x, a.y + b.y};
}
inline Pt operator-(Pt a, Pt b) {
    return {a.x - b.x, a.y - b.y};
}
inline Pt operator*(Pt a, double s) {
    return {a.x * s, a.y * s};
}
Pt Rotate(Pt p, double degrees);
Pt Lerp(Pt a, Pt b, double t);
double Length(Pt p);

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Coverage of at least half makes a pixel opaque, composited over `matte` so that
    // edges darken instead of fringing; the rest is the colour key.
    RgbImage Keyed(uint32_t matte) const;
    // Composited over black: for sprites that are added to the screen.
    RgbImage OnBlack() const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

RgbImage StackFrames(const std::vector<RgbImage>& frames);

// Colours are 0xRRGGBB.
void SetRgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t Mix(uint32_t a, uint32_t b, double t);  // t = 0 gives a
uint32_t Shade(uint32_t c, double f);            // f < 1 darker, > 1 towards white
double Luma(uint32_t c);

// Shapes used by every painter. Outlines are drawn first, fills over them.
void MoveTo(cairo_t* cr, Pt p);
void LineTo(cairo_t* cr, Pt p);
void Capsule(cairo_t* cr, Pt a, Pt b, double width, uint32_t fill, uint32_t outline,
             double line = 1.6);
void Disc(cairo_t* cr, Pt c, double r, uint32_t fill, uint32_t outline, double line = 1.4);
void Polygon(cairo_t* cr, const std::vector<Pt>& pts, uint32_t fill, uint32_t outline,
             double line = 1.4);
void PolygonPath(cairo_t* cr, const std::vector<Pt>& pts);

constexpr uint32_t kOutline = 0x16122A;

}  // namespace cv::knightgen
