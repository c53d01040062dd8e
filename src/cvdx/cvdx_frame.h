// What each frame changed in the back buffer.
//
// Screens compose the whole frame every tick, so what changed is not what was drawn.
// Every drawing step into the back buffer is noted instead, with all its result
// depends on (the source's content version, both rectangles, key, colour, opacity).
// At the flip the frame's steps are lined up with the last frame's: a pixel that only
// steps equal in both frames covered, in the same order, came out as it was, so the
// areas of the steps without a partner are all that changed. A write into the back
// buffer that went past the notes (its stamp moved between steps) makes the frame, and
// the one after it, count as changed everywhere; so does CVDX_InvalidateFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <vector>

#include "cvdx/cvdx_surface.h"

namespace cv {

enum class DrawStepKind : uint8_t { Copy, KeyedCopy, Fill, Blend, Line };

struct DrawStep {
    DrawStepKind kind = DrawStepKind::Copy;
    Rect area;             // what the step may write, clipped to the back buffer
    Rect to;               // the destination as asked, before clipping
    Rect from;             // the source rectangle
    uint64_t source = 0;   // the source surface's Id, 0 for none
    uint64_t version = 0;  // its Stamp when the step ran
    uint64_t detail = 0;   // colour key, fill colour, opacity and blend kind
    // The source itself, asked at the flip what it wrote since the last frame's step
    // (a copy whose source changed only in part changed only there); only while the
    // frame's steps are all kept, so it is still there.
    const Surface* surface = nullptr;
    bool operator==(const DrawStep&) const = default;
    // Writes every pixel of its area whatever was there before.
    bool Opaque() const { return kind == DrawStepKind::Copy || kind == DrawStepKind::Fill; }
};

// Notes one drawing step into dst while it lives. Only steps into the back buffer are
// kept, and only the outermost when steps nest (a blended sprite's own copies are part
// of its one step).
class FrameStep {
public:
    FrameStep(const Surface& dst, const DrawStep& step);
    ~FrameStep();
    FrameStep(const FrameStep&) = delete;
    FrameStep& operator=(const FrameStep&) = delete;

private:
    bool kept_ = false;
};

// Steps into the back buffer are kept rather than drawn, and drawn at the flip only
// where the frame changed: a screen that stands still draws nothing. A kept step's
// drawing is given the surface to draw into and honours CVDX_WriteClip. Every surface
// it reads is watched until then: writing, destroying or (for the back buffer) reading
// one first draws everything kept, and the rest of that frame is drawn as it comes.
class StepDraw {
public:
    // Steps are many and short-lived: their drawings are kept inline, never allocated.
    template <class F>
    StepDraw(F f) {  // NOLINT: made from the lambdas of the drawing calls
        static_assert(sizeof(F) <= kSize && alignof(F) <= alignof(std::max_align_t),
                      "a step's drawing holds only a few values");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a step's drawing holds plain values and pointers");
        new (store_) F(f);
        call_ = [](const void* p, Surface& target) { (*static_cast<const F*>(p))(target); };
    }
    void operator()(Surface& target) const { call_(store_, target); }

private:
    static constexpr size_t kSize = 64;
    alignas(std::max_align_t) unsigned char store_[kSize];
    void (*call_)(const void*, Surface&);
};
// True when the step was kept (and noted); false when the caller draws it now, noting it
// with FrameStep. uses: the surfaces the drawing reads, other than the back buffer's
// own area under the step.
bool CVDX_KeepStep(const Surface& dst, const DrawStep& step,
                   std::initializer_list<const Surface*> uses, StepDraw draw);
// Where a drawing into dst may write: the part being redrawn while kept steps are
// drawn into it, all of dst otherwise.
Rect CVDX_WriteClip(const Surface& dst);

// A step's fields from a blit's arguments (as CVDX_Blt takes them).
DrawStep BlitStep(const Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
                  bool keyed);
DrawStep FillStep(const Surface& dst, const Rect* rect, uint32_t pixel);

struct FrameChanges {
    bool whole = true;
    std::vector<Rect> rects;  // when not whole: disjoint enough, clipped, none empty
};

// The back buffer's parts that differ from the last frame, with the kept steps drawn
// into them; starts the next frame. With CV_CHECK_FRAMES=1 in the environment every
// frame is also drawn whole on a picture of its own and compared with the back buffer;
// a difference is reported on standard error ("frames: frame N ...").
const FrameChanges& CVDX_FinishFrame();
// The next frame counts as changed everywhere (a new display, a screen change).
void CVDX_InvalidateFrame();
// Forgets every note: a new back buffer.
void CVDX_ResetFrameLog();

// At most this many rectangles leave a frame; more are merged.
constexpr int kMaxFrameRects = 16;
// Merges overlapping or touching rectangles, then the pairs that waste least, until at
// most maxCount are left. Empty rectangles are dropped.
void CVDX_MergeRects(std::vector<Rect>& rects, int maxCount);

}  // namespace cv
