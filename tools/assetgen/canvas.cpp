#include "assetgen/canvas.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>

namespace cv::assetgen {

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

struct Argb {
    double a, r, g, b;  // straight (not premultiplied), 0..1
};

Argb ReadPixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    double a = ((v >> 24) & 0xFF) / 255.0;
    if (a <= 0) return {0, 0, 0, 0};
    return {a, ((v >> 16) & 0xFF) / 255.0 / a, ((v >> 8) & 0xFF) / 255.0 / a,
            (v & 0xFF) / 255.0 / a};
}

uint8_t Channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

uint32_t Over(const Argb& p, uint32_t back) {
    double br = ((back >> 16) & 0xFF) / 255.0, bg = ((back >> 8) & 0xFF) / 255.0,
           bb = (back & 0xFF) / 255.0;
    double r = p.r * p.a + br * (1 - p.a), g = p.g * p.a + bg * (1 - p.a),
           b = p.b * p.a + bb * (1 - p.a);
    return (static_cast<uint32_t>(Channel(r)) << 16) | (static_cast<uint32_t>(Channel(g)) << 8) |
           Channel(b);
}

}  // namespace

RgbImage Canvas::Keyed(uint32_t matte, int threshold) const {
    cairo_surface_flush(surface_);
    RgbImage out(width_, height_, kColourKey);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            Argb p = ReadPixel(surface_, x, y);
            if (p.a * 255.0 >= threshold) out.Set(x, y, Over(p, matte));
        }
    ClearNearKey(out);
    return out;
}

RgbImage Canvas::Opaque(uint32_t background) const {
    cairo_surface_flush(surface_);
    RgbImage out(width_, height_, background);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.Set(x, y, Over(ReadPixel(surface_, x, y), background));
    ClearNearKey(out);
    return out;
}

bool DrawSvg(Canvas& canvas, const std::string& path, double x, double y, double width,
             double height) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return false;
    }
    RsvgRectangle viewport{x, y, width, height};
    bool ok = rsvg_handle_render_document(handle, canvas.cr(), &viewport, &error);
    if (error) g_error_free(error);
    g_object_unref(handle);
    return ok;
}

RgbImage StackFrames(const std::vector<RgbImage>& frames) {
    if (frames.empty()) return RgbImage();
    const int w = frames[0].width, h = frames[0].height;
    RgbImage out(w, h * static_cast<int>(frames.size()), kColourKey);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].width != w || frames[i].height != h) return RgbImage();
        std::copy(frames[i].pixels.begin(), frames[i].pixels.end(),
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(i * frames[i].pixels.size()));
    }
    return out;
}

void SetRgb(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, ((top >> 16) & 0xFF) / 255.0,
                                     ((top >> 8) & 0xFF) / 255.0, (top & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, ((bottom >> 16) & 0xFF) / 255.0,
                                     ((bottom >> 8) & 0xFF) / 255.0, (bottom & 0xFF) / 255.0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        double va = (a >> s) & 0xFF, vb = (b >> s) & 0xFF;
        return static_cast<uint32_t>(std::lround(va + (vb - va) * t)) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

}  // namespace cv::assetgen

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>

namespace cv::assetgen {

cairo_font_face_t* FontFace(const std::string& path) {
    static FT_Library lib = nullptr;
    static std::map<std::string, cairo_font_face_t*> faces;
    if (!lib && FT_Init_FreeType(&lib)) return nullptr;
    auto it = faces.find(path);
    if (it != faces.end()) return it->second;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    faces[path] = cf;
    return cf;
}

void Lettering(cairo_t* cr, const std::string& fontPath, double size, const std::string& text,
               double cx, double y, uint32_t top, uint32_t bottom, uint32_t outline,
               double outlineWidth) {
    cairo_font_face_t* face = FontFace(fontPath);
    if (!face) return;
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_move_to(cr, cx - ext.x_advance / 2, y);
    cairo_text_path(cr, text.c_str());
    if (outlineWidth > 0) {
        SetRgb(cr, outline);
        cairo_set_line_width(cr, outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    VerticalGradient(cr, y - size * 0.75, y, top, bottom);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace cv::assetgen
