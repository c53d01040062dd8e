// Blits and fills between software surfaces: clipped to the destination, optionally
// colour-keyed, stretched by nearest neighbour when the rectangles differ in size.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_frame.h"
#include "cvdx/cvdx_kernels.h"
#include "platform/pixel_layout.h"

namespace cv {
namespace {

inline uint32_t LoadPixel(const uint8_t* p, int bpp) {
    if (bpp == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Opaque runs of every row of src for its current contents and key.
void BuildSpans(const Surface& src, uint32_t key, uint32_t mask, KeySpans& spans) {
    const int bpp = src.Format().BytesPerPixel();
    spans.stamp = src.Stamp();
    spans.key = key;
    spans.rowStart.assign(static_cast<size_t>(src.Height()) + 1, 0);
    spans.runs.clear();
    for (int y = 0; y < src.Height(); ++y) {
        spans.rowStart[y] = static_cast<uint32_t>(spans.runs.size());
        const uint8_t* row = src.Row(y);
        int x = 0;
        const int w = src.Width();
        while (x < w) {
            while (x < w && (LoadPixel(row + x * bpp, bpp) & mask) == key) ++x;
            int start = x;
            while (x < w && (LoadPixel(row + x * bpp, bpp) & mask) != key) ++x;
            if (x > start) {
                spans.runs.push_back(static_cast<uint32_t>(start));
                spans.runs.push_back(static_cast<uint32_t>(x - start));
            }
        }
    }
    spans.rowStart[src.Height()] = static_cast<uint32_t>(spans.runs.size());
}

// The cached runs when they are current; built on the second keyed blit of unchanged
// contents, so a surface drawn once costs no extra pass.
const KeySpans* CurrentSpans(const Surface& src, uint32_t key, uint32_t mask) {
    KeySpans* cache = src.SpanCache();
    if (cache && cache->stamp == src.Stamp() && cache->key == key) return cache;
    if (src.LastPlainKeyedStamp() != src.Stamp()) {
        src.LastPlainKeyedStamp() = src.Stamp();
        return nullptr;
    }
    KeySpans& spans = src.MakeSpanCache();
    BuildSpans(src, key, mask, spans);
    return &spans;
}

// Same-size copy of w x h pixels from (sx, sy) to (dx, dy); both rectangles fit.
void CopyBlock(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h,
               bool keyed) {
    const int bpp = src.Format().BytesPerPixel();
    const uint32_t mask = src.Format().ColourMask();
    const uint32_t key = src.ColourKeyValue() & mask;
    const bool same = &src == &dst;
    const bool upward = same && dy > sy;
    const KeySpans* spans = keyed ? CurrentSpans(src, key, mask) : nullptr;
    if (spans && !same) {
        kernels::CopySpans(src.Row(sy) + static_cast<size_t>(sx) * bpp, src.Pitch(),
                           dst.Row(dy) + static_cast<size_t>(dx) * bpp, dst.Pitch(), h, bpp, sx,
                           sx + w, spans->rowStart.data() + sy, spans->runs.data());
        return;
    }
    const uint8_t* srcBase = src.Row(0) + static_cast<size_t>(sx) * bpp;
    uint8_t* dstBase = dst.Row(0) + static_cast<size_t>(dx) * bpp;
    // A keyed row moved along itself is read whole before any of it is written, as
    // memmove does for plain copies (the kernels take many pixels at a time).
    const bool alongItself = keyed && same && dy == sy && std::abs(dx - sx) < w;
    std::vector<uint8_t> row(alongItself ? static_cast<size_t>(w) * bpp : 0);
    for (int i = 0; i < h; ++i) {
        int r = upward ? h - 1 - i : i;
        const uint8_t* s = srcBase + static_cast<size_t>(sy + r) * src.Pitch();
        uint8_t* d = dstBase + static_cast<size_t>(dy + r) * dst.Pitch();
        if (!keyed) {
            std::memmove(d, s, static_cast<size_t>(w) * bpp);
            continue;
        }
        if (alongItself) s = static_cast<const uint8_t*>(std::memcpy(row.data(), s, row.size()));
        if (bpp == 4) {
            kernels::KeyedRow32(s, d, w, key);
        } else {
            kernels::KeyedRow16(s, d, w, key, mask);
        }
    }
}

void StretchBlock(Surface& dst, const Rect& dr, const Rect& clip, const Surface& src,
                  const Rect& sr, bool keyed) {
    const int bpp = src.Format().BytesPerPixel();
    const uint32_t mask = src.Format().ColourMask();
    const uint32_t key = src.ColourKeyValue() & mask;
    std::vector<int> column(static_cast<size_t>(clip.Width()));
    for (int x = clip.left; x < clip.right; ++x)
        column[x - clip.left] =
            sr.left + static_cast<int>(static_cast<int64_t>(x - dr.left) * sr.Width() / dr.Width());
    for (int y = clip.top; y < clip.bottom; ++y) {
        int sy =
            sr.top + static_cast<int>(static_cast<int64_t>(y - dr.top) * sr.Height() / dr.Height());
        const uint8_t* s = src.Row(sy);
        uint8_t* d = dst.Row(y) + static_cast<size_t>(clip.left) * bpp;
        for (int i = 0; i < clip.Width(); ++i, d += bpp) {
            const uint8_t* p = s + static_cast<size_t>(column[i]) * bpp;
            if (keyed && (LoadPixel(p, bpp) & mask) == key) continue;
            std::memcpy(d, p, bpp);
        }
    }
}

}  // namespace

std::unique_ptr<Surface> CVDX_CreateSurface(int width, int height) {
    return std::make_unique<Surface>(width, height, CVDX_DisplayFormat());
}

namespace {

// DD_OK with the rectangles to use when the blit may go ahead.
int CheckBlit(const Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
              bool keyed, Rect& sr, Rect& dr) {
    if (dst.Format().BytesPerPixel() != src.Format().BytesPerPixel())
        return DDERR_INVALIDPIXELFORMAT;
    if (keyed && !src.HasColourKey()) return DDERR_COLORKEYNOTSET;
    sr = srcRect ? *srcRect : src.Bounds();
    if (sr.right < sr.left || sr.bottom < sr.top || sr.left < 0 || sr.top < 0 ||
        sr.right > src.Width() || sr.bottom > src.Height())
        return DDERR_INVALIDRECT;
    dr = dstRect ? *dstRect : Rect{0, 0, sr.Width(), sr.Height()};
    if (dr.right < dr.left || dr.bottom < dr.top) return DDERR_INVALIDRECT;
    return DD_OK;
}

void DrawBlit(Surface& dst, const Rect& dr, const Surface& src, const Rect& sr, bool keyed) {
    const Rect clip = Intersect(dr, CVDX_WriteClip(dst));
    if (clip.Empty()) return;
    if (dr.Width() == sr.Width() && dr.Height() == sr.Height()) {
        CopyBlock(dst, clip.left, clip.top, src, sr.left + (clip.left - dr.left),
                  sr.top + (clip.top - dr.top), clip.Width(), clip.Height(), keyed);
    } else {
        StretchBlock(dst, dr, clip, src, sr, keyed);
    }
}

}  // namespace

int CVDX_CheckBlt(const Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
                  uint32_t flags) {
    Rect sr, dr;
    return CheckBlit(dst, dstRect, src, srcRect, (flags & kBltKeySrc) != 0, sr, dr);
}

int CVDX_Blt(Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
             uint32_t flags) {
    const bool keyed = (flags & kBltKeySrc) != 0;
    // Only steps into the back buffer are noted or kept.
    const bool back = &dst == BackBuffer;
    const DrawStep step = back ? BlitStep(dst, dstRect, src, srcRect, keyed) : DrawStep{};
    Rect sr, dr;
    const int result = CheckBlit(dst, dstRect, src, srcRect, keyed, sr, dr);
    if (back && result == DD_OK && !sr.Empty() && !dr.Empty() &&
        CVDX_KeepStep(dst, step, {&src}, [s = &src, dr, sr, keyed](Surface& target) {
            DrawBlit(target, dr, *s, sr, keyed);
        }))
        return DD_OK;
    FrameStep note(dst, step);
    if (result != DD_OK) return result;
    if (sr.Empty() || dr.Empty()) return DD_OK;
    DrawBlit(dst, dr, src, sr, keyed);
    return DD_OK;
}

int CVDX_BltAt(Surface& dst, int x, int y, const Surface& src, const Rect* srcRect,
               uint32_t flags) {
    Rect sr = srcRect ? *srcRect : src.Bounds();
    Rect dr{x, y, x + sr.Width(), y + sr.Height()};
    return CVDX_Blt(dst, &dr, src, &sr, flags);
}

namespace {

void DrawFill(Surface& dst, const Rect& asked, uint32_t pixel) {
    const Rect r = Intersect(asked, CVDX_WriteClip(dst));
    if (r.Empty()) return;
    const int bpp = dst.Format().BytesPerPixel();
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* d = dst.Row(y) + static_cast<size_t>(r.left) * bpp;
        if (bpp == 4) {
            uint32_t v = pixel;
            for (int x = 0; x < r.Width(); ++x) std::memcpy(d + x * 4, &v, 4);
        } else {
            uint16_t v = static_cast<uint16_t>(pixel);
            for (int x = 0; x < r.Width(); ++x) std::memcpy(d + x * 2, &v, 2);
        }
    }
}

}  // namespace

int CVDX_ColourFill(Surface& dst, const Rect* rect, uint32_t pixel) {
    const DrawStep step = FillStep(dst, rect, pixel);
    Rect r = rect ? *rect : dst.Bounds();
    if (r.right >= r.left && r.bottom >= r.top &&
        CVDX_KeepStep(dst, step, {}, [r, pixel](Surface& target) { DrawFill(target, r, pixel); }))
        return DD_OK;
    FrameStep note(dst, step);
    if (r.right < r.left || r.bottom < r.top) return DDERR_INVALIDRECT;
    DrawFill(dst, r, pixel);
    return DD_OK;
}

void CVDX_SurfaceToRgb(const Surface& surface, std::vector<uint8_t>& rgb) {
    const PixelFormat& f = surface.Format();
    platform::LayoutMasks m{f.bits, f.red, f.green, f.blue};
    const int bpp = f.BytesPerPixel();
    rgb.assign(static_cast<size_t>(surface.Width()) * surface.Height() * 3, 0);
    uint8_t* out = rgb.data();
    for (int y = 0; y < surface.Height(); ++y) {
        const uint8_t* row = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x, out += 3)
            platform::PixelToRgb(m, LoadPixel(row + x * bpp, bpp), out);
    }
}

}  // namespace cv
