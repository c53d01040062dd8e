#include "cvdx/cvdx_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "cvdx/cvdx_dd.h"
#include "osutil/osutil.h"

namespace cv {
namespace {

// Replaces every rectangle by its parts outside cut (at most four each).
void Subtract(std::vector<Rect>& rects, const Rect& cut) {
    const size_t n = rects.size();
    for (size_t i = 0; i < n; ++i) {
        Rect r = rects[i];
        if (Intersect(r, cut).Empty()) {
            rects.push_back(r);
            continue;
        }
        if (r.top < cut.top) rects.push_back({r.left, r.top, r.right, cut.top});
        if (cut.bottom < r.bottom) rects.push_back({r.left, cut.bottom, r.right, r.bottom});
        const int top = std::max(r.top, cut.top), bottom = std::min(r.bottom, cut.bottom);
        if (r.left < cut.left) rects.push_back({r.left, top, cut.left, bottom});
        if (cut.right < r.right) rects.push_back({cut.right, top, r.right, bottom});
    }
    rects.erase(rects.begin(), rects.begin() + static_cast<std::ptrdiff_t>(n));
}

int64_t Area(const Rect& r) {
    return r.Empty() ? 0 : static_cast<int64_t>(r.Width()) * r.Height();
}

struct Kept {
    Rect area;
    StepDraw draw;
};

struct Ledger {
    std::vector<DrawStep> current, last;
    std::vector<Rect> lastChanged;  // the last frame's changed parts, unmerged
    std::vector<Rect> changed;      // scratch: this frame's
    uint64_t backId = 0;
    uint64_t expectedStamp = 0;  // the back buffer's stamp after the last noted step
    bool stray = false;          // this frame wrote past the notes
    bool lastStray = true;       // so did the last one (or there was none)
    bool invalid = true;
    int depth = 0;
    FrameChanges out;
    std::vector<uint16_t> lcs;  // scratch of the alignment
    // Steps kept for the flip, and the surfaces they read.
    std::vector<Kept> kept;
    std::vector<Rect> opaque, pieces, parts;  // scratch, kept for its capacity
    std::vector<const Surface*> watched;
    bool drawnAsItCame = false;  // this frame's kept steps were drawn before the flip
    bool drawing = false;        // kept steps are being drawn
    const Surface* target = nullptr;
    Rect clip;
    // CV_CHECK_FRAMES: every frame drawn whole, to compare.
    bool checking = false;
    std::unique_ptr<Surface> whole;
    bool wholeValid = false;
    int frames = 0;
};

Ledger g;

// Starts over when the back buffer is a new one.
void Follow(const Surface& back) {
    if (back.Id() == g.backId) return;
    g.backId = back.Id();
    g.expectedStamp = back.Stamp();
    g.current.clear();
    g.last.clear();
    g.invalid = true;
}

// Adds a step into the back buffer to this frame's; a write to the back buffer since the
// last noted step went past the notes.
void Note(const DrawStep& step) {
    Follow(*BackBuffer);
    if (BackBuffer->Stamp() != g.expectedStamp) g.stray = true;
    g.current.push_back(step);
}

// The same copy of the same source in both frames, the source written in between only
// inside a known part: what changed is that part, where the copy put it.
bool RewrittenPart(const DrawStep& a, const DrawStep& b, Rect& part) {
    if (a.kind != b.kind || (b.kind != DrawStepKind::Copy && b.kind != DrawStepKind::KeyedCopy) ||
        a.source != b.source || a.area != b.area || a.to != b.to || a.from != b.from ||
        a.detail != b.detail || a.version > b.version || !b.surface || g.drawnAsItCame ||
        b.to.Width() != b.from.Width() || b.to.Height() != b.from.Height())
        return false;
    const Rect w = Intersect(b.surface->WrittenSince(a.version), b.from);
    const int dx = b.to.left - b.from.left, dy = b.to.top - b.from.top;
    part = w.Empty() ? Rect{}
                     : Intersect({w.left + dx, w.top + dy, w.right + dx, w.bottom + dy}, b.area);
    return true;
}

// Lines up the middle parts of the two frames (steps equal in both, in order: the
// longest common run) and adds the areas of the steps left over. A middle too long to
// line up cheaply counts as changed entirely.
void AddUnmatched(const DrawStep* a, size_t n, const DrawStep* b, size_t m,
                  std::vector<Rect>& out) {
    constexpr size_t kMaxCells = 1u << 16;
    if (n == m) {
        // The common case: the same steps, some of them moved or animated.
        for (size_t i = 0; i < n; ++i)
            if (!(a[i] == b[i])) {
                Rect part;
                if (RewrittenPart(a[i], b[i], part)) {
                    if (!part.Empty()) out.push_back(part);
                    continue;
                }
                out.push_back(a[i].area);
                out.push_back(b[i].area);
            }
        return;
    }
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxCells) {
        for (size_t i = 0; i < n; ++i) out.push_back(a[i].area);
        for (size_t j = 0; j < m; ++j) out.push_back(b[j].area);
        return;
    }
    const size_t w = m + 1;
    g.lcs.assign((n + 1) * w, 0);
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            g.lcs[i * w + j] = a[i] == b[j]
                                   ? static_cast<uint16_t>(g.lcs[(i + 1) * w + j + 1] + 1)
                                   : std::max(g.lcs[(i + 1) * w + j], g.lcs[i * w + j + 1]);
    size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            ++i;
            ++j;
        } else if (g.lcs[(i + 1) * w + j] >= g.lcs[i * w + j + 1]) {
            out.push_back(a[i++].area);
        } else {
            out.push_back(b[j++].area);
        }
    }
    for (; i < n; ++i) out.push_back(a[i].area);
    for (; j < m; ++j) out.push_back(b[j].area);
}

