// Blits and fills between software surfaces: clipped to the destination, optionally
// colour-keyed, stretched by nearest neighbour when the rectangles differ in size.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Copies bytes between rows that do not overlap; runs are short, so a call to memcpy
// would cost more than the copy.
inline void CopyRun(uint8_t* d, const uint8_t* s, size_t bytes) {
#if defined(__SSE2__)
    if (bytes >= 16 && bytes <= 64) {
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        if (i < bytes)  // the last, overlapping block
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + bytes - 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bytes - 16)));
        return;
    }
#endif
    std::memcpy(d, s, bytes);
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
    const bool whole = sx == 0 && w == src.Width();  // no run needs cutting
    const bool upward = same && dy > sy;
    const KeySpans* spans = keyed ? CurrentSpans(src, key, mask) : nullptr;
    const uint8_t* srcBase = src.Row(0) + static_cast<size_t>(sx) * bpp;
    uint8_t* dstBase = dst.Row(0) + static_cast<size_t>(dx) * bpp;
    for (int i = 0; i < h; ++i) {
        int r = upward ? h - 1 - i : i;
        const uint8_t* s = srcBase + static_cast<size_t>(sy + r) * src.Pitch();
        uint8_t* d = dstBase + static_cast<size_t>(dy + r) * dst.Pitch();
        if (!keyed) {
            std::memmove(d, s, static_cast<size_t>(w) * bpp);
        } else if (spans && !same) {
            const uint32_t* run = spans->runs.data() + spans->rowStart[sy + r];
            const uint32_t* end = spans->runs.data() + spans->rowStart[sy + r + 1];
            if (whole) {
                for (; run < end; run += 2)
                    CopyRun(d + static_cast<size_t>(run[0]) * bpp,
                            s + static_cast<size_t>(run[0]) * bpp,
                            static_cast<size_t>(run[1]) * bpp);
                continue;
            }
            for (; run < end; run += 2) {
                int a = std::max<int>(static_cast<int>(run[0]), sx);
                int b = std::min<int>(static_cast<int>(run[0] + run[1]), sx + w);
                if (a < b)
                    CopyRun(d + static_cast<size_t>(a - sx) * bpp,
                            s + static_cast<size_t>(a - sx) * bpp,
                            static_cast<size_t>(b - a) * bpp);
            }
        } else if (bpp == 4) {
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

int CVDX_Blt(Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
             uint32_t flags) {
    FrameStep note(dst, BlitStep(dst, dstRect, src, srcRect, (flags & kBltKeySrc) != 0));
    if (dst.Format().BytesPerPixel() != src.Format().BytesPerPixel())
        return DDERR_INVALIDPIXELFORMAT;
    const bool keyed = (flags & kBltKeySrc) != 0;
    if (keyed && !src.HasColourKey()) return DDERR_COLORKEYNOTSET;
    Rect sr = srcRect ? *srcRect : src.Bounds();
    if (sr.right < sr.left || sr.bottom < sr.top || sr.left < 0 || sr.top < 0 ||
        sr.right > src.Width() || sr.bottom > src.Height())
        return DDERR_INVALIDRECT;
    Rect dr = dstRect ? *dstRect : Rect{0, 0, sr.Width(), sr.Height()};
    if (dr.right < dr.left || dr.bottom < dr.top) return DDERR_INVALIDRECT;
    if (sr.Empty() || dr.Empty()) return DD_OK;
    Rect clip{std::max(dr.left, 0), std::max(dr.top, 0), std::min(dr.right, dst.Width()),
              std::min(dr.bottom, dst.Height())};
    if (clip.Empty()) return DD_OK;
    if (dr.Width() == sr.Width() && dr.Height() == sr.Height()) {
        CopyBlock(dst, clip.left, clip.top, src, sr.left + (clip.left - dr.left),
                  sr.top + (clip.top - dr.top), clip.Width(), clip.Height(), keyed);
    } else {
        StretchBlock(dst, dr, clip, src, sr, keyed);
    }
    return DD_OK;
}

int CVDX_BltAt(Surface& dst, int x, int y, const Surface& src, const Rect* srcRect,
               uint32_t flags) {
    Rect sr = srcRect ? *srcRect : src.Bounds();
    Rect dr{x, y, x + sr.Width(), y + sr.Height()};
    return CVDX_Blt(dst, &dr, src, &sr, flags);
}

int CVDX_ColourFill(Surface& dst, const Rect* rect, uint32_t pixel) {
    FrameStep note(dst, FillStep(dst, rect, pixel));
    Rect r = rect ? *rect : dst.Bounds();
    if (r.right < r.left || r.bottom < r.top) return DDERR_INVALIDRECT;
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, dst.Width()),
         std::min(r.bottom, dst.Height())};
    if (r.Empty()) return DD_OK;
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
