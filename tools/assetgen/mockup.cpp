#include "assetgen/mockup.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "assetgen/canvas.h"
#include "assetgen/palette.h"
#include "assetgen/sheet.h"
#include "cvutil/cvu_png.h"
#include "cvutil/cvu_text.h"
#include "cvutil/cvu_token.h"

namespace cv::assetgen {

namespace {

constexpr int kW = 700, kH = 300;

// A bitmap font measured the way the game measures it: ink columns per cell.
struct MockFont {
    const RgbImage* tex = nullptr;
    int cell = 16, spacing = 0;
    int left[256] = {}, right[256] = {};

    void Scan() {
        for (int c = 0; c < 256; ++c) {
            const int ox = (c % 16) * cell, oy = (c / 16) * cell;
            int first = -1, last = -1;
            for (int x = 0; x < cell; ++x)
                for (int y = 0; y < cell; ++y)
                    if (tex->Get(ox + x, oy + y) != kColourKey) {
                        if (first < 0) first = x;
                        last = x;
                        break;
                    }
            if (first < 0)
                left[c] = right[c] = cell / 4;
            else {
                left[c] = first;
                right[c] = cell - last;
            }
        }
    }
    int Glyph(unsigned char c) const { return cell - left[c] - right[c]; }
    int Measure(const std::string& s) const {
        int w = 0;
        for (unsigned char c : s) w += c >= 0x80 ? cell / 2 : Glyph(c) + spacing;
        return w;
    }
    // align: 0 left, 1 centre, 2 right (ends at x + cell).
    void Draw(RgbImage& dst, int x, int y, const std::string& s, int align, int scale = 1) const {
        int pen = align == 1 ? x - Measure(s) / 2 : x;
        const int top = y - cell / 2;
        std::string text = s;
        if (align == 2) {
            pen = x + cell;
            std::reverse(text.begin(), text.end());
        }
        for (unsigned char c : text) {
            int g = Glyph(c);
            int dx = align == 2 ? pen - g : pen;
            const int ox = (c % 16) * cell + left[c], oy = (c / 16) * cell;
            for (int yy = 0; yy < cell; ++yy)
                for (int xx = 0; xx < g; ++xx) {
                    uint32_t v = tex->Get(ox + xx, oy + yy);
                    if (v == kColourKey) continue;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx)
                            dst.Set((dx + xx) * scale + sx, (top + yy) * scale + sy, v);
                }
            pen += align == 2 ? -(g + spacing) : g + spacing;
        }
    }
};

struct Data {
    std::map<std::string, Texture> tex;  // every installed texture by lower-case name
    std::map<std::string, MockFont> fonts;
};

void Blit(RgbImage& dst, const Texture& t, int frame, int cx, int cy, bool mirror = false) {
    const int fh = t.image.height / t.frames;
    const int x0 = cx - t.image.width / 2, y0 = cy - fh / 2;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < t.image.width; ++x) {
            uint32_t v = t.image.Get(mirror ? t.image.width - 1 - x : x, frame * fh + y);
            if (v != kColourKey) dst.Set(x0 + x, y0 + y, v);
        }
}

const MockFont& FontByName(const Data& d, std::string_view name) {
    const std::string n = ToUpper(name);
    const char* key = "yellow16";
    if (n == "BIG" || n == "32")
        key = "fontblu";
    else if (n == "SMALL" || n == "16")
        key = "smallblu";
    else if (n == "BLACK")
        key = "black16";
    else if (n == "BLUE")
        key = "blue16";
    else if (n == "WHITE")
        key = "white16";
    return d.fonts.at(key);
}

struct Label {
    int x, y, align;
    std::string text, font;
};