void Diff(std::vector<Rect>& out) {
    const std::vector<DrawStep>& a = g.last;
    const std::vector<DrawStep>& b = g.current;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    AddUnmatched(a.data() + head, a.size() - head - tail, b.data() + head, b.size() - head - tail,
                 out);
    // A pixel that changed last frame came into this one different. Where the first
    // step over it in this frame keeps part of what lay beneath (keyed, blended, a
    // line), it may still differ; where an opaque step came first, or no step at all,
    // it is as the steps above say.
    std::vector<Rect>& opaque = g.opaque;
    std::vector<Rect>& pieces = g.pieces;
    opaque.clear();
    for (const DrawStep& s : b) {
        if (s.area.Empty()) continue;
        if (s.Opaque()) {
            opaque.push_back(s.area);
            continue;
        }
        for (const Rect& r : g.lastChanged) {
            Rect piece = Intersect(r, s.area);
            if (piece.Empty()) continue;
            pieces.assign(1, piece);
            // Cutting less only leaves more marked changed.
            for (const Rect& o : opaque)
                if (pieces.size() < 32) Subtract(pieces, o);
            out.insert(out.end(), pieces.begin(), pieces.end());
        }
    }
}

void Unwatch() {
    for (const Surface* s : g.watched) s->SetWatch(0);
    g.watched.clear();
}

void Watch(const Surface& s, uint8_t how) {
    if (s.Watch() == 0) g.watched.push_back(&s);
    s.SetWatch(s.Watch() | how);
}

// Draws every kept step into target, part by part (disjoint parts: a step that reads
// what lies beneath must not be drawn twice over one pixel).
void DrawKeptInto(Surface& target, const std::vector<Rect>& parts) {
    g.drawing = true;
    g.target = &target;
    for (const Rect& part : parts) {
        g.clip = part;
        for (Kept& k : g.kept)
            if (!Intersect(k.area, part).Empty()) k.draw(target);
    }
    g.target = nullptr;
    g.drawing = false;
}

void DropKept() {
    g.kept.clear();
    Unwatch();
}

