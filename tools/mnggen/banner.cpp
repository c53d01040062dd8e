#include "mnggen/banner.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cv::mng {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kTitleFace = "/usr/share/fonts/truetype/blankenburg/Blankenburg_UNZ1A.ttf";

void Rgb(cairo_t* cr, unsigned c, double shade = 1.0) {
    auto ch = [&](int s) { return std::clamp(((c >> s) & 0xFF) / 255.0 * shade, 0.0, 1.0); };
    cairo_set_source_rgb(cr, ch(16), ch(8), ch(0));
}

void Background(cairo_t* cr) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, kBannerHeight);
    cairo_pattern_add_color_stop_rgb(g, 0.0, 0x2a / 255.0, 0x4c / 255.0, 0x9a / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1.0, 0x10 / 255.0, 0x24 / 255.0, 0x58 / 255.0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // A gold frame with a thin inner rule, as on a herald's board.
    Rgb(cr, 0xD8A830);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1, 1, kBannerWidth - 2, kBannerHeight - 2);
    cairo_stroke(cr);
    Rgb(cr, 0x9C7420);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 4.5, 4.5, kBannerWidth - 9, kBannerHeight - 9);
    cairo_stroke(cr);
}

void Title(cairo_t* cr, cairo_font_face_t* face, double left, double right) {
    const char* text = "Corvane Tiltmatch!";
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 36);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    double room = right - left - 16;
    if (e.width > room) {
        cairo_set_font_size(cr, std::floor(36 * room / e.width));
        cairo_text_extents(cr, text, &e);
    }
    double x = (left + right) / 2 - e.width / 2 - e.x_bearing;
    double y = kBannerHeight / 2.0 - e.height / 2 - e.y_bearing;
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text);
    Rgb(cr, 0x24160A);
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y + e.y_bearing, 0, y);
    cairo_pattern_add_color_stop_rgb(g, 0.0, 1.0, 0.93, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 1.0, 0.84, 0.58, 0.12);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A heater shield: gold, a red chevron, three blue roundels.
