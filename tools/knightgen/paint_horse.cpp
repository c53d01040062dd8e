// The horse: 0-9 a full gallop, 10-19 a slower gallop, 20 standing. The legs follow a
// four-beat footfall (near hind, far hind, near fore, far fore, then the moment of
// suspension); each hoof slides back along the ground while it carries and swings
// forward in an arc when lifted, and the joints come from the two bone lengths.
#include <algorithm>
#include <cmath>

#include "knightgen/geometry.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

namespace {

struct Gait {
    double phase = 0;  // 0..1 through the stride
    bool standing = false;
    double reach = 0, lift = 0, duty = 0;
    double offsets[4] = {0, 0, 0, 0};  // near hind, far hind, near fore, far fore
    double pitch = 0;                  // degrees, positive lowers the head
    double neck = 0;                   // extra neck angle
    double tail = 0;
};

Gait GaitFor(int frame) {
    Gait g;
    if (frame == 20) {
        g.standing = true;
        return g;
    }
    const bool fast = frame < 10;
    g.phase = (frame % 10) / 10.0;
    const double tau = 2 * M_PI * g.phase;
    if (fast) {
        g.reach = 17;
        g.lift = 8;
        g.duty = 0.3;
        const double o[4] = {0.58, 0.68, 0.86, 0.96};
        for (int i = 0; i < 4; ++i) g.offsets[i] = o[i];
        g.pitch = 3.5 * std::sin(tau + 2.2);
        g.neck = 12 + 6 * std::sin(tau + 1.0);
        g.tail = 14 + 6 * std::sin(tau);
    } else {
        g.reach = 13;
        g.lift = 6;
        g.duty = 0.34;
        const double o[4] = {0.60, 0.69, 0.84, 0.95};
        for (int i = 0; i < 4; ++i) g.offsets[i] = o[i];
        g.pitch = 2.5 * std::sin(tau + 2.2);
        g.neck = 5 + 5 * std::sin(tau + 1.0);
        g.tail = 8 + 5 * std::sin(tau);
    }
    return g;
}

struct Colours {
    uint32_t coat, coatDark, mane, cap, cap2, leather;
};

// Body coordinates: the saddle seat at (0, 0), x forward.
constexpr Pt kLegRoot[4] = {{-33, 20}, {-37, 19}, {25, 22}, {21, 21}};
constexpr double kUpper = 15.5, kLower = 15.5;

Pt Knee(Pt root, Pt foot, bool fore) {
    Pt d = foot - root;
    double len = Length(d);
    const double maxLen = kUpper + kLower - 0.3;
    if (len > maxLen) {
        d = d * (maxLen / len);
        len = maxLen;
    }
    const double cosA = (kUpper * kUpper + len * len - kLower * kLower) / (2 * kUpper * len);
    const double a = std::acos(std::clamp(cosA, -1.0, 1.0)) * 180 / M_PI;
    const Pt u = d * (1.0 / std::max(len, 1e-6));
    // the knee of a foreleg points forward, the hock of a hind leg backwards
    const double sign = fore ? -1 : 1;
    return root + Rotate(u, sign * a) * kUpper;
}

void Leg(cairo_t* cr, Pt root, Pt knee, Pt foot, uint32_t coat, uint32_t sock, bool socks) {
    Capsule(cr, root, knee, 9.5, coat, kOutline);
    Capsule(cr, knee, foot, 6.2, coat, kOutline);
    Pt d = foot - knee;
    d = d * (1.0 / std::max(1e-6, Length(d)));
    if (socks) Capsule(cr, Lerp(knee, foot, 0.55), foot, 6.4, sock, kOutline);
    const Pt n{-d.y, d.x};
    const Pt a = foot + n * 3.6, b = foot - n * 3.6;
    Polygon(cr, {a, b, b + d * 4.5 + n * -0.5, a + d * 4.5 + n * 1.2}, 0x2A2424, kOutline, 1.2);
}

}  // namespace