// A watched surface is about to be written, destroyed or read: everything kept is drawn
// as it would have been, and the rest of the frame as it comes.
void OnWatched(const Surface&) {
    if (g.drawing) return;
    Unwatch();  // drawing reads and writes them
    if (BackBuffer && !g.kept.empty()) {
        DrawKeptInto(*BackBuffer, {BackBuffer->Bounds()});
        g.expectedStamp = BackBuffer->Stamp();
    }
    g.kept.clear();
    g.drawnAsItCame = true;
}

// The rectangles without their overlaps.
const std::vector<Rect>& Disjoint(const std::vector<Rect>& rects) {
    std::vector<Rect>& out = g.parts;
    std::vector<Rect>& pieces = g.pieces;
    out.clear();
    for (const Rect& r : rects) {
        pieces.assign(1, r);
        for (const Rect& o : out) Subtract(pieces, o);
        for (const Rect& p : pieces)
            if (!p.Empty()) out.push_back(p);
    }
    return out;
}

void CheckAgainstWhole(const Surface& back, bool verify) {
    const size_t bytes = static_cast<size_t>(back.Pitch()) * back.Height();
    if (verify && g.wholeValid && std::memcmp(g.whole->Pixels(), back.Pixels(), bytes) != 0) {
        size_t at = 0;
        const uint8_t* a = g.whole->Pixels();
        const uint8_t* b = back.Pixels();
        while (a[at] == b[at]) ++at;
        const int bpp = back.Format().BytesPerPixel();
        std::fprintf(stderr,
                     "frames: frame %d differs outside its changed parts: drawn only where it "
                     "changed, (%d, %d) is not as the whole frame drawn has it\n",
                     g.frames, static_cast<int>(at % back.Pitch()) / bpp,
                     static_cast<int>(at / back.Pitch()));
    }
    std::memcpy(g.whole->Pixels(), back.Pixels(), bytes);
    g.wholeValid = true;
}

}  // namespace

FrameStep::FrameStep(const Surface& dst, const DrawStep& step) {
    if (g.depth++ > 0 || g.drawing || !BackBuffer || &dst != BackBuffer) return;
    Note(step);
    kept_ = true;
}

FrameStep::~FrameStep() {
    --g.depth;
    if (kept_ && BackBuffer) g.expectedStamp = BackBuffer->Stamp();
}

bool CVDX_KeepStep(const Surface& dst, const DrawStep& step,
                   std::initializer_list<const Surface*> uses, StepDraw draw) {
    if (g.depth > 0 || g.drawing || g.drawnAsItCame || !BackBuffer || &dst != BackBuffer)
        return false;
    for (const Surface* u : uses)
        if (u == BackBuffer) return false;  // it reads the frame as it is being drawn
    Note(step);
    g.kept.push_back({step.area, std::move(draw)});
    Watch(*BackBuffer, Surface::kWatchWrites | Surface::kWatchReads);
    for (const Surface* u : uses)
        if (u) Watch(*u, Surface::kWatchWrites);
    return true;
}

Rect CVDX_WriteClip(const Surface& dst) {
    return g.drawing && &dst == g.target ? g.clip : dst.Bounds();
}

DrawStep BlitStep(const Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
                  bool keyed) {
    DrawStep s;
    s.kind = keyed ? DrawStepKind::KeyedCopy : DrawStepKind::Copy;
    s.from = srcRect ? *srcRect : src.Bounds();
    s.to = dstRect ? *dstRect : Rect{0, 0, s.from.Width(), s.from.Height()};
    s.source = src.Id();
    s.version = src.Stamp();
    s.surface = &src;
    s.detail = keyed ? (uint64_t{1} << 32 | src.ColourKeyValue()) : 0;
    // A blit the blitter refuses writes nothing: its area stays empty.
    const Rect& sr = s.from;
    const bool refused = dst.Format().BytesPerPixel() != src.Format().BytesPerPixel() ||
                         (keyed && !src.HasColourKey()) || sr.right < sr.left ||
                         sr.bottom < sr.top || sr.left < 0 || sr.top < 0 ||
                         sr.right > src.Width() || sr.bottom > src.Height() || sr.Empty();
    if (!refused) s.area = Intersect(s.to, dst.Bounds());
    return s;
}

