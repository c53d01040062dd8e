// The per-layout kernels: converters, put and get pixel, additive and opacity blits.
// They are chosen once for the display's layout, so no per-pixel work tests the format.
#include <algorithm>
#include <bit>
#include <cstring>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_kernels.h"
#include "cvdx/cvdx_kernels_pixel.h"

namespace cv {

uint32_t ColourKey = 0x00FF00FF;
uint16_t RedTable[256];
uint16_t GreenTable[256];
uint16_t BlueTable[256];

namespace {

PixelFormat g_format;

using kernels::pixel::Load16;
using kernels::pixel::Load32;
using kernels::pixel::Store16;
using kernels::pixel::Store32;

// --- line converters ---

void Line32Rgb(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 4)
        Store32(d, static_cast<uint32_t>(s[0]) << 16 | s[1] << 8 | s[2]);
}
void Line32Bgr(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 4)
        Store32(d, static_cast<uint32_t>(s[2]) << 16 | s[1] << 8 | s[0]);
}
void Line565Rgb(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 2)
        Store16(d, static_cast<uint16_t>((s[0] >> 3) << 11 | ((s[1] * 63) >> 8) << 5 | s[2] >> 3));
}
void Line565Bgr(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 2)
        Store16(d, static_cast<uint16_t>((s[2] >> 3) << 11 | ((s[1] * 63) >> 8) << 5 | s[0] >> 3));
}
void Line555Rgb(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 2)
        Store16(d, static_cast<uint16_t>((s[0] >> 3) << 10 | ((s[1] * 31) >> 8) << 5 | s[2] >> 3));
}
void Line555Bgr(const uint8_t* s, void* dst, int n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (int i = 0; i < n; ++i, s += 3, d += 2)
        Store16(d, static_cast<uint16_t>((s[2] >> 3) << 10 | ((s[1] * 31) >> 8) << 5 | s[0] >> 3));
}

// --- pixel converters ---