RgbImage PaintHorse(const Item& item) {
    Colours c{};
    c.coat = item.Colour(0);
    c.coatDark = Shade(c.coat, 0.72);
    c.mane = item.Colour(1);
    c.cap = item.Colour(2);
    c.cap2 = item.Colour(3);
    c.leather = 0x5A2E1A;
    const std::string mark = item.pattern;
    const std::string cap = item.Option("cap", "none");
    const uint32_t white = Luma(c.coat) > 0.7 ? 0x7A4A2C : 0xF4F2EC;

    std::vector<RgbImage> frames;
    for (int f = 0; f < kHorseFrames; ++f) {
        Canvas canvas(kHorseW, kHorseH);
        cairo_t* cr = canvas.cr();
        const Gait g = GaitFor(f);
        const Pt saddle = SaddleTarget(f);
        auto toFrame = [&](Pt p) { return saddle + Rotate(p, g.pitch); };
        cairo_translate(cr, kHorseW / 2.0, kHorseH / 2.0);

        // legs: hooves on the ground at kHorseGround while they carry
        Pt roots[4], knees[4], feet[4];
        for (int i = 0; i < 4; ++i) {
            const bool fore = i >= 2;
            roots[i] = toFrame(kLegRoot[i]);
            const Pt neutral = saddle + kLegRoot[i] + Pt{fore ? 3.0 : 5.0, 0};
            Pt foot{neutral.x, kHorseGround};
            if (g.standing) {
                foot.x = neutral.x + (i % 2 ? -3 : 2);
            } else {
                const double q = std::fmod(g.phase - g.offsets[i] + 2.0, 1.0);
                if (q < g.duty) {
                    foot.x = neutral.x + g.reach * (1 - 2 * q / g.duty);
                } else {
                    const double s = (q - g.duty) / (1 - g.duty);
                    const double e = s * s * (3 - 2 * s);
                    foot.x = neutral.x - g.reach + 2 * g.reach * e;
                    foot.y = kHorseGround - g.lift * std::sin(M_PI * s) -
                             (fore ? 4 : 1) * std::sin(M_PI * s);
                }
            }
            feet[i] = foot;
            knees[i] = Knee(roots[i], foot, fore);
        }
        const bool socks = mark == "socks";
        // far legs first, in shadow
        Leg(cr, roots[1], knees[1], feet[1], c.coatDark, Shade(white, 0.8), socks);
        Leg(cr, roots[3], knees[3], feet[3], c.coatDark, Shade(white, 0.8), socks);

        // tail
        {
            const Pt base = toFrame({-46, 6});
            const Pt tip = base + Rotate({-14, 26}, -g.tail);
            const Pt mid = base + Rotate({-12, 10}, -g.tail * 0.6);
            cairo_new_path(cr);
            MoveTo(cr, base);
            cairo_curve_to(cr, mid.x, mid.y, mid.x, mid.y, tip.x, tip.y);
            SetRgb(cr, kOutline);
            cairo_set_line_width(cr, 9);
            cairo_stroke_preserve(cr);
            SetRgb(cr, c.mane);
            cairo_set_line_width(cr, 6.5);
            cairo_stroke(cr);
        }
        Leg(cr, roots[0], knees[0], feet[0], c.coat, white, socks);
        Leg(cr, roots[2], knees[2], feet[2], c.coat, white, socks);

        // body masses
        cairo_save(cr);
        cairo_translate(cr, saddle.x, saddle.y);
        cairo_rotate(cr, g.pitch * M_PI / 180);
        auto ellipse = [&](double x, double y, double rx, double ry) {
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
        };
        auto bodyPath = [&]() {
            cairo_new_path(cr);
            ellipse(-4, 15, 40, 10.5);
            cairo_new_sub_path(cr);
            ellipse(-33, 13, 15, 13.5);
            cairo_new_sub_path(cr);
            ellipse(27, 13, 14, 12.5);
        };
        // neck and head turn about the neck's root
        const Pt neckRoot{26, 8};
        auto neckPt = [&](Pt p) { return neckRoot + Rotate(p - neckRoot, g.neck); };
        const std::vector<Pt> neck = {neckPt({14, 3}), neckPt({48, -25}), neckPt({56, -16}),
                                      neckPt({40, 20})};
        // the head, a little larger than life so that it reads at a distance
        auto headPt = [&](Pt p) { return neckPt(Pt{47, -24} + (p - Pt{47, -24}) * 1.22); };
        const std::vector<Pt> head = {headPt({46, -27}), headPt({53, -30}), headPt({68, -16}),
                                      headPt({72, -10}), headPt({71, -5}),  headPt({64, -3}),
                                      headPt({54, -9}),  headPt({48, -14})};
        // outline pass, then fills, so the masses read as one animal
        cairo_set_line_width(cr, 3.2);
        SetRgb(cr, kOutline);
        bodyPath();
        cairo_stroke(cr);
        PolygonPath(cr, neck);
        cairo_stroke(cr);
        PolygonPath(cr, head);
        cairo_stroke(cr);
        SetRgb(cr, c.coat);
        bodyPath();
        cairo_fill(cr);
        PolygonPath(cr, neck);
        cairo_fill(cr);
        PolygonPath(cr, head);
        cairo_fill(cr);
        // belly shadow and a highlight along the back
        cairo_save(cr);
        bodyPath();
        cairo_clip(cr);
        SetRgb(cr, c.coatDark, 0.55);
        ellipse(-4, 27, 40, 5);
        cairo_fill(cr);
        SetRgb(cr, Shade(c.coat, 1.3), 0.6);
        ellipse(-6, 7, 30, 2.5);
        cairo_fill(cr);
        if (mark == "dapple") {
            SetRgb(cr, Shade(c.coat, 1.35));
            for (int i = 0; i < 14; ++i) {
                const double x = -44 + (i * 37) % 80, y = 6 + (i * 13) % 20;
                ellipse(x, y, 2.6, 2.2);
                cairo_fill(cr);
            }
        }
        if (mark == "piebald") {
            SetRgb(cr, white);
            ellipse(-14, 18, 13, 9);
            cairo_fill(cr);
            ellipse(-38, 10, 7, 8);
            cairo_fill(cr);
            ellipse(22, 20, 8, 6);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // ears, eye, nostril, blaze
        Polygon(cr, {headPt({47, -27}), headPt({44, -36}), headPt({51, -29})}, c.coat, kOutline,
                1.3);
        if (mark == "blaze")
            Polygon(cr, {headPt({54, -27}), headPt({57, -27}), headPt({70, -9}), headPt({67, -8})},
                    white, white, 0.5);
        Disc(cr, headPt({57, -21}), 1.7, 0x101010, 0x101010, 0.5);
        Disc(cr, headPt({69, -8}), 1.1, 0x301818, 0x301818, 0.5);
        // mane along the crest of the neck
        for (int i = 0; i < 6; ++i) {
            const Pt a = neckPt(Lerp({47, -27}, {14, 1}, i / 5.0));
            Capsule(cr, a, a + Rotate({-6, 3}, g.neck * 0.5 - 10.0 * std::sin(i + f)), 4.2, c.mane,
                    kOutline, 1.0);
        }
        // bridle and reins
        SetRgb(cr, c.leather);
        cairo_set_line_width(cr, 1.6);
        MoveTo(cr, headPt({50, -25}));
        LineTo(cr, headPt({62, -5}));
        MoveTo(cr, headPt({55, -18}));
        LineTo(cr, headPt({70, -11}));
        cairo_stroke(cr);
        MoveTo(cr, headPt({64, -6}));
        LineTo(cr, {14, -4});
        cairo_stroke(cr);

        // caparison: a cloth over body and neck in the owner's colours
        if (cap != "none") {
            std::vector<Pt> cloth;
            // over the rump and back, up the crest of the neck, down the chest
            for (int k = 0; k <= 8; ++k) {
                const double a = M_PI * (1 - 0.5 * k / 8.0);
                cloth.push_back({-33 + 16 * std::cos(a), 13 - 14.5 * std::sin(a)});
            }
            cloth.push_back({-8, 3.5});
            cloth.push_back({12, 2.5});
            cloth.push_back(neckPt({20, -3}));
            cloth.push_back(neckPt({38, -19}));
            cloth.push_back(neckPt({47, -17}));
            cloth.push_back(neckPt({44, 10}));
            cloth.push_back({41, 22});
            // the hem, cut into dags
            for (int k = 0; k <= 12; ++k) {
                const double x = 40 - k * 7.6;
                cloth.push_back({x, 33.5 - 0.08 * std::abs(x + 4)});
                if (k < 12) cloth.push_back({x - 3.8, 37.5 - 0.08 * std::abs(x + 4)});
            }
            cloth.push_back({-52, 22});
            cairo_save(cr);
            PolygonPath(cr, cloth);
            SetRgb(cr, kOutline);
            cairo_set_line_width(cr, 2.6);
            cairo_stroke_preserve(cr);
            cairo_clip(cr);
            SetRgb(cr, c.cap);
            cairo_paint(cr);
            SetRgb(cr, c.cap2);
            if (cap == "perpale") {
                cairo_rectangle(cr, 0, -60, 80, 120);
                cairo_fill(cr);
            } else if (cap == "barry") {
                for (int y = -40; y < 40; y += 12) {
                    cairo_rectangle(cr, -60, y, 130, 6);
                    cairo_fill(cr);
                }
            } else if (cap == "chequy") {
                for (int y = -40; y < 40; y += 8)
                    for (int x = -56; x < 72; x += 8)
                        if (((x + y) / 8) % 2 == 0) {
                            cairo_rectangle(cr, x, y, 8, 8);
                            cairo_fill(cr);
                        }
            } else if (cap == "quarterly") {
                cairo_rectangle(cr, 0, -60, 80, 74);
                cairo_fill(cr);
                cairo_rectangle(cr, -60, 14, 60, 40);
                cairo_fill(cr);
            }
            // hem and trim
            cairo_new_path(cr);
            SetRgb(cr, cap == "bordure" ? c.cap2 : Shade(c.cap2, 1.0));
            cairo_set_line_width(cr, cap == "bordure" ? 8 : 4);
            MoveTo(cr, {-54, 31});
            LineTo(cr, {44, 31});
            cairo_stroke(cr);
            if (cap == "bordure") {
                PolygonPath(cr, cloth);
                cairo_set_line_width(cr, 5);
                cairo_stroke(cr);
            }
            // folds
            SetRgb(cr, Shade(c.cap, 0.7), 0.6);
            cairo_set_line_width(cr, 1.2);
            for (int x = -40; x <= 30; x += 14) {
                MoveTo(cr, {double(x), 14});
                LineTo(cr, {x - 2.0, 32});
            }
            cairo_stroke(cr);
            cairo_restore(cr);
            // chanfron: the steel face plate
            Polygon(cr, {headPt({51, -27}), headPt({56, -28}), headPt({69, -12}), headPt({65, -9})},
                    0xC8D0DC, kOutline, 1.1);
        } else {
            // saddle cloth
            Polygon(cr, {{-16, 1}, {12, 0}, {14, 16}, {-16, 17}}, c.cap, kOutline, 1.4);
            SetRgb(cr, c.cap2);
            cairo_set_line_width(cr, 1.6);
            MoveTo(cr, {-14, 14});
            LineTo(cr, {12, 13});
            cairo_stroke(cr);
        }
        // saddle with its cantle and pommel
        Polygon(cr, {{-13, -1}, {-10, -8}, {-7, -2}, {6, -1}, {9, -5}, {11, 1}, {8, 4}, {-12, 4}},
                0x6A3018, kOutline, 1.3);
        // girth strap
        SetRgb(cr, c.leather);
        cairo_set_line_width(cr, 2);
        MoveTo(cr, {2, 4});
        LineTo(cr, {4, 26});
        cairo_stroke(cr);
        cairo_restore(cr);
        frames.push_back(canvas.Keyed(kOutline));
    }
    return StackFrames(frames);
}

}  // namespace cv::knightgen