DrawStep FillStep(const Surface& dst, const Rect* rect, uint32_t pixel) {
    DrawStep s;
    s.kind = DrawStepKind::Fill;
    s.to = rect ? *rect : dst.Bounds();
    s.detail = pixel;
    s.area = Intersect(s.to, dst.Bounds());
    return s;
}

void CVDX_MergeRects(std::vector<Rect>& rects, int maxCount) {
    std::erase_if(rects, [](const Rect& r) { return r.Empty(); });
    const size_t limit = static_cast<size_t>(std::max(maxCount, 1));
    auto bound = [&] {
        Rect all = rects[0];
        for (const Rect& r : rects) all = Union(all, r);
        rects.assign(1, all);
    };
    if (rects.size() > 16 * limit) return bound();
    // First the pairs whose union costs no more than the two apart (overlapping ones,
    // neighbours of the same height or width), until there are none.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (Area(Union(rects[i], rects[j])) <= Area(rects[i]) + Area(rects[j])) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    merged = true;
                    j = i;
                }
    }
    if (rects.size() > 4 * limit) return bound();
    while (rects.size() > limit) {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                int64_t waste = Area(Union(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                if (waste < best) best = waste, bi = i, bj = j;
            }
        rects[bi] = Union(rects[bi], rects[bj]);
        rects[bj] = rects.back();
        rects.pop_back();
    }
}

const FrameChanges& CVDX_FinishFrame() {
    FrameChanges& out = g.out;
    out.rects.clear();
    if (!BackBuffer) {
        out.whole = true;
        return out;
    }
    const Surface& back = *BackBuffer;
    Follow(back);
    if (back.Stamp() != g.expectedStamp) g.stray = true;
    out.whole = g.invalid || g.stray || g.lastStray;
    std::vector<Rect>& exact = g.changed;
    exact.clear();
    if (!out.whole) {
        Diff(exact);
        for (Rect& r : exact) r = Intersect(r, back.Bounds());
        // Kept short, so carrying it over cannot pile up from frame to frame.
        CVDX_MergeRects(exact, 4 * kMaxFrameRects);
        out.rects = exact;
        CVDX_MergeRects(out.rects, kMaxFrameRects);
        if (out.rects.size() == 1 && out.rects[0] == back.Bounds()) out.whole = true;
    }
    if (out.whole) out.rects.assign(1, back.Bounds());
    ++g.frames;
    Unwatch();  // drawing reads and writes them
    const bool verify = g.checking && !out.whole && !g.drawnAsItCame;
    if (g.checking &&
        (!g.whole || g.whole->Width() != back.Width() || g.whole->Height() != back.Height() ||
         !(g.whole->Format() == back.Format()))) {
        g.whole = std::make_unique<Surface>(back.Width(), back.Height(), back.Format());
        g.wholeValid = false;
    }
    if (verify && g.wholeValid) DrawKeptInto(*g.whole, {g.whole->Bounds()});
    if (!g.kept.empty()) DrawKeptInto(*BackBuffer, out.whole ? out.rects : Disjoint(out.rects));
    DropKept();
    g.drawnAsItCame = false;
    if (g.checking) CheckAgainstWhole(back, verify);
    // What may really have changed, not what merging made of it: the next frame
    // carries it over where a step keeps what lay beneath.
    if (out.whole) exact.assign(1, back.Bounds());
    std::swap(g.lastChanged, exact);
    g.lastStray = g.stray;
    g.stray = false;
    g.invalid = false;
    std::swap(g.last, g.current);
    g.current.clear();
    g.expectedStamp = back.Stamp();
    return out;
}

void CVDX_InvalidateFrame() {
    g.invalid = true;
}

void CVDX_ResetFrameLog() {
    DropKept();
    g = Ledger{};
    g.checking = os::GetEnv("CV_CHECK_FRAMES") == "1";
    Surface::WatchHook = OnWatched;
}

}  // namespace cv
