#include "knightgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace cv::knightgen {

Pt Rotate(Pt p, double degrees) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
Pt Lerp(Pt a, Pt b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
double Length(Pt p) {
    return std::hypot(p.x, p.y);
}

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

struct Argb {
    double a, r, g, b;  // straight alpha, 0..1
};

Argb ReadPixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    const double a = ((v >> 24) & 0xFF) / 255.0;
    if (a <= 0) return {0, 0, 0, 0};
    return {a, ((v >> 16) & 0xFF) / 255.0 / a, ((v >> 8) & 0xFF) / 255.0 / a,
            (v & 0xFF) / 255.0 / a};
}

uint8_t Channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

uint32_t Over(const Argb& p, uint32_t back) {
    const double br = ((back >> 16) & 0xFF) / 255.0, bg = ((back >> 8) & 0xFF) / 255.0,
                 bb = (back & 0xFF) / 255.0;
    const double r = p.r * p.a + br * (1 - p.a), g = p.g * p.a + bg * (1 - p.a),
                 b = p.b * p.a + bb * (1 - p.a);
    return (static_cast<uint32_t>(Channel(r)) << 16) | (static_cast<uint32_t>(Channel(g)) << 8) |
           Channel(b);
}

}  // namespace

RgbImage Canvas::Keyed(uint32_t matte) const {
    cairo_surface_flush(surface_);
    RgbImage out(width_, height_, kColourKey);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Argb p = ReadPixel(surface_, x, y);
            if (p.a >= 0.5) out.Set(x, y, Over(p, matte));
        }
    ClearNearKey(out);
    return out;
}

RgbImage Canvas::OnBlack() const {
    cairo_surface_flush(surface_);
    RgbImage out(width_, height_, 0);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.Set(x, y, Over(ReadPixel(surface_, x, y), 0));
    ClearNearKey(out);
    return out;
}

RgbImage StackFrames(const std::vector<RgbImage>& frames) {
    if (frames.empty()) return RgbImage();
    const int w = frames[0].width, h = frames[0].height;
    RgbImage out(w, h * static_cast<int>(frames.size()), kColourKey);
    for (size_t i = 0; i < frames.size(); ++i)
        std::copy(frames[i].pixels.begin(), frames[i].pixels.end(),
                  out.pixels.begin() + static_cast<long>(i * frames[i].pixels.size()));
    return out;
}

void SetRgb(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        const double va = (a >> s) & 0xFF, vb = (b >> s) & 0xFF;
        return static_cast<uint32_t>(std::clamp(std::lround(va + (vb - va) * t), 0L, 255L)) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

uint32_t Shade(uint32_t c, double f) {
    return f < 1 ? Mix(0, c, f) : Mix(c, 0xFFFFFF, std::min(1.0, f - 1));
}

double Luma(uint32_t c) {
    return (0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF)) / 255.0;
}

void MoveTo(cairo_t* cr, Pt p) {
    cairo_move_to(cr, p.x, p.y);
}
void LineTo(cairo_t* cr, Pt p) {
    cairo_line_to(cr, p.x, p.y);
}

void Capsule(cairo_t* cr, Pt a, Pt b, double width, uint32_t fill, uint32_t outline, double line) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    MoveTo(cr, a);
    LineTo(cr, b);
    SetRgb(cr, outline);
    cairo_set_line_width(cr, width + 2 * line);
    cairo_stroke_preserve(cr);
    SetRgb(cr, fill);
    cairo_set_line_width(cr, width);
    cairo_stroke_preserve(cr);
    // a light rim along the upper edge reads as polish
    cairo_new_path(cr);
    const Pt d = b - a;
    const double len = std::max(1e-6, Length(d));
    Pt n{d.y / len, -d.x / len};
    if (n.y > 0) n = n * -1;
    const Pt o = n * (width * 0.28);
    MoveTo(cr, a + o);
    LineTo(cr, b + o);
    SetRgb(cr, Shade(fill, 1.45));
    cairo_set_line_width(cr, std::max(0.8, width * 0.22));
    cairo_stroke(cr);
}

void Disc(cairo_t* cr, Pt c, double r, uint32_t fill, uint32_t outline, double line) {
    cairo_new_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
    SetRgb(cr, fill);
    cairo_fill_preserve(cr);
    SetRgb(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

void PolygonPath(cairo_t* cr, const std::vector<Pt>& pts) {
    cairo_new_path(cr);
    for (size_t i = 0; i < pts.size(); ++i) i ? LineTo(cr, pts[i]) : MoveTo(cr, pts[i]);
    cairo_close_path(cr);
}

void Polygon(cairo_t* cr, const std::vector<Pt>& pts, uint32_t fill, uint32_t outline,
             double line) {
    PolygonPath(cr, pts);
    SetRgb(cr, fill);
    cairo_fill_preserve(cr);
    SetRgb(cr, outline);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

}  // namespace cv::knightgen
