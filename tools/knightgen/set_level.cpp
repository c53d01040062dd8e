// The scenery of the tiltyard: the parallax landscape layers in every light the
// weather asks for, the tilt barrier, clouds, sun, moon, stars, rain, snow and tents.
// Landscape and barrier tile seamlessly: every shape repeats with the picture's width.
#include <algorithm>
#include <cmath>
#include <functional>

#include "knightgen/canvas.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

namespace {

enum class Light { Day, Evening, Night, DullDay, DullEvening, DullNight };

uint32_t Lit(uint32_t c, Light l) {
    auto mul = [&](double r, double g, double b, double desat, uint32_t add) {
        double cr = (c >> 16) & 0xFF, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
        const double y = 0.3 * cr + 0.59 * cg + 0.11 * cb;
        cr = cr + (y - cr) * desat;
        cg = cg + (y - cg) * desat;
        cb = cb + (y - cb) * desat;
        auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
        return (ch(cr * r + ((add >> 16) & 0xFF)) << 16) | (ch(cg * g + ((add >> 8) & 0xFF)) << 8) |
               ch(cb * b + (add & 0xFF));
    };
    switch (l) {
        case Light::Day:
            return c;
        case Light::Evening:
            return mul(1.0, 0.72, 0.52, 0.1, 0x180400);
        case Light::Night:
            return mul(0.22, 0.28, 0.46, 0.3, 0x060A1C);
        case Light::DullDay:
            return mul(0.86, 0.88, 0.92, 0.5, 0x000000);
        case Light::DullEvening:
            return mul(0.72, 0.6, 0.56, 0.45, 0x0C0404);
        default:
            return mul(0.18, 0.2, 0.26, 0.5, 0x04060C);
    }
}

struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed) {}
    double Next() {
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xFFFFFF) / double(0x1000000);
    }
};

// Draws `shape` at x and one picture width to either side, so the tiling has no seam.
void Wrapped(cairo_t* cr, int width, const std::function<void()>& shape) {
    for (int k = -1; k <= 1; ++k) {
        cairo_save(cr);
        cairo_translate(cr, k * width, 0);
        shape();
        cairo_restore(cr);
    }
}

// A skyline of periodic waves: y at x.
double Wave(double x, int width, const std::vector<std::pair<int, double>>& harmonics, double base,
            double phase) {
    double y = base;
    for (const auto& [k, amp] : harmonics)
        y += amp * std::sin(2 * M_PI * k * x / width + phase * k);
    return y;
}

