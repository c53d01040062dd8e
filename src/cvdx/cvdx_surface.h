// Software surfaces: every picture the engine draws into or from.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace cv {

struct PixelFormat {
    int bits = 32;
    uint32_t red = 0xFF0000;
    uint32_t green = 0x00FF00;
    uint32_t blue = 0x0000FF;
    int BytesPerPixel() const { return bits / 8; }
    // The bits that carry colour; the rest of a pixel (the top byte of 32-bit pixels)
    // is ignored by every comparison.
    uint32_t ColourMask() const { return red | green | blue; }
    bool operator==(const PixelFormat&) const = default;
};

// Half-open: columns left to right - 1, rows top to bottom - 1.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// The part both cover; an empty rectangle when they do not meet.
inline Rect Intersect(const Rect& a, const Rect& b) {
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.Empty() ? Rect{} : r;
}

// The smallest rectangle that holds both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

struct Point {
    int x = 0;
    int y = 0;
};

// Opaque runs of a colour-keyed surface, row by row: the spans a keyed blit copies.
struct KeySpans {
    uint64_t stamp = 0;
    uint32_t key = 0;
    std::vector<uint32_t> rowStart;  // height + 1 indices into runs
    std::vector<uint32_t> runs;      // pairs: first column, length
};

// A "locked surface description": size, pitch in bytes, pixels and format. Software
// surfaces need no locking; the blits and kernels work on them directly.
//
// Every non-const access to the pixels marks the surface changed, so caches built from
// its contents (the opaque runs of keyed blits) are rebuilt; take the pointer afresh for
// each round of writing rather than keeping it across blits.
class Surface {
public:
    Surface(int width, int height, const PixelFormat& format)
        : width_(width > 0 ? width : 0),
          height_(height > 0 ? height : 0),
          pitch_(width_ * format.BytesPerPixel()),
          format_(format),
          pixels_(static_cast<size_t>(pitch_) * height_, 0),
          id_(NextId()) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }
    const PixelFormat& Format() const { return format_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    uint8_t* Pixels() {
        WholeWrite();
        return pixels_.data();
    }
    const uint8_t* Pixels() const {
        if (watch_ & kWatchReads) Watched();
        return pixels_.data();
    }
    uint8_t* Row(int y) {
        WholeWrite();
        return pixels_.data() + static_cast<size_t>(y) * pitch_;
    }
    // For a writer that writes only inside part (clipped to the surface): the frame
    // ledger then counts only that part of what this surface's steps cover as changed.
    uint8_t* PixelsWithin(const Rect& part) {
        if (watch_) Watched();
        ++stamp_;
        const Rect p = Intersect(part, Bounds());
        PartWrite& oldest = parts_[nextPart_];
        if (oldest.stamp > forgottenUpTo_) forgottenUpTo_ = oldest.stamp;
        oldest = {stamp_, p};
        nextPart_ = (nextPart_ + 1) % kParts;
        return pixels_.data();
    }
    // What the writes after the given stamp may have touched.
    Rect WrittenSince(uint64_t stamp) const {
        if (stamp < wholeAt_ || stamp < forgottenUpTo_) return Bounds();
        Rect all;
        for (const PartWrite& w : parts_)
            if (w.stamp > stamp) all = Union(all, w.part);
        return all;
    }
    const uint8_t* Row(int y) const {
        if (watch_ & kWatchReads) Watched();
        return pixels_.data() + static_cast<size_t>(y) * pitch_;
    }

    Surface(Surface&&) = default;
    Surface& operator=(Surface&&) = default;
    ~Surface() {
        if (watch_) Watched();
    }

    // Drawing steps kept for later (the frame ledger's) name the surfaces they use; a
    // watched surface calls the hook before it is written, destroyed or (with
    // kWatchReads) read, so what was kept is drawn while everything it uses is as it was.
    static constexpr uint8_t kWatchWrites = 1, kWatchReads = 2;
    void SetWatch(uint8_t watch) const { watch_ = watch; }
    uint8_t Watch() const { return watch_; }
    static inline void (*WatchHook)(const Surface&) = nullptr;

    // The source colour key used by keyed blits, in the surface's pixel format.
    bool HasColourKey() const { return hasKey_; }
    uint32_t ColourKeyValue() const { return key_; }
    void SetColourKey(uint32_t key) {
        hasKey_ = true;
        key_ = key;
    }

    // Changes with every write access; equal stamps mean equal contents.
    uint64_t Stamp() const { return stamp_; }
    // Unique to this surface for the whole run, so (Id, Stamp) names one content of one
    // surface even after another surface took over a freed one's memory.
    uint64_t Id() const { return id_; }

    // Cache of opaque runs for keyed blits, owned by the blitter.
    KeySpans* SpanCache() const { return spans_.get(); }
    KeySpans& MakeSpanCache() const {
        if (!spans_) spans_ = std::make_unique<KeySpans>();
        return *spans_;
    }
    // Stamp at the last keyed blit that went without the cache.
    uint64_t& LastPlainKeyedStamp() const { return lastPlainKeyed_; }

private:
    void WholeWrite() {
        if (watch_) Watched();
        wholeAt_ = ++stamp_;
    }
    void Watched() const {
        if (WatchHook) WatchHook(*this);
    }
    static uint64_t NextId() {
        static std::atomic<uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    int width_;
    int height_;
    int pitch_;
    PixelFormat format_;
    std::vector<uint8_t> pixels_;
    bool hasKey_ = false;
    uint32_t key_ = 0;
    uint64_t stamp_ = 1;
    uint64_t id_;
    mutable std::unique_ptr<KeySpans> spans_;
    mutable uint64_t lastPlainKeyed_ = 0;
    mutable uint8_t watch_ = 0;
    // The last few writes known by their part, and since when every write is known.
    struct PartWrite {
        uint64_t stamp = 0;
        Rect part;
    };
    static constexpr int kParts = 4;
    uint64_t wholeAt_ = 1;        // the stamp of the last write that may have touched any pixel
    uint64_t forgottenUpTo_ = 0;  // part writes up to this stamp are no longer listed
    PartWrite parts_[kParts];
    int nextPart_ = 0;
};

}  // namespace cv