// Lays out one GUI file: pictures in reverse order (earlier elements on top), labels
// and texts collected for drawing after every picture.
// Elements named in `hidden` are left out, as a screen deactivates them.
bool LayOutGui(const std::string& path, const Data& d, RgbImage& img, std::vector<Label>& labels,
               const std::set<std::string>& hidden = {}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Pic {
        std::string tex;
        int cx, cy, frames;
    };
    std::vector<Pic> pics;
    size_t pos = 0;
    std::string w;
    int depth = 0;
    int x = 0, y = 0, wd = 0, ht = 0;
    bool inText = false;
    Label text_{350, 150, 1, "", "SMALL"};
    bool haveLabel = false;
    bool skip = false;
    Label label{0, 0, 1, "", "SMALL"};
    auto upper = [](std::string_view s) { return ToUpper(s); };
    while (ReadToken(text, w, false, pos)) {
        std::string u = upper(w);
        if (inText) {
            if (u == "POSITION") {
                ReadToken(text, w, false, pos);
                text_.x = std::atoi(w.c_str());
                ReadToken(text, w, false, pos);
                text_.y = std::atoi(w.c_str());
            } else if (u == "FONT") {
                ReadToken(text, w, false, pos);
                text_.font = w;
            } else if (u == "ALIGN") {
                ReadToken(text, w, false, pos);
                u = upper(w);
                text_.align = u == "LEFT" ? 0 : u == "RIGHT" ? 2 : 1;
            } else if (u == "END") {
                labels.push_back(text_);
                inText = false;
            }
            continue;
        }
        if (depth == 0 && u == "TEXT") {
            ReadToken(text, w, true, pos);
            text_ = Label{350, 150, 1, w, "SMALL"};
            inText = true;
        } else if (u == "BUTTON" || u == "BLANK" || u == "RADIOBOX" || u == "TEXTBOX" ||
                   u == "LISTBOX" || u == "MENU" || u == "RADIOGROUP") {
            ReadToken(text, w, false, pos);
            skip = hidden.count(w) > 0;
            ++depth;
            x = y = wd = ht = 0;
            haveLabel = false;
        } else if (u == "HOTKEY") {
            while (ReadToken(text, w, false, pos) && upper(w) != "END") {
            }
        } else if (u == "POSITION" || u == "SIZE") {
            ReadToken(text, w, false, pos);
            int a = std::atoi(w.c_str());
            ReadToken(text, w, false, pos);
            int b = std::atoi(w.c_str());
            if (u == "POSITION")
                x = a, y = b;
            else
                wd = a, ht = b;
        } else if (u == "IMAGE" || u == "IMAGE1") {
            ReadToken(text, w, false, pos);
            if (!skip) pics.push_back({w, x + wd / 2, y + ht / 2, u == "IMAGE" ? 3 : 1});
        } else if (u == "LABEL") {
            ReadToken(text, w, true, pos);
            label = Label{0, 0, 1, w, "SMALL"};
            haveLabel = true;
        } else if (u == "FONT" && haveLabel) {
            ReadToken(text, w, false, pos);
            label.font = w;
        } else if (u == "DATA" || u == "COMMENT" || u == "FLAGS") {
            ReadToken(text, w, true, pos);
        } else if (u == "END") {
            if (haveLabel && !skip) {
                label.x = x + wd / 2;
                label.y = y + ht / 2;
                labels.push_back(label);
                haveLabel = false;
            }
            depth = std::max(0, depth - 1);
        }
    }
    for (auto it = pics.rbegin(); it != pics.rend(); ++it) {
        std::string n = ToLower(it->tex);
        auto t = d.tex.find(n);
        if (t == d.tex.end()) {
            std::fprintf(stderr, "mockup: %s: no texture %s\n", path.c_str(), it->tex.c_str());
            return false;
        }
        Texture shown = t->second;
        shown.frames = it->frames;  // the GUI decides how a picture is cut
        Blit(img, shown, 0, it->cx, it->cy);
    }
    return true;
}

}  // namespace