void FillBelow(cairo_t* cr, int width, int height, const std::function<double(double)>& top,
               uint32_t c0, uint32_t c1) {
    cairo_new_path(cr);
    cairo_move_to(cr, -1, height + 1);
    for (int x = -1; x <= width + 1; ++x) cairo_line_to(cr, x, top(x));
    cairo_line_to(cr, width + 1, height + 1);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(p, 0, ((c0 >> 16) & 255) / 255.0, ((c0 >> 8) & 255) / 255.0,
                                     (c0 & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, ((c1 >> 16) & 255) / 255.0, ((c1 >> 8) & 255) / 255.0,
                                     (c1 & 255) / 255.0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

RgbImage Front(bool snow, Light l) {
    const int W = 512, H = 120;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    auto top = [&](double x) { return Wave(x, W, {{3, 2.0}, {7, 1.2}, {13, 0.8}}, 24, 0.4); };
    const uint32_t g0 = snow ? 0xF4F8FF : 0x62B440, g1 = snow ? 0xC8D8F0 : 0x2E7A28;
    const uint32_t outline = Lit(snow ? 0x8098C0 : 0x1E4A18, l);
    Rng rng(snow ? 7 : 3);
    // bushes along the far edge of the field
    for (int i = 0; i < 14; ++i) {
        const double x = (i + rng.Next() * 0.6) * W / 14.0, r = 6 + rng.Next() * 6;
        const uint32_t c = snow ? 0x2A5A3A : (i % 3 ? 0x3A8A30 : 0x4C9A36);
        Wrapped(cr, W, [&] {
            Disc(cr, {x, top(x) + 2 - r * 0.4}, r, Lit(c, l), outline, 1.4);
            if (snow)
                Disc(cr, {x - 1, top(x) - r * 0.8}, r * 0.6, Lit(0xF0F6FF, l), Lit(0xB0C4E0, l), 1);
        });
    }
    cairo_set_line_width(cr, 1.6);
    FillBelow(cr, W, H, top, Lit(g0, l), Lit(g1, l));
    // mown stripes and flowers, or drifts
    for (int i = 0; i < 40; ++i) {
        const double x = rng.Next() * W, y = 30 + rng.Next() * 80;
        Wrapped(cr, W, [&] {
            if (snow) {
                SetRgb(cr, Lit(0xFFFFFF, l));
                cairo_rectangle(cr, x, y, 10 + rng.Next() * 10, 1.5);
                cairo_fill(cr);
            } else {
                const uint32_t fl[4] = {0xF0E040, 0xFFFFFF, 0xE05060, 0x8080F0};
                Disc(cr, {x, y}, 1.5, Lit(fl[i % 4], l), Lit(0x2E7A28, l), 0.6);
            }
        });
    }
    return cv.Keyed(outline);
}

RgbImage Middle(bool snow, Light l) {
    const int W = 640, H = 200;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    auto top = [&](double x) { return Wave(x, W, {{1, 9.0}, {2, 6.0}, {5, 2.5}}, 78, 1.1); };
    const uint32_t outline = Lit(snow ? 0x6A80A8 : 0x24502A, l);
    // castle on the first hill: walls, towers, banners
    {
        const double cx = 150, base = top(150) + 4;
        const uint32_t stone = Lit(snow ? 0xC8CCD8 : 0xC8B89C, l), roof = Lit(0x2A4AA8, l);
        Polygon(cr, {{cx - 38, base}, {cx - 38, base - 22}, {cx + 38, base - 22}, {cx + 38, base}},
                stone, outline);
        for (int i = -38; i < 38; i += 8) {
            cairo_rectangle(cr, cx + i, base - 26, 5, 4);
        }
        SetRgb(cr, stone);
        cairo_fill(cr);
        for (int t : {-40, 0, 40}) {
            const double h = t == 0 ? 44 : 34;
            Polygon(cr,
                    {{cx + t - 8, base},
                     {cx + t - 8, base - h},
                     {cx + t + 8, base - h},
                     {cx + t + 8, base}},
                    stone, outline);
            Polygon(cr, {{cx + t - 10, base - h}, {cx + t, base - h - 14}, {cx + t + 10, base - h}},
                    roof, outline);
            SetRgb(cr, outline);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, cx + t, base - h - 14);
            cairo_line_to(cr, cx + t, base - h - 22);
            cairo_stroke(cr);
            Polygon(cr,
                    {{cx + t, base - h - 22}, {cx + t + 9, base - h - 20}, {cx + t, base - h - 17}},
                    Lit(t == 0 ? 0xE8B423 : 0xC8202C, l), outline, 0.8);
            SetRgb(cr, Lit(0x201820, l));
            cairo_rectangle(cr, cx + t - 2, base - h + 8, 3, 6);
            cairo_fill(cr);
        }
        Polygon(cr,
                {{cx - 6, base},
                 {cx - 6, base - 10},
                 {cx, base - 14},
                 {cx + 6, base - 10},
                 {cx + 6, base}},
                Lit(0x5A3A20, l), outline, 1);
    }
    FillBelow(cr, W, H, top, Lit(snow ? 0xEAF0FA : 0x7CC050, l),
              Lit(snow ? 0xB8C8E0 : 0x3C8A34, l));
    // trees along the hills
    Rng rng(snow ? 11 : 5);
    for (int i = 0; i < 18; ++i) {
        const double x = 230 + i * 22 + rng.Next() * 10;
        if (x > W + 100) break;
        const double y = top(x) + 6 + rng.Next() * 8, r = 6 + rng.Next() * 4;
        Wrapped(cr, W, [&] {
            Capsule(cr, {x, y}, {x, y - r}, 2.5, Lit(0x5A3A20, l), outline, 1);
            if (snow) {
                Polygon(cr, {{x - r, y - r * 0.6}, {x, y - r * 3}, {x + r, y - r * 0.6}},
                        Lit(0x1E5A36, l), outline, 1.2);
                Polygon(cr,
                        {{x - r * 0.5, y - r * 1.8}, {x, y - r * 3}, {x + r * 0.5, y - r * 1.8}},
                        Lit(0xF4F8FF, l), outline, 1);
            } else {
                Disc(cr, {x, y - r * 1.6}, r, Lit(i % 2 ? 0x2E7A2E : 0x3A9038, l), outline, 1.2);
            }
        });
    }
    return cv.Keyed(outline);
}

RgbImage Back(bool snow, Light l) {
    const int W = 700, H = 160;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    auto peaks = [&](double x) {
        const double t = x / W;
        double y = 40;
        // sharp ridges from folded triangle waves, all periodic in W
        for (auto [k, a] : std::vector<std::pair<int, double>>{{3, 22}, {5, 10}, {11, 4}}) {
            const double p = std::fmod(t * k + 0.37 * k, 1.0);
            y -= a * (1 - 2 * std::abs(p - 0.5));
        }
        return y + 12;
    };
    const uint32_t rock = Lit(snow ? 0x8A9CC8 : 0x6E86C0, l),
                   rock2 = Lit(snow ? 0xB0C0E0 : 0x9AAAD8, l);
    const uint32_t outline = Lit(snow ? 0x5A6A98 : 0x4A5E98, l);
    FillBelow(cr, W, H, peaks, rock, rock2);
    // snow caps on the peaks
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, -1, H);
    for (int x = -1; x <= W + 1; ++x) cairo_line_to(cr, x, peaks(x));
    cairo_line_to(cr, W + 1, H);
    cairo_close_path(cr);
    cairo_clip(cr);
    SetRgb(cr, Lit(0xF4F8FF, l));
    cairo_new_path(cr);
    cairo_move_to(cr, -1, 0);
    for (int x = -1; x <= W + 1; ++x)
        cairo_line_to(cr, x, (snow ? 34 : 18) + 3 * std::sin(2 * M_PI * 9 * x / W));
    cairo_line_to(cr, W + 1, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    // nearer hills in front of the mountains
    FillBelow(
        cr, W, H,
        [&](double x) {
            return Wave(x, W, {{2, 6.0}, {4, 3.0}}, 62, 0.2);
        },
        Lit(snow ? 0xD8E2F2 : 0x6AAE6A, l), Lit(snow ? 0xB0C0DC : 0x4A8E58, l));
    return cv.Keyed(outline);
}

RgbImage Barrier(Light l) {
    const int W = 128, H = 128;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    const uint32_t outline = Lit(0x1A1024, l);
    // cloth panels in blue and gold below the rail, a red scalloped valance
    for (int i = 0; i < 4; ++i)
        Polygon(cr, {{i * 32.0, 42}, {i * 32.0 + 32, 42}, {i * 32.0 + 32, 128}, {i * 32.0, 128}},
                Lit(i % 2 ? 0xE8B423 : 0x1E50C8, l), outline, 1.2);
    for (int i = 0; i < 8; ++i) {
        cairo_new_path(cr);
        cairo_move_to(cr, i * 16, 42);
        cairo_arc_negative(cr, i * 16 + 8, 46, 8, M_PI, 0);
        cairo_line_to(cr, i * 16 + 16, 42);
        cairo_close_path(cr);
        SetRgb(cr, Lit(0xC8202C, l));
        cairo_fill_preserve(cr);
        SetRgb(cr, outline);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // the top rail and posts
    Polygon(cr, {{-2, 35}, {130, 35}, {130, 42}, {-2, 42}}, Lit(0x9A6A3C, l), outline, 1.4);
    SetRgb(cr, Lit(0xC89A60, l));
    cairo_rectangle(cr, 0, 36, W, 1.5);
    cairo_fill(cr);
    for (int x : {0, 128})
        Polygon(cr, {{x - 4.0, 30}, {x + 4.0, 30}, {x + 4.0, 128}, {x - 4.0, 128}},
                Lit(0x8A5A2C, l), outline, 1.3);
    for (int x : {0, 128}) Disc(cr, {double(x), 29}, 4.5, Lit(0xE8B423, l), outline, 1.2);
    return cv.Keyed(outline);
}

RgbImage Cloud(bool big, uint32_t lit, uint32_t shade) {
    const int W = big ? 176 : 96, H = big ? 64 : 40;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    Rng rng(big ? 21 : 13);
    const int n = big ? 9 : 5;
    std::vector<std::pair<Pt, double>> puffs;
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        const double r =
            (big ? 20 : 12) * (0.7 + 0.6 * std::sin(M_PI * t)) * (0.85 + 0.3 * rng.Next());
        puffs.push_back({{W * (0.12 + 0.76 * t), H - 6 - r * 0.9}, r});
    }
    for (auto& [c, r] : puffs) Disc(cr, c, r + 1.5, shade, shade, 0.1);
    for (auto& [c, r] : puffs) Disc(cr, c + Pt{0, -1.5}, r - 1, lit, lit, 0.1);
    SetRgb(cr, shade);
    cairo_rectangle(cr, W * 0.1, H - 8, W * 0.8, 2);
    cairo_fill(cr);
    return cv.Keyed(shade);
}

RgbImage Tent() {
    const int W = 128, H = 112;
    Canvas cv(W, H);
    cairo_t* cr = cv.cr();
    // striped walls
    for (int i = 0; i < 8; ++i)
        Polygon(
            cr,
            {{16 + i * 12.0, 56}, {28 + i * 12.0, 56}, {28 + i * 12.0, 108}, {16 + i * 12.0, 108}},
            i % 2 ? 0xF2F2EE : 0xC8202C, kOutline, 1.2);
    Polygon(cr, {{56, 108}, {64, 66}, {72, 108}}, 0x3A1A20, kOutline, 1.2);
    // conical roof with its scalloped valance
    Polygon(cr, {{10, 58}, {64, 18}, {118, 58}}, 0x1E50C8, kOutline, 1.6);
    for (int i = 0; i < 9; ++i) {
        cairo_new_path(cr);
        cairo_arc_negative(cr, 16 + i * 12, 58, 6, M_PI, 0);
        cairo_close_path(cr);
        SetRgb(cr, 0xE8B423);
        cairo_fill_preserve(cr);
        SetRgb(cr, kOutline);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    SetRgb(cr, 0x3A6AD8);
    cairo_set_line_width(cr, 2);
    for (int i = -2; i <= 2; ++i) {
        cairo_move_to(cr, 64, 20);
        cairo_line_to(cr, 64 + i * 22, 56);
    }
    cairo_stroke(cr);
    Capsule(cr, {64, 20}, {64, 4}, 2, 0x8A5A2C, kOutline, 1);
    Polygon(cr, {{65, 4}, {86, 8}, {65, 13}}, 0xE8B423, kOutline, 1);
    return cv.Keyed(kOutline);
}

}  // namespace

std::vector<Texture> MakeLevelSet() {
    std::vector<Texture> out;
    using L = Light;
    struct Layer {
        const char* name;
        int kind;  // 0 front, 1 middle, 2 back
        bool snow;
        Light light;
    };
    const Layer layers[] = {
        {"forewarm1", 0, false, L::Day},       {"forewarm2", 0, false, L::Night},
        {"forewarm3", 0, false, L::DullDay},   {"forewarm4", 0, false, L::DullEvening},
        {"forewarm5", 0, false, L::DullNight}, {"midwarm1", 1, false, L::Day},
        {"midwarm2", 1, false, L::Night},      {"midwarm3", 1, false, L::DullEvening},
        {"midwarm4", 1, false, L::DullNight},  {"backwarm1", 2, false, L::Day},
        {"backwarm2", 2, false, L::Evening},   {"backwarm3", 2, false, L::Night},
        {"backwarm4", 2, false, L::DullDay},   {"backwarm5", 2, false, L::DullEvening},
        {"backwarm6", 2, false, L::DullNight}, {"foresnow1", 0, true, L::Day},
        {"foresnow2", 0, true, L::Evening},    {"foresnow3", 0, true, L::Night},
        {"midsnow1", 1, true, L::Day},         {"midsnow2", 1, true, L::Evening},
        {"midsnow3", 1, true, L::Night},       {"midsnow4", 1, true, L::DullEvening},
        {"backsnow1", 2, true, L::Day},        {"backsnow2", 2, true, L::Evening},
        {"backsnow3", 2, true, L::Night},      {"backsnow4", 2, true, L::DullDay},
        {"backsnow5", 2, true, L::DullEvening}};
    for (const Layer& y : layers) {
        RgbImage img = y.kind == 0   ? Front(y.snow, y.light)
                       : y.kind == 1 ? Middle(y.snow, y.light)
                                     : Back(y.snow, y.light);
        out.push_back({std::string("level/weather/") + y.name, std::move(img), 1});
    }
    out.push_back({"level/weather/tilt1", Barrier(L::Day), 1});
    out.push_back({"level/weather/tilt2", Barrier(L::DullDay), 1});
    out.push_back({"level/weather/tilt3", Barrier(L::Night), 1});
    out.push_back({"level/tilt", Barrier(L::Day), 1});
    // clouds: 1 noon, 2 afternoon, 3 evening, 4 night; 5-8 the same in dull light
    const std::pair<uint32_t, uint32_t> warm[8] = {
        {0xFFFFFF, 0xC8D4EC}, {0xFFF8E8, 0xD8C8C0}, {0xFFC890, 0xC06880}, {0x4A5478, 0x2A3050},
        {0xD8DCE4, 0x9AA0B0}, {0xD8D0C8, 0x9A9090}, {0xB8A0A0, 0x786470}, {0x3A3E4C, 0x24262E}};
    for (int i = 0; i < 8; ++i)
        for (bool big : {false, true})
            out.push_back(
                {"level/weather/cloudwarm" + std::to_string(i + 1) + (big ? "big" : "sml"),
                 Cloud(big, warm[i].first, warm[i].second), 1});
    const std::pair<uint32_t, uint32_t> cold[2] = {{0xC8D4E4, 0x8090A8}, {0x9AA4BC, 0x5A6480}};
    for (int i = 0; i < 2; ++i)
        for (bool big : {false, true})
            out.push_back(
                {"level/weather/cloudcold" + std::to_string(i + 6) + (big ? "big" : "sml"),
                 Cloud(big, cold[i].first, cold[i].second), 1});

    out.push_back({"level/tent", Tent(), 1});
    {
        Canvas c(44, 44);
        Disc(c.cr(), {22, 22}, 17, 0xFFF4B0, 0xF0B020, 3);
        Disc(c.cr(), {19, 19}, 8, 0xFFFCE8, 0xFFFCE8, 0.1);
        out.push_back({"level/sun", c.Keyed(0xF0B020), 1});
    }
    {
        Canvas c(160, 160);
        cairo_pattern_t* p = cairo_pattern_create_radial(80, 80, 10, 80, 80, 80);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.5, 0.42, 0.2, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 0.22, 0.16, 0.05, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
        cairo_set_source(c.cr(), p);
        cairo_paint(c.cr());
        cairo_pattern_destroy(p);
        out.push_back({"level/sunhalo", c.OnBlack(), 1});
    }
    {
        Canvas c(36, 36);
        Disc(c.cr(), {18, 18}, 14, 0xF0F0E0, 0x9AA0B8, 2);
        Disc(c.cr(), {13, 14}, 3, 0xD0D0C4, 0xC0C0B4, 0.5);
        Disc(c.cr(), {22, 22}, 4, 0xD8D8CC, 0xC0C0B4, 0.5);
        Disc(c.cr(), {20, 11}, 2, 0xD8D8CC, 0xC0C0B4, 0.5);
        out.push_back({"level/moon", c.Keyed(0x9AA0B8), 1});
    }
    const int starSize[3] = {9, 7, 5};
    for (int s = 0; s < 3; ++s) {
        std::vector<RgbImage> frames;
        for (int f = 0; f < 2; ++f) {
            const int n = starSize[s];
            RgbImage img(n, n, kColourKey);
            const int c = n / 2, arm = f == 0 ? c : c / 2;
            for (int i = -arm; i <= arm; ++i) {
                const uint32_t col = std::abs(i) <= 1 ? 0xFFFFFF : 0xB8C8FF;
                img.Set(c + i, c, col);
                img.Set(c, c + i, col);
            }
            frames.push_back(img);
        }
        out.push_back({"level/star" + std::to_string(s + 1), StackFrames(frames), 2});
    }
    {
        Canvas c(6, 16);
        Capsule(c.cr(), {4, 2}, {2, 13}, 1.6, 0xC8E0FF, 0x7AA0D8, 0.6);
        out.push_back({"level/raindrop", c.Keyed(0x7AA0D8), 1});
    }
    {
        RgbImage img(7, 7, kColourKey);
        for (int i = 0; i < 7; ++i) {
            img.Set(i, 3, 0xFFFFFF);
            img.Set(3, i, 0xFFFFFF);
        }
        for (int i : {1, 5}) {
            img.Set(i, i, 0xE0ECFF);
            img.Set(i, 6 - i, 0xE0ECFF);
        }
        out.push_back({"level/snowflake", img, 1});
    }
    return out;
}

}  // namespace cv::knightgen
