#include "knightgen/review.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "knightgen/canvas.h"
#include "knightgen/geometry.h"

namespace fs = std::filesystem;

namespace cv::knightgen {

namespace {

struct Tex {
    RgbImage image;
    int frames = 1;
};

class Library {
public:
    explicit Library(std::string base) : base_(std::move(base)) {}
    // path below gfx/ without ".bmp"
    const Tex* Get(const std::string& path, int frames) {
        auto it = cache_.find(path);
        if (it != cache_.end()) return &it->second;
        Tex t;
        if (!ReadBmp24(base_ + "/gfx/" + path + ".bmp", t.image)) {
            std::fprintf(stderr, "knightgen review: missing %s\n", path.c_str());
            return nullptr;
        }
        t.frames = frames;
        return &cache_.emplace(path, std::move(t)).first->second;
    }

private:
    std::string base_;
    std::map<std::string, Tex> cache_;
};

// A 700 x 300 screen as the game draws it.
class Screen {
public:
    Screen(int w = 700, int h = 300) : img(w, h, 0) {}
    RgbImage img;
    double viewX = -350;

    void Gradient(uint32_t top, uint32_t bottom) {
        for (int y = 0; y < img.height; ++y) {
            const uint32_t c = Mix(top, bottom, double(y) / img.height);
            for (int x = 0; x < img.width; ++x) img.Set(x, y, c);
        }
    }
    // Draws frame `frame` of t centred at screen (sx, sy).
    void Blit(const Tex* t, int frame, double sx, double sy, bool mirror = false,
              bool additive = false, double opacity = 1.0) {
        if (!t) return;
        const int fh = t->image.height / t->frames, fw = t->image.width;
        const int left = int(std::floor(sx)) - fw / 2, top = int(std::floor(sy)) - fh / 2;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const int dx = left + x, dy = top + y;
                if (dx < 0 || dy < 0 || dx >= img.width || dy >= img.height) continue;
                const uint32_t c = t->image.Get(mirror ? fw - 1 - x : x, frame * fh + y);
                if (c == kColourKey) continue;
                if (additive) {
                    const uint32_t d = img.Get(dx, dy);
                    uint32_t o = 0;
                    for (int s = 0; s <= 16; s += 8)
                        o |= std::min<uint32_t>(
                                 255, ((d >> s) & 0xFF) + uint32_t(((c >> s) & 0xFF) * opacity))
                             << s;
                    img.Set(dx, dy, o);
                } else {
                    img.Set(dx, dy, c);
                }
            }
    }
    double WorldToScreen(double x, int depth) const {
        const double s = depth >= 1 ? 1.0 / std::sqrt(double(depth)) : 1.0;
        return (x - (viewX + img.width / 2.0)) * s + img.width / 2.0;
    }
    void World(const Tex* t, int frame, double x, double y, int depth, bool mirror = false) {
        Blit(t, frame, WorldToScreen(x, depth), y, mirror);
    }
    void Tiled(const Tex* t, double x, double y, int depth) {
        if (!t) return;
        const double w = t->image.width;
        double sx = WorldToScreen(x, depth);
        while (sx - w / 2 > 0) sx -= w;
        for (; sx - w / 2 < img.width; sx += w) Blit(t, 0, sx, y);
    }
    void Console() {
        for (int y = 0; y < img.height; ++y)
            if (y < 64 || y >= 260)
                for (int x = 0; x < img.width; ++x) img.Set(x, y, y < 64 ? 0x1C3C9C : 0x1C3C9C);
    }
};

bool SavePng(const RgbImage& img, const std::string& path, int scale = 1) {
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width * scale, img.height * scale);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height * scale; ++y)
        for (int x = 0; x < img.width * scale; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = img.Get(x / scale, y / scale);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// One knight built from catalogue numbers, placed like the figure places its sprites.
struct Knight {
    int lance = 0, shield = 0, armour = 0, horse = 0, character = 0;
    int horseFrame = 20, riderFrame = 1, rightArm = 2, leftArm = 2, lanceFrame = -1;
    bool arms = true, lanceShown = true, shieldShown = true, horseShown = true;
    Pt riderOffset{0, 0};  // extra offset for a rider off his horse
};

struct Parts {
    const Tex *horse, *body, *head, *rarm, *larm, *lance, *shield;
};

Parts PartsOf(Library& lib, const Knight& k) {
    auto n = [](int i) { return std::to_string(i + 1); };
    return {lib.Get("character/horse/horse" + n(k.horse), kHorseFrames),
            lib.Get("character/rider/body" + n(k.armour), kRiderFrames),
            lib.Get("character/head/head" + n(k.character), kRiderFrames),
            lib.Get("character/rider/rightarm" + n(k.armour), kRightArmFrames),
            lib.Get("character/rider/leftarm" + n(k.armour), kLeftArmFrames),
            lib.Get("character/lance/lance" + n(k.lance), kLanceFrames),
            lib.Get("character/shield/shield" + n(k.shield), kShieldFrames)};
}

// Mounted figure at screen position (hx, hy) of the horse.
void DrawKnight(Screen& s, Library& lib, const Knight& k, double hx, double hy, bool left) {
    const Parts p = PartsOf(lib, k);
    const double d = left ? -1 : 1;
    const Pt ro = kRiderOnHorse[k.horseFrame];
    const Pt rider{hx + d * (ro.x + k.riderOffset.x), hy + ro.y + k.riderOffset.y};
    const Pt ao = kArmsOnRider[std::min(k.riderFrame, 5)];
    const Pt arm{rider.x + d * ao.x, rider.y + ao.y};
    const Pt lo = kLanceOnRightArm[k.rightArm];
    const Pt lance{arm.x + d * lo.x, arm.y + lo.y};
    const Pt so = kShieldOnLeftArm[k.leftArm];
    const Pt shield{arm.x + d * so.x, arm.y + so.y};
    const int lanceFrame = k.lanceFrame >= 0 ? k.lanceFrame : k.rightArm;
    auto shieldPart = [&] {
        if (k.shieldShown)
            s.Blit(p.shield, kShieldFrameForLeftArm[k.leftArm], shield.x, shield.y, left);
    };
    auto leftArm = [&] {
        if (k.arms) s.Blit(p.larm, k.leftArm, arm.x, arm.y, left);
    };
    auto horse = [&] {
        if (k.horseShown) s.Blit(p.horse, k.horseFrame, hx, hy, left);
    };
    auto riderPart = [&] {
        s.Blit(p.body, k.riderFrame, rider.x, rider.y, left);
        s.Blit(p.head, k.riderFrame, rider.x, rider.y, left);
    };
    auto lancePart = [&] {
        if (k.lanceShown) s.Blit(p.lance, lanceFrame, lance.x, lance.y, left);
    };
    auto rightArm = [&] {
        if (k.arms) s.Blit(p.rarm, k.rightArm, arm.x, arm.y, left);
    };
    if (!left) {
        shieldPart();
        leftArm();
        horse();
        riderPart();
        lancePart();
        rightArm();
    } else {
        rightArm();
        lancePart();
        horse();
        riderPart();
        leftArm();
        shieldPart();
    }
}

// The standing portrait of the challenge and level-up screens.
void DrawPortrait(Screen& s, Library& lib, const Knight& k, double hx, double hy, bool mirrored) {
    const Parts p = PartsOf(lib, k);
    const double d = mirrored ? 1 : -1;
    const Pt body{hx - 15 * d, hy - 25};
    const Pt arm{body.x + 4 * d, body.y + 8};
    const Pt lance{arm.x - 54 * d, arm.y - 50};
    const Pt shield{arm.x - 3 * d, arm.y + 18};
    if (!mirrored) {
        s.Blit(p.shield, 7, shield.x, shield.y, false);
        s.Blit(p.larm, 2, arm.x, arm.y, false);
        s.Blit(p.horse, 20, hx, hy, false);
        s.Blit(p.body, 1, body.x, body.y, false);
        s.Blit(p.head, 1, body.x, body.y, false);
        s.Blit(p.lance, 2, lance.x, lance.y, false);
        s.Blit(p.rarm, 2, arm.x, arm.y, false);
    } else {
        s.Blit(p.rarm, 2, arm.x, arm.y, true);
        s.Blit(p.lance, 2, lance.x, lance.y, true);
        s.Blit(p.horse, 20, hx, hy, true);
        s.Blit(p.body, 1, body.x, body.y, true);
        s.Blit(p.head, 1, body.x, body.y, true);
        s.Blit(p.larm, 2, arm.x, arm.y, true);
        s.Blit(p.shield, 7, shield.x, shield.y, true);
    }
}

struct Weather {
    const char* name;
    uint32_t skyTop, skyBottom;
    const char *fore, *mid, *back, *tilt, *cloud;
    bool sun, moon, stars, rain, snow;
    int hour;
};

void DrawScene(Screen& s, Library& lib, const Weather& w, const Knight& k0, const Knight& k1,
               double x0, double x1, bool lists = true) {
    s.Gradient(w.skyTop, w.skyBottom);
    if (w.stars)
        for (int i = 0; i < 32; ++i)
            s.Blit(lib.Get("level/star" + std::to_string(1 + i % 3), 2), i % 2, (i * 211) % 700,
                   ((i * 97) % 300) / 2 + 70);
    if (w.sun) {
        const double x = (w.hour - 6) * 33 + 100,
                     y = std::pow(std::abs(w.hour - 13), 2) * (130 / 56.25) + 100;
        s.Blit(lib.Get("level/sun", 1), 0, x, y);
        s.Blit(lib.Get("level/sunhalo", 1), 0, x, y, false, true, 0.5);
    }
    if (w.moon) {
        const int h = w.hour, b = h >= 22 ? h - 21 : h + 3, m = std::abs(((h + 3) % 24) - 3);
        s.Blit(lib.Get("level/moon", 1), 0, b * 55 + 100, m * m * (150 / 20.25) + 100);
    }
    for (int i = 0; i < 8; ++i) {
        const bool big = i % 2;
        const std::string n = std::string("level/weather/") + w.cloud + (big ? "big" : "sml");
        s.World(lib.Get(n, 1), 0, -1200 + i * 340 + (i * 71) % 90, 80 + (i * 37) % 100,
                big ? 50 : 52);
    }
    s.Tiled(lib.Get(std::string("level/weather/") + w.back, 1), 400, 235, 25);
    s.Tiled(lib.Get(std::string("level/weather/") + w.mid, 1), 400, 230, 15);
    s.Tiled(lib.Get(std::string("level/weather/") + w.fore, 1), 400, 280, 5);
    if (lists) {
        s.World(lib.Get("level/tent", 1), 0, -560, 200, 6);
        s.World(lib.Get("level/tent", 1), 0, 560, 200, 6, true);
        // knight 1 behind the barrier, knight 0 in front of it
        DrawKnight(s, lib, k1, s.WorldToScreen(x1, 4), 220, true);
        s.Tiled(lib.Get(std::string("level/weather/") + w.tilt, 1), 0, 264, 4);
        DrawKnight(s, lib, k0, s.WorldToScreen(x0, 4), 220, false);
    }
    if (w.rain)
        for (int i = 0; i < 30; ++i)
            s.Blit(lib.Get("level/raindrop", 1), 0, (i * 233) % 700, 70 + (i * 53) % 229);
    if (w.snow)
        for (int i = 0; i < 20; ++i)
            s.Blit(lib.Get("level/snowflake", 1), 0, (i * 233) % 700, 70 + (i * 53) % 229);
    s.Console();
}

// A review sheet: every texture of the list with each frame on a chequer, named.
bool Sheet(Library& lib, const std::vector<std::pair<std::string, int>>& list,
           const std::string& title, const std::string& path, int maxWidth = 1800) {
    struct Cell {
        std::string name;
        const Tex* t;
        int frame;
    };
    std::vector<Cell> cells;
    for (const auto& [p, frames] : list) {
        const Tex* t = lib.Get(p, frames);
        if (!t) continue;
        for (int f = 0; f < frames; ++f)
            cells.push_back(
                {p.substr(p.find_last_of('/') + 1) + (frames > 1 ? ":" + std::to_string(f) : ""), t,
                 f});
    }
    // shelf packing, rows of cells
    int x = 8, y = 40, rowH = 0, width = 0;
    std::vector<std::pair<int, int>> pos;
    for (const Cell& c : cells) {
        const int w = std::max(c.t->image.width, 60) + 8, h = c.t->image.height / c.t->frames + 22;
        if (x + w > maxWidth) {
            x = 8;
            y += rowH;
            rowH = 0;
        }
        pos.push_back({x, y});
        x += w;
        width = std::max(width, x);
        rowH = std::max(rowH, h);
    }
    const int height = y + rowH + 8;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width + 8, height);
    cairo_t* cr = cairo_create(s);
    SetRgb(cr, 0x303440);
    cairo_paint(cr);
    SetRgb(cr, 0xFFFFFF);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, 8, 24);
    cairo_show_text(cr, title.c_str());
    cairo_set_font_size(cr, 10);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    cairo_surface_flush(s);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const int fw = c.t->image.width, fh = c.t->image.height / c.t->frames;
        for (int yy = 0; yy < fh; ++yy)
            for (int xx = 0; xx < fw; ++xx) {
                uint32_t col = c.t->image.Get(xx, c.frame * fh + yy);
                if (col == kColourKey) col = ((xx / 6 + yy / 6) % 2) ? 0xB8B8C0 : 0x989aa4;
                reinterpret_cast<uint32_t*>(data +
                                            (pos[i].second + yy) * stride)[pos[i].first + xx] = col;
            }
    }
    cairo_surface_mark_dirty(s);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        cairo_move_to(cr, pos[i].first, pos[i].second + c.t->image.height / c.t->frames + 12);
        SetRgb(cr, 0xFFFFFF);
        cairo_show_text(cr, c.name.c_str());
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace

bool WriteReview(const std::vector<Item>& items, const std::string& baseDir,
                 const std::string& outDir) {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    Library lib(baseDir);
    bool ok = true;
    const std::string o = outDir + "/";

    // sheets of the sets: level and specfx whole; character one kind at a time for a
    // few items, and every item's resting frame
    std::vector<std::pair<std::string, int>> level, specfx;
    for (const auto& e : fs::recursive_directory_iterator(baseDir + "/gfx/level", ec)) {
        if (e.path().extension() != ".bmp") continue;
        std::string rel = fs::relative(e.path(), baseDir + "/gfx").replace_extension().string();
        const std::string n = e.path().stem().string();
        level.push_back({rel, n.rfind("star", 0) == 0 ? 2 : 1});
    }
    std::sort(level.begin(), level.end());
    ok &= Sheet(lib, level, "set level", o + "sheet_level.png");
    const std::map<std::string, int> fx = {
        {"spark", 1},        {"flare_main", 1},   {"flare_sec1", 1}, {"flare_sec2", 1},
        {"flare_sec3", 1},   {"flare_sec4", 1},   {"lightning", 4},  {"alphastar", 13},
        {"alphastar_r", 13}, {"alphastar_b", 13}, {"bird", 2},       {"bee", 2},
        {"butterfly", 4},    {"blood", 7}};
    for (const auto& [n, f] : fx) specfx.push_back({"specfx/" + n, f});
    ok &= Sheet(lib, specfx, "set specfx", o + "sheet_specfx.png");
    for (int item : {0, 12, 33, 47}) {
        const std::string n = std::to_string(item + 1);
        std::vector<std::pair<std::string, int>> c = {
            {"character/horse/horse" + n, 21},   {"character/rider/body" + n, 24},
            {"character/rider/rightarm" + n, 3}, {"character/rider/leftarm" + n, 5},
            {"character/lance/lance" + n, 6},    {"character/shield/shield" + n, 8}};
        if (item < 5) c.push_back({"character/head/head" + n, 24});
        ok &= Sheet(lib, c, "set character, item " + std::to_string(item),
                    o + "sheet_character_item" + std::to_string(item) + ".png", 2000);
    }
    {
        std::vector<std::pair<std::string, int>> heads, night;
        for (int c = 1; c <= 5; ++c)
            heads.push_back({"character/head/head" + std::to_string(c), 24});
        ok &= Sheet(lib, heads, "set character, heads", o + "sheet_character_heads.png", 2000);
        night = {{"character/lance/lance34", 6},   {"character/lance/lance34a", 6},
                 {"character/shield/shield38", 8}, {"character/shield/shield38a", 8},
                 {"character/shield/shield42", 8}, {"character/shield/shield42a", 8}};
        ok &= Sheet(lib, night, "set character, night variants", o + "sheet_character_night.png",
                    2000);
    }

    // every item of every kind, one frame each, as a knight would show it
    for (const char* kind : {"horse", "armour", "lance", "shield"}) {
        Screen s(1600, kind == std::string("lance") ? 1000 : 760);
        s.Gradient(0x2E6FE0, 0xA8C8F8);
        for (int i = 0; i < 48; ++i) {
            const int col = i % 8, row = i / 8;
            const double cx = 100 + col * 200, cy = 70 + row * (s.img.height / 6.2);
            const std::string n = std::to_string(i + 1);
            if (kind == std::string("horse"))
                s.Blit(lib.Get("character/horse/horse" + n, 21), 3, cx, cy);
            if (kind == std::string("armour")) {
                s.Blit(lib.Get("character/rider/leftarm" + n, 5), 2, cx - 4, cy + 7);
                s.Blit(lib.Get("character/rider/body" + n, 24), 1, cx, cy);
                s.Blit(lib.Get("character/head/head" + std::to_string(1 + i % 5), 24), 1, cx, cy);
                s.Blit(lib.Get("character/rider/rightarm" + n, 3), 0, cx - 4, cy + 7);
            }
            if (kind == std::string("lance"))
                s.Blit(lib.Get("character/lance/lance" + n, 6), 0, cx, cy);
            if (kind == std::string("shield"))
                s.Blit(lib.Get("character/shield/shield" + n, 8), 0, cx, cy);
        }
        ok &= SavePng(s.img, o + "items_" + kind + ".png");
    }

    // the horse's 21 frames in a strip, and the rider's 24 poses assembled
    {
        Screen s(7 * 220, 3 * 130);
        s.Gradient(0x6AA8F0, 0xD0E4FF);
        for (int f = 0; f < 21; ++f) {
            Knight k;
            k.horseFrame = f;
            k.horse = 6;
            const double x = 110 + (f % 7) * 220, y = 60 + (f / 7) * 130;
            for (int xx = 0; xx < 200; ++xx)
                s.img.Set(int(x) - 100 + xx, int(y + kHorseGround), 0x305020);
            s.Blit(lib.Get("character/horse/horse7", 21), f, x, y);
        }
        ok &= SavePng(s.img, o + "horse_strip.png", 2);
        Screen z(5 * 210, 2 * 100);
        z.Gradient(0x6AA8F0, 0xD0E4FF);
        for (int f = 0; f < 10; ++f) {
            const double x = 105 + (f % 5) * 210, y = 45 + (f / 5) * 100;
            for (int xx = 0; xx < 210; ++xx)
                z.img.Set(int(x) - 105 + xx, int(y + kHorseGround), 0x305020);
            z.Blit(lib.Get("character/horse/horse1", 21), f, x, y);
        }
        ok &= SavePng(z.img, o + "gallop_zoom.png", 2);
    }
    {
        Screen s(6 * 230, 4 * 190);
        s.Gradient(0x6AA8F0, 0xD0E4FF);
        for (int f = 0; f < 24; ++f) {
            Knight k;
            k.armour = 20;
            k.lance = 12;
            k.shield = 20;
            k.horse = 9;
            k.character = 1;
            k.riderFrame = f;
            const double x = 90 + (f % 6) * 230, y = 110 + (f / 6) * 190;
            if (f <= 5) {
                k.horseFrame = 12;
                k.rightArm = f == 5 ? 2 : (f == 4 ? 1 : 0);
                k.leftArm = f == 3 ? 3 : f == 4 ? 4 : f == 2 ? 1 : 0;
                k.lanceFrame = f == 5 ? 3 : -1;
                if (f == 5) k.rightArm = 0;
            } else if (f == 22 || f == 23) {
                k.arms = k.lanceShown = k.shieldShown = false;
            } else {
                k.arms = k.lanceShown = k.shieldShown = false;
                k.horseShown = false;
                k.riderOffset = f == 10 ? Pt{-10, 270 - 195.0} : Pt{-20, 10};
            }
            DrawKnight(s, lib, k, x, y, false);
        }
        ok &= SavePng(s.img, o + "rider_poses.png", 1);
        // the riding poses up close, on the standing horse
        Screen z(6 * 130, 130);
        z.Gradient(0x6AA8F0, 0xD0E4FF);
        for (int f = 0; f < 6; ++f) {
            Knight k;
            k.armour = 20;
            k.shield = 20;
            k.horse = 9;
            k.character = 1;
            k.riderFrame = f;
            k.horseFrame = 20;
            k.rightArm = f == 4 ? 1 : 0;
            k.leftArm = f == 3 ? 3 : f == 4 ? 4 : 0;
            k.lanceShown = false;
            DrawKnight(z, lib, k, 40 + f * 130, 85, false);
        }
        ok &= SavePng(z.img, o + "rider_poses_zoom.png", 3);
    }

    // the tiltyard scenes
    const Weather noon{"noon",      0x2994FF, 0xA9BFFF,     "forewarm1", "midwarm1",
                       "backwarm1", "tilt1",  "cloudwarm1", true,        false,
                       false,       false,    false,        13};
    const Weather dusk{"dusk",      0xFF4400, 0xFEFB00,     "forewarm1", "midwarm1",
                       "backwarm2", "tilt1",  "cloudwarm3", true,        false,
                       false,       false,    false,        20};
    const Weather night{
        "night",      0x000104, 0x0730AB, "forewarm2", "midwarm2", "backwarm3", "tilt3",
        "cloudwarm4", false,    true,     true,        false,      false,       0};
    const Weather rain{"rain",      0x596281, 0xB5C6F9,     "forewarm3", "midwarm1",
                       "backwarm4", "tilt2",  "cloudwarm5", false,       false,
                       false,       true,     false,        13};
    const Weather snow{"snow",      0x297CFF, 0xA9BFFF,     "foresnow1", "midsnow1",
                       "backsnow1", "tilt1",  "cloudwarm1", false,       false,
                       false,       false,    true,         13};
    Knight a, b;
    a.lance = 12;
    a.shield = 20;
    a.armour = 30;
    a.horse = 18;
    a.character = 0;
    b.lance = 40;
    b.shield = 45;
    b.armour = 44;
    b.horse = 41;
    b.character = 3;
    a.horseFrame = 3;
    b.horseFrame = 8;
    a.rightArm = 0;
    b.rightArm = 1;
    a.leftArm = 0;
    b.leftArm = 1;
    a.riderFrame = 1;
    b.riderFrame = 0;
    for (const Weather* w : {&noon, &dusk, &night, &rain, &snow}) {
        Screen s;
        DrawScene(s, lib, *w, a, b, -520, 520);
        ok &= SavePng(s.img, o + std::string("scene_") + w->name + ".png", 2);
    }
    {
        // the titles: horse1 galloping on the spot at (100, 220) with the view at 200,
        // and the creatures crossing
        Screen s;
        s.viewX = 200;
        Knight none;
        DrawScene(s, lib, noon, none, none, 0, 0, false);
        s.World(lib.Get("character/horse/horse1", 21), 4, 100, 220, 4);
        s.World(lib.Get("specfx/bird", 2), 0, 700, 110, 5);
        s.World(lib.Get("specfx/bee", 2), 1, 900, 235, 5);
        s.World(lib.Get("specfx/butterfly", 4), 0, 1100, 245, 5);
        s.Console();
        ok &= SavePng(s.img, o + "scene_titles.png", 2);
    }
    {
        // the challenge screen's portraits
        Screen s;
        s.Gradient(0x0733B4, 0x4965D9);
        Knight pa = a, pb = b;
        DrawPortrait(s, lib, pa, 70, 190, false);
        DrawPortrait(s, lib, pb, 630, 190, true);
        Knight c = a, d = b;
        c.horseFrame = d.horseFrame = 20;
        c.rightArm = d.rightArm = 2;
        c.leftArm = d.leftArm = 2;
        DrawKnight(s, lib, c, 260, 220, false);
        DrawKnight(s, lib, d, 440, 220, true);
        ok &= SavePng(s.img, o + "portraits.png", 2);
    }
    {
        // the moment of impact: glints along the lances, sparks and blood on the struck
        // knight, lightning called down on him
        Screen s;
        Weather w = noon;
        Knight k0 = a, k1 = b;
        k0.horseFrame = 4;
        k1.horseFrame = 9;
        k1.riderFrame = 3;
        k1.leftArm = 3;
        DrawScene(s, lib, w, k0, k1, -200, 200);
        // anchors as the playback computes them, per lance frame
        const Pt gl[6] = {{230, -35}, {210, 5}, {60, -102}, {200, -53}, {80, 30}, {30, 80}};
        auto lanceAt = [&](const Knight& k, double hx, bool left) {
            const double d = left ? -1 : 1;
            const Pt ro = kRiderOnHorse[k.horseFrame], ao = kArmsOnRider[k.riderFrame],
                     lo = kLanceOnRightArm[k.rightArm];
            return Pt{hx + d * (ro.x + ao.x + lo.x), 220 + ro.y + ao.y + lo.y};
        };
        for (int i = 0; i < 2; ++i) {
            const Knight& k = i ? k1 : k0;
            const bool left = i == 1;
            const double d = left ? -1 : 1;
            const Pt l = lanceAt(k, s.WorldToScreen(i ? 200 : -200, 4), left);
            const Pt anchor{l.x - 40 * d, l.y + kLanceW / 2.0 - 54};
            const Pt path{d * gl[k.rightArm].x, gl[k.rightArm].y};
            for (int t = 0; t < 5; ++t)
                s.Blit(lib.Get(std::string("specfx/alphastar") + (i ? "_b" : ""), 13), 6,
                       anchor.x + path.x * t / 4, anchor.y + path.y * t / 4, false, true);
        }
        const Pt ro = kRiderOnHorse[k1.horseFrame];
        const Pt victim{s.WorldToScreen(200, 4) - ro.x, 220 + ro.y};
        s.Blit(lib.Get("specfx/blood", 7), 3, victim.x, victim.y);
        for (int i = 0; i < 8; ++i)
            s.Blit(lib.Get("specfx/spark", 1), 0, victim.x - 30 + (i * 7) % 23 - 11,
                   victim.y - 30 - (i * 5) % 17, false, true);
        s.Blit(lib.Get("specfx/lightning", 4), 1, victim.x, 100);
        s.Console();
        ok &= SavePng(s.img, o + "scene_impact.png", 2);
    }
    {
        // the equipment screen: the knight mirrored at (350, 230), the other items beside it
        Screen s;
        s.Gradient(0x2994FF, 0xA9BFFF);
        const Parts p = PartsOf(lib, a);
        Knight alt = b;
        const Parts q = PartsOf(lib, alt);
        const Pt horse{350, 230}, body = horse - Pt{15, 25}, arm = body + Pt{4, 8};
        const Pt lance = arm - Pt{54, 50}, shield = arm + Pt{2, 18};
        s.Blit(q.horse, 20, -10, 230);
        s.Blit(q.body, 5, 100, 260);
        s.Blit(q.rarm, 0, 100 - 17, 260 + 6);
        s.Blit(q.larm, 2, 100 - 17, 260 + 6);
        s.Blit(q.lance, 2, 120, 212, true);
        s.Blit(q.shield, 0, 190, 200);
        // added first is drawn on top: shield, left arm, body, head, horse, lance, right arm
        s.Blit(p.rarm, 2, arm.x, arm.y, true);
        s.Blit(p.lance, 2, lance.x, lance.y, true);
        s.Blit(p.horse, 20, horse.x, horse.y, true);
        s.Blit(p.body, 1, body.x, body.y, true);
        s.Blit(p.head, 1, body.x, body.y, true);
        s.Blit(p.larm, 2, arm.x, arm.y, true);
        s.Blit(p.shield, 7, shield.x, shield.y, true);
        s.Console();
        ok &= SavePng(s.img, o + "equipment.png", 2);
    }
    {
        // close look at one knight at three paces of the gallop, standing, and thrown
        Screen s(760, 150);
        s.Gradient(0x6AA8F0, 0xD0E4FF);
        Knight k = a;
        const int frames[4] = {2, 7, 14, 20};
        for (int i = 0; i < 4; ++i) {
            k.horseFrame = frames[i];
            k.rightArm = i == 3 ? 2 : 0;
            k.leftArm = i == 3 ? 2 : 0;
            for (int x = 0; x < 190; ++x) s.img.Set(i * 190 + x, int(95 + kHorseGround), 0x305020);
            DrawKnight(s, lib, k, 70 + i * 190, 95, false);
        }
        ok &= SavePng(s.img, o + "closeup.png", 3);
    }
    (void)items;
    return ok;
}

}  // namespace cv::knightgen