bool WriteMockup(const std::string& baseDir, const std::string& pngPath) {
    Data d;
    for (const char* set : {"font", "generic", "splash", "crests", "menu"}) {
        TextureList list;
        std::string error;
        if (!ReadInstalledSet(baseDir, set, "", list, error))
            std::fprintf(stderr, "mockup: %s\n", error.c_str());
        for (Texture& t : list) d.tex[t.name] = std::move(t);
    }
    const struct {
        const char* name;
        int cell, spacing;
    } fonts[] = {{"fontblu", 32, -2}, {"smallblu", 16, -1}, {"black16", 16, 0},
                 {"blue16", 16, 0},   {"yellow16", 16, 0},  {"white16", 16, 0}};
    for (const auto& f : fonts) {
        MockFont& m = d.fonts[f.name];
        m.tex = &d.tex.at(f.name).image;
        m.cell = f.cell;
        m.spacing = f.spacing;
        m.Scan();
    }

    // Three frames: the titles menu over a stand-in sky, the challenged screen over the
    // blue gradient, and a font sample at twice the size.
    RgbImage out(kW, kH * 5 + 260, 0x303030);
    auto frame = [&](int index, bool sky, const char* screenFile, auto&& extra,
                     const std::set<std::string>& hidden = {}) {
        Canvas c(kW, kH);
        cairo_t* cr = c.cr();
        if (sky) {
            VerticalGradient(cr, 64, 260, 0x5E9CE8, 0xBFE0F8);
            cairo_paint(cr);
            SetRgb(cr, 0x4E9A40);
            cairo_move_to(cr, 0, 230);
            cairo_curve_to(cr, 200, 200, 450, 215, 700, 205);
            cairo_line_to(cr, 700, 300);
            cairo_line_to(cr, 0, 300);
            cairo_fill(cr);
        } else {
            VerticalGradient(cr, 0, 300, kScreenTop, kScreenBottom);
            cairo_paint(cr);
        }
        RgbImage img = c.Opaque(0);
        std::vector<Label> labels;
        extra(img, labels, true);
        // Screen file over the console: lay out the console first.
        bool ok = LayOutGui(baseDir + "/brc/console.brc", d, img, labels) &&
                  LayOutGui(baseDir + "/brc/" + screenFile, d, img, labels, hidden);
        extra(img, labels, false);
        for (const Label& l : labels) FontByName(d, l.font).Draw(img, l.x, l.y, l.text, l.align);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.Set(x, index * kH + y, img.Get(x, y));
        return ok;
    };
    bool ok = true;
    try {
        ok = frame(0, true, "titles.brc",
                   [&](RgbImage& img, std::vector<Label>& labels, bool under) {
                       if (under) {
                           Blit(img, d.tex.at("textback3"), 0, 350, 180);
                           labels.push_back({350, 180, 1, "Loading...", "SMALL"});
                           labels.push_back({610, 270, 2, "3 Challenges", "SMALL"});
                       } else {
                           Blit(img, d.tex.at("queuedmarker"), 0, 650, 270);
                       }
                   });
        // The end of the splash: the lances closed behind the logo, over black, as the
        // titles take over in click-to-start mode.
        ok = frame(2, false, "console.brc",
                   [&](RgbImage& img, std::vector<Label>& labels, bool under) {
                       if (under) return;
                       for (int y = 65; y < kH; ++y)
                           for (int x = 0; x < kW; ++x) img.Set(x, y, 0);
                       Blit(img, d.tex.at("introlance1"), 0, 340, 120);
                       Blit(img, d.tex.at("introlance2"), 0, 360, 175, true);
                       Blit(img, d.tex.at("introtiltmatch"), 0, 350, 170);
                       labels.push_back({350, 250, 1, "Click To Start", "SMALL"});
                   }) &&
             ok;
        // The challenge intro presenting a result: plates, names and levels, the picture
        // between the headings (the knights' portraits come from the character set).
        ok = frame(4, false, "intro.brc",
                   [&](RgbImage& img, std::vector<Label>& labels, bool under) {
                       if (!under) return;
                       labels.push_back({350, 90, 1, "The Tiltmatch!", "BIG"});
                       labels.push_back({350, 250, 1, "vs", "BIG"});
                       Blit(img, d.tex.at("zentiltmatch"), 0, 350, 165);
                       for (int x : {225, 475})
                           for (int y : {235, 270}) Blit(img, d.tex.at("textback3"), 0, x, y);
                       labels.push_back({225, 235, 1, "Sir Aldric", "YELLOW"});
                       labels.push_back({475, 235, 1, "Dame Isolde", "YELLOW"});
                       labels.push_back({225, 270, 1, "3rd Level", "WHITE"});
                       labels.push_back({475, 270, 1, "12th Level", "WHITE"});
                   },
                   {"forfeitAccept", "forfeitDecline"}) &&
             ok;
        // The splash's first phase: the maker's picture over black, between the bars.
        ok = frame(3, false, "console.brc",
                   [&](RgbImage& img, std::vector<Label>&, bool under) {
                       if (under) {
                           for (int y = 0; y < kH; ++y)
                               for (int x = 0; x < kW; ++x) img.Set(x, y, 0);
                       } else {
                           Blit(img, d.tex.at("cvpresents"), 0, 350, 180);
                       }
                   }) &&
             ok;
        ok = frame(
                 1, false, "intro.brc",
                 [&](RgbImage& img, std::vector<Label>& labels, bool under) {
                     if (!under) return;
                     labels.push_back({350, 95, 1, "You Have Been Challenged!", "BIG"});
                     Blit(img, d.tex.at("textback3"), 0, 210, 155);
                     Blit(img, d.tex.at("textback3"), 0, 490, 155);
                     Blit(img, d.tex.at("crest3"), 0, 350, 155);
                     labels.push_back({285, 155, 2, "Sir Aldric", "YELLOW"});
                     labels.push_back({400, 155, 0, "3rd Level", "WHITE"});
                     labels.push_back({350, 215, 1, "The forfeit for this Tiltmatch is:", "WHITE"});
                     labels.push_back({350, 235, 1, "A barrel of the finest mead", "YELLOW"});
                 },
                 {"buttonTwo"}) &&
             ok;
    } catch (const std::out_of_range&) {
        std::fprintf(stderr, "mockup: a texture of the screens is missing\n");
        ok = false;
    }
    // Font samples at twice the size, on the blue gradient and on the sky.
    {
        Canvas c(kW / 2, 130);
        cairo_t* cr = c.cr();
        VerticalGradient(cr, 0, 130, kScreenTop, kScreenBottom);
        cairo_rectangle(cr, 0, 0, kW / 4, 130);
        cairo_fill(cr);
        VerticalGradient(cr, 0, 130, 0x5E9CE8, 0xBFE0F8);
        cairo_rectangle(cr, kW / 4, 0, kW / 4, 130);
        cairo_fill(cr);
        RgbImage small = c.Opaque(0);
        RgbImage big(kW, 260, 0);
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < kW; ++x) big.Set(x, y, small.Get(x / 2, y / 2));
        const char* sample = "Sir Knight, 42 Quay";
        int y = 18;
        d.fonts.at("fontblu").Draw(big, 4, y, "The Tiltmatch!", 0, 2);
        d.fonts.at("fontblu").Draw(big, 180, y, "Pass 4", 0, 2);
        y += 28;
        for (const char* f : {"smallblu", "blue16", "yellow16", "white16", "black16"}) {
            d.fonts.at(f).Draw(big, 4, y, sample, 0, 2);
            d.fonts.at(f).Draw(big, 180, y, sample, 0, 2);
            y += 17;
        }
        for (int yy = 0; yy < 260; ++yy)
            for (int x = 0; x < kW; ++x) out.Set(x, 5 * kH + yy, big.Get(x, yy));
    }
    return WritePngRgb(pngPath, out.width, out.height, out.pixels.data()) && ok;
}

}  // namespace cv::assetgen