void Pixel32Rgb(uint32_t c, void* dst) {
    Store32(static_cast<uint8_t*>(dst), c & 0xFFFFFF);
}
void Pixel32Bgr(uint32_t c, void* dst) {
    Store32(static_cast<uint8_t*>(dst), (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}
void Pixel16(uint32_t c, void* dst) {
    Store16(static_cast<uint8_t*>(dst),
            static_cast<uint16_t>(RedTable[c >> 16 & 0xFF] | GreenTable[c >> 8 & 0xFF] |
                                  BlueTable[c & 0xFF]));
}

// --- put and get ---

inline bool Inside(const Surface& s, int x, int y) {
    return x >= 0 && y >= 0 && x < s.Width() && y < s.Height();
}
void Put32(Surface& s, int x, int y, uint32_t colour) {
    if (!Inside(s, x, y)) return;
    CVDXPixelConverter(colour, s.Row(y) + x * 4);
}
void Put16(Surface& s, int x, int y, uint32_t colour) {
    if (!Inside(s, x, y)) return;
    CVDXPixelConverter(colour, s.Row(y) + x * 2);
}
uint32_t Get32(const Surface& s, int x, int y) {
    return Inside(s, x, y) ? Load32(s.Row(y) + x * 4) : 0;
}
uint32_t Get16(const Surface& s, int x, int y) {
    return Inside(s, x, y) ? Load16(s.Row(y) + x * 2) : 0;
}

// The part of srcRect (or all of src) that lands inside both surfaces at dstPoint.
struct BlendArea {
    int sx, sy, dx, dy, w, h;
};
bool BlendClip(const Surface& src, const Rect* srcRect, const Surface& dst, const Point* dstPoint,
               BlendArea& a) {
    Rect r = srcRect ? *srcRect : src.Bounds();
    Point p = dstPoint ? *dstPoint : Point{};
    // Into the source.
    if (r.left < 0) p.x -= r.left, r.left = 0;
    if (r.top < 0) p.y -= r.top, r.top = 0;
    r.right = std::min(r.right, src.Width());
    r.bottom = std::min(r.bottom, src.Height());
    // Into the destination.
    if (p.x < 0) r.left -= p.x, p.x = 0;
    if (p.y < 0) r.top -= p.y, p.y = 0;
    r.right = std::min(r.right, r.left + (dst.Width() - p.x));
    r.bottom = std::min(r.bottom, r.top + (dst.Height() - p.y));
    if (r.Empty()) return false;
    a = {r.left, r.top, p.x, p.y, r.Width(), r.Height()};
    return true;
}

// The channel arrangement of a 16-bit layout.
kernels::Fields16 FieldsOf(const PixelFormat& f) {
    return f.green == 0x07E0 ? kernels::Fields16::k565 : kernels::Fields16::k555;
}

void Additive32(const Surface& src, const Rect* srcRect, Surface& dst, const Point* dstPoint) {
    BlendArea a;
    if (!BlendClip(src, srcRect, dst, dstPoint, a)) return;
    const uint32_t key = ColourKey & 0xFFFFFF;
    for (int y = 0; y < a.h; ++y)
        kernels::AdditiveRow32(src.Row(a.sy + y) + a.sx * 4, dst.Row(a.dy + y) + a.dx * 4, a.w,
                               key);
}

void Additive16(const Surface& src, const Rect* srcRect, Surface& dst, const Point* dstPoint) {
    BlendArea a;
    if (!BlendClip(src, srcRect, dst, dstPoint, a)) return;
    const kernels::Fields16 fields = FieldsOf(src.Format());
    const uint32_t key = ColourKey & 0xFFFF;
    for (int y = 0; y < a.h; ++y)
        kernels::AdditiveRow16(src.Row(a.sy + y) + a.sx * 2, dst.Row(a.dy + y) + a.dx * 2, a.w, key,
                               fields);
}

void Alpha32(const Surface& src, const Rect* srcRect, Surface& dst, const Point* dstPoint,
             int opacity) {
    BlendArea a;
    if (!BlendClip(src, srcRect, dst, dstPoint, a)) return;
    opacity = std::clamp(opacity, 0, 255);
    const uint32_t key = ColourKey & 0xFFFFFF;
    for (int y = 0; y < a.h; ++y)
        kernels::AlphaRow32(src.Row(a.sy + y) + a.sx * 4, dst.Row(a.dy + y) + a.dx * 4, a.w, key,
                            opacity);
}

void Alpha16(const Surface& src, const Rect* srcRect, Surface& dst, const Point* dstPoint,
             int opacity) {
    BlendArea a;
    if (!BlendClip(src, srcRect, dst, dstPoint, a)) return;
    opacity = std::clamp(opacity, 0, 255);
    const kernels::Fields16 fields = FieldsOf(src.Format());
    const uint32_t key = ColourKey & 0xFFFF;
    for (int y = 0; y < a.h; ++y)
        kernels::AlphaRow16(src.Row(a.sy + y) + a.sx * 2, dst.Row(a.dy + y) + a.dx * 2, a.w, key,
                            opacity, fields);
}

void BuildTable(uint16_t* table, uint32_t mask) {
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>((i >> (8 - bits)) << shift);
}

struct Layout {
    PixelFormat format;
    CVDXLineConverterFn line;
    CVDXPixelConverterFn pixel;
};

const Layout kLayouts[] = {
    {{32, 0xFF0000, 0x00FF00, 0x0000FF}, Line32Rgb, Pixel32Rgb},
    {{32, 0x0000FF, 0x00FF00, 0xFF0000}, Line32Bgr, Pixel32Bgr},
    {{16, 0xF800, 0x07E0, 0x001F}, Line565Rgb, Pixel16},
    {{16, 0x001F, 0x07E0, 0xF800}, Line565Bgr, Pixel16},
    {{16, 0x7C00, 0x03E0, 0x001F}, Line555Rgb, Pixel16},
    {{16, 0x001F, 0x03E0, 0x7C00}, Line555Bgr, Pixel16},
};

}  // namespace

CVDXLineConverterFn CVDXLineConverter = Line32Rgb;
CVDXPixelConverterFn CVDXPixelConverter = Pixel32Rgb;
CVDXPutPixelFn CVDXPutPixel = Put32;
CVDXGetPixelFn CVDXGetPixel = Get32;
CVDXAdditiveBlitFn CVDXAdditiveBlit = Additive32;
CVDXAlphaBlitFn CVDXAlphaBlit = Alpha32;

PixelFormat CVDX_FormatOf(platform::PixelLayout layout) {
    int i = static_cast<int>(layout);
    if (i < 0 || i >= static_cast<int>(std::size(kLayouts))) i = 0;
    return kLayouts[i].format;
}

bool CVDX_SelectPixelFormat(const PixelFormat& format) {
    for (const Layout& l : kLayouts) {
        if (!(l.format == format)) continue;
        g_format = format;
        // Tables, key and converters all come from this one layout.
        if (format.bits == 16) {
            BuildTable(RedTable, format.red);
            BuildTable(GreenTable, format.green);
            BuildTable(BlueTable, format.blue);
        }
        CVDXLineConverter = l.line;
        CVDXPixelConverter = l.pixel;
        if (format.bits == 32) {
            CVDXPutPixel = Put32;
            CVDXGetPixel = Get32;
            CVDXAdditiveBlit = Additive32;
            CVDXAlphaBlit = Alpha32;
            ColourKey = 0x00FF00FF;
        } else {
            CVDXPutPixel = Put16;
            CVDXGetPixel = Get16;
            CVDXAdditiveBlit = Additive16;
            CVDXAlphaBlit = Alpha16;
            ColourKey = CVDX_ColourToPixel(0xFF00FF);
        }
        return true;
    }
    return false;
}

const PixelFormat& CVDX_DisplayFormat() {
    return g_format;
}

uint32_t CVDX_ColourToPixel(uint32_t colour) {
    uint8_t buf[4] = {0, 0, 0, 0};
    CVDXPixelConverter(colour, buf);
    return g_format.bits == 32 ? Load32(buf) : Load16(buf);
}

}  // namespace cv