void Shield(cairo_t* cr, double cx, double top) {
    const double w = 34, h = 42;
    auto outline = [&] {
        cairo_move_to(cr, cx - w / 2, top);
        cairo_line_to(cr, cx + w / 2, top);
        cairo_line_to(cr, cx + w / 2, top + h * 0.45);
        cairo_curve_to(cr, cx + w / 2, top + h * 0.8, cx + 4, top + h * 0.95, cx, top + h);
        cairo_curve_to(cr, cx - 4, top + h * 0.95, cx - w / 2, top + h * 0.8, cx - w / 2,
                       top + h * 0.45);
        cairo_close_path(cr);
    };
    outline();
    Rgb(cr, 0xE2B43A);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    Rgb(cr, 0xC41E2A);
    cairo_move_to(cr, cx - w / 2 - 2, top + h * 0.78);
    cairo_line_to(cr, cx, top + h * 0.30);
    cairo_line_to(cr, cx + w / 2 + 2, top + h * 0.78);
    cairo_line_to(cr, cx + w / 2 + 2, top + h * 0.78 + 9);
    cairo_line_to(cr, cx, top + h * 0.30 + 9);
    cairo_line_to(cr, cx - w / 2 - 2, top + h * 0.78 + 9);
    cairo_close_path(cr);
    cairo_fill(cr);
    Rgb(cr, 0x1E3C8C);
    const double dots[3][2] = {{-9, 0.16}, {9, 0.16}, {0, 0.74}};
    for (const auto& d : dots) {
        cairo_arc(cr, cx + d[0], top + h * d[1], 3.6, 0, 2 * kPi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    outline();
    Rgb(cr, 0x24160A);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// A swallow-tailed pennant on a lance staff, its wave at phase t (0..1).
void Pennant(cairo_t* cr, double staffX, double t, unsigned field, unsigned stripe) {
    // The staff, with a gold finial.
    Rgb(cr, 0x6E4520);
    cairo_rectangle(cr, staffX - 1.5, 8, 3, kBannerHeight - 14);
    cairo_fill(cr);
    Rgb(cr, 0xB07A3E);
    cairo_rectangle(cr, staffX - 1.5, 8, 1, kBannerHeight - 14);
    cairo_fill(cr);
    Rgb(cr, 0xE8C050);
    cairo_move_to(cr, staffX, 4);
    cairo_line_to(cr, staffX + 3, 8);
    cairo_line_to(cr, staffX, 12);
    cairo_line_to(cr, staffX - 3, 8);
    cairo_close_path(cr);
    cairo_fill(cr);

    const double length = 58, yc = 19, amp = 3.5;
    const int strips = 40;
    auto wave = [&](double u) { return amp * u * std::sin(2 * kPi * (1.3 * u - t)); };
    auto half = [&](double u) { return 9.0 * (1 - 0.45 * u); };
    auto gap = [&](double u) { return u <= 0.78 ? 0.0 : half(u) * (u - 0.78) / 0.22; };
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < strips; ++i) {
            double u0 = static_cast<double>(i) / strips, u1 = static_cast<double>(i + 1) / strips;
            double x0 = staffX + 1.5 + length * u0, x1 = staffX + 1.5 + length * u1 + 0.6;
            // Light falls on the folds that face up the wind.
            double shade = 1.0 + 0.28 * std::cos(2 * kPi * (1.3 * (u0 + u1) / 2 - t));
            Rgb(cr, pass == 0 ? field : stripe, shade);
            double outer0 = pass == 0 ? half(u0) : half(u0) * 0.28;
            double outer1 = pass == 0 ? half(u1) : half(u1) * 0.28;
            double inner0 = gap(u0), inner1 = gap(u1);
            for (int side = -1; side <= 1; side += 2) {
                if (inner0 >= outer0 && inner1 >= outer1) continue;
                double a0 = std::min(inner0, outer0), a1 = std::min(inner1, outer1);
                cairo_move_to(cr, x0, yc + wave(u0) + side * a0);
                cairo_line_to(cr, x1, yc + wave(u1) + side * a1);
                cairo_line_to(cr, x1, yc + wave(u1) + side * outer1);
                cairo_line_to(cr, x0, yc + wave(u0) + side * outer0);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
        }
    }
}

}  // namespace

std::vector<Frame> DrawBanner() {
    std::vector<Frame> frames;
    FT_Library ft = nullptr;
    FT_Face ftFace = nullptr;
    if (FT_Init_FreeType(&ft) != 0) return frames;
    if (FT_New_Face(ft, kTitleFace, 0, &ftFace) != 0) {
        FT_Done_FreeType(ft);
        return frames;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    for (int i = 0; i < kBannerFrames; ++i) {
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBannerWidth, kBannerHeight);
        cairo_t* cr = cairo_create(s);
        Background(cr);
        double t = static_cast<double>(i) / kBannerFrames;
        Pennant(cr, 22, t, 0xC41E2A, 0xF0C43C);
        Shield(cr, 440, 9);
        Title(cr, face, 84, 418);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        Frame f;
        f.width = kBannerWidth;
        f.height = kBannerHeight;
        f.rgb.resize(static_cast<size_t>(kBannerWidth) * kBannerHeight * 3);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < kBannerHeight; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < kBannerWidth; ++x) {
                uint8_t* p = &f.rgb[(static_cast<size_t>(y) * kBannerWidth + x) * 3];
                p[0] = static_cast<uint8_t>(row[x] >> 16);
                p[1] = static_cast<uint8_t>(row[x] >> 8);
                p[2] = static_cast<uint8_t>(row[x]);
            }
        }
        cairo_surface_destroy(s);
        frames.push_back(std::move(f));
    }
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    FT_Done_FreeType(ft);
    return frames;
}

std::vector<Layer> BannerLayers(const std::vector<Frame>& frames) {
    std::vector<Layer> layers;
    if (frames.empty()) return layers;
    layers.push_back({frames[0], 0, 0});
    for (size_t i = 1; i < frames.size(); ++i) {
        // Everything outside the patch must stay as frame 0 drew it, or the stored
        // patches would leave stale pixels behind.
        for (int y = 0; y < kBannerHeight; ++y)
            for (int x = 0; x < kBannerWidth; ++x) {
                bool inside =
                    x >= kPatchX && x < kPatchX + kPatchW && y >= kPatchY && y < kPatchY + kPatchH;
                size_t at = (static_cast<size_t>(y) * kBannerWidth + x) * 3;
                if (!inside && std::memcmp(&frames[i].rgb[at], &frames[0].rgb[at], 3) != 0)
                    return {};
            }
        layers.push_back({Crop(frames[i], kPatchX, kPatchY, kPatchW, kPatchH), kPatchX, kPatchY});
    }
    return layers;
}

}  // namespace cv::mng
