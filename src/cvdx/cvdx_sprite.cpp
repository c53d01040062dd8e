#include "cvdx/cvdx_sprite.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_frame.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

// Random frames come from the engine's one generator, so a seeded run repeats exactly.
int RandomBelow(int n) {
    return CVDX_RandomBelow(n);
}

bool Overlaps(const Rect& r) {
    return r.right > 0 && r.left < ScreenWidth && r.bottom > 0 && r.top < ScreenHeight;
}

}  // namespace

int RoundPosition(float v) {
    constexpr double kLimit = 1000000.0;
    double d = std::isnan(v) ? -kLimit : std::clamp(static_cast<double>(v), -kLimit, kLimit);
    double f = std::floor(d);
    double rest = d - f;
    int64_t i = static_cast<int64_t>(f);
    if (rest > 0.5 || (rest == 0.5 && (i % 2 != 0))) ++i;
    return static_cast<int>(i);
}

// --- Sprite ---

bool Sprite::Begin(float x0, float y0, int depth0, int frames, uint32_t flags0) {
    flags = flags0 | kSpriteActive | kSpriteVisible | kSpriteFrameChanged;
    if (flags & kSpriteBlended) flags |= kSpriteBlendedMark;
    x = x0;
    y = y0;
    depth = depth0;
    frameCount = frames;
    frame = 0;
    startDelay = 0;
    vx = vy = 0;
    opacity = 0;
    frameSurface.reset();
    work.reset();
    pixels = nullptr;
    parallaxScale = depth >= 1 ? 1.0f / std::sqrt(static_cast<float>(depth)) : 1.0f;
    return frames >= 1;
}

bool Sprite::MakeWorkSurface() {
    if (!(flags & kSpriteBlended)) return true;
    work = CVDX_CreateSurface(width, frameHeight);
    return work != nullptr;
}

bool Sprite::Create(float x0, float y0, int depth0, int frames, uint32_t flags0,
                    const std::string& textureName) {
    if (!Begin(x0, y0, depth0, frames, flags0)) return false;
    const Texture* t = Textures().FindTexture(NameKey(ToLower(textureName)));
    if (!t || frames > t->height) return false;
    width = t->width;
    frameHeight = t->height / frames;
    pixels = t->pixels.data();
    frameSurface = CVDX_CreateSurface(width, frameHeight);
    frameSurface->SetColourKey(ColourKey);
    if (!MakeWorkSurface()) {
        CVDX_LOG_DX_ERROR(DDERR_OUTOFMEMORY);
        frameSurface.reset();
        return false;
    }
    return true;
}

bool Sprite::CreateFromSurface(float x0, float y0, int depth0, int frames, uint32_t flags0,
                               std::shared_ptr<Surface> surface) {
    if (!Begin(x0, y0, depth0, frames, flags0) || !surface) return false;
    width = surface->Width();
    frameHeight = surface->Height();
    frameSurface = std::move(surface);
    if (!frameSurface->HasColourKey()) frameSurface->SetColourKey(ColourKey);
    if (!MakeWorkSurface()) {
        CVDX_LOG_DX_ERROR(DDERR_OUTOFMEMORY);
        frameSurface.reset();
        return false;
    }
    return true;
}

void Sprite::SetVisible(bool visible) {
    if (visible)
        flags |= kSpriteVisible;
    else
        flags &= ~kSpriteVisible;
}

void Sprite::SetActive(bool active) {
    if (active)
        flags |= kSpriteActive;
    else
        flags &= ~kSpriteActive;
}

void Sprite::SetFrame(int n) {
    if (n == frame || n < 0 || n >= frameCount) return;
    frame = n;
    flags |= kSpriteFrameChanged;
}

void Sprite::Tick() {
    x += vx;
    y += vy;
}

void Sprite::UploadFrame() {
    if (pixels && frameSurface) {
        const uint8_t* rows = pixels + static_cast<size_t>(frame) * frameHeight * width * 3;
        int result = (flags & (kSpriteFlipped | kSpriteMirrored))
                         ? CVDX_UploadImageFlipped(*frameSurface, rows, width, frameHeight,
                                                   flags & (kSpriteFlipped | kSpriteMirrored))
                         : CVDX_UploadImage(*frameSurface, rows, width, frameHeight);
        if (result != DD_OK) CVDX_LOG_DX_ERROR(result);
    }
    flags &= ~kSpriteFrameChanged;
}

Rect Sprite::ScreenRect() const {
    const SpriteManager& m = Sprites();
    float sx;
    if (flags & kSpriteScreenFixed)
        sx = x;
    else if (flags & kSpriteParallax)
        sx = (x - (m.ViewX + static_cast<float>(HalfScreenWidth))) * parallaxScale +
             static_cast<float>(HalfScreenWidth);
    else
        sx = x - m.ViewX;
    int left = RoundPosition(sx) - width / 2;
    int top = RoundPosition(y) - frameHeight / 2;
    return {left, top, left + width, top + frameHeight};
}

void Sprite::Draw(Surface& dst) {
    if (!frameSurface) return;
    Rect r = ScreenRect();
    const uint32_t bltFlags = (flags & kSpriteKeyed) ? kBltKeySrc : 0;
    if (Overlaps(r)) {
        flags &= ~kSpriteOffScreen;
        int result = CVDX_Blt(dst, &r, *frameSurface, nullptr, bltFlags);
        if (result != DD_OK) {
            CVDX_LOG_DX_ERROR(result);
            return;
        }
    } else {
        flags |= kSpriteOffScreen;
    }
    if (!(flags & kSpriteTiled) || width < 1) return;
    auto blit = [&](int left) {
        Rect t{left, r.top, left + width, r.bottom};
        int result = CVDX_Blt(dst, &t, *frameSurface, nullptr, bltFlags);
        if (result != DD_OK) CVDX_LOG_DX_ERROR(result);
    };
    int left = r.left;
    if (r.left > ScreenWidth || r.right < 0) {
        left += -r.left / width * width;
        blit(left);
    }
    for (int l = left - width; l + width > 0; l -= width) blit(l);
    for (int l = left + width; l < ScreenWidth; l += width) blit(l);
}

namespace {

// The frame blended over what lies in dst at c, through work (which holds dst's pixels
// there at part); only as much of it as may be written now.
int Blend(Surface& dst, const Surface& frame, Surface& work, const Rect& c, const Rect& part,
          bool additive, uint8_t opacity) {
    const Rect to = Intersect(c, CVDX_WriteClip(dst));
    if (to.Empty()) return DD_OK;
    const Rect from{part.left + to.left - c.left, part.top + to.top - c.top,
                    part.left + to.right - c.left, part.top + to.bottom - c.top};
    int result = CVDX_Blt(work, &from, dst, &to);
    if (result != DD_OK) return result;
    const Point at{from.left, from.top};
    if (additive)
        CVDXAdditiveBlit(frame, &from, work, &at);
    else
        CVDXAlphaBlit(frame, &from, work, &at, opacity);
    return CVDX_Blt(dst, &to, work, &from);
}

}  // namespace

void Sprite::DrawBlended(Surface& dst) {
    if (!frameSurface || !work) return;
    Rect r = ScreenRect();
    if (!Overlaps(r)) {
        flags |= kSpriteOffScreen;
        return;
    }
    flags &= ~kSpriteOffScreen;
    Rect c{std::clamp(r.left, 0, ScreenWidth), std::clamp(r.top, 0, ScreenHeight),
           std::clamp(r.right, 0, ScreenWidth), std::clamp(r.bottom, 0, ScreenHeight)};
    // The clamped screen part, in the sprite's own coordinates.
    Rect part{c.left - r.left, c.top - r.top, width - (r.right - c.right),
              frameHeight - (r.bottom - c.bottom)};
    // One step for the frame's record: what it reads back from dst lies under its area.
    DrawStep step;
    step.kind = DrawStepKind::Blend;
    step.area = c;
    step.to = r;
    step.from = part;
    step.source = frameSurface->Id();
    step.version = frameSurface->Stamp();
    step.detail = uint64_t{opacity} | uint64_t{(flags & kSpriteAdditive) != 0} << 8 |
                  uint64_t{frameSurface->HasColourKey()} << 9 |
                  uint64_t{frameSurface->ColourKeyValue()} << 32;
    // Kept for the flip when both copies would go ahead; drawn now (and any fault
    // logged) otherwise.
    const bool additive = (flags & kSpriteAdditive) != 0;
    const uint8_t alpha = opacity;
    if (CVDX_CheckBlt(*work, &part, dst, &c) == DD_OK &&
        CVDX_CheckBlt(dst, &c, *work, &part) == DD_OK &&
        CVDX_KeepStep(dst, step, {frameSurface.get(), work.get()},
                      [from = frameSurface.get(), w = work.get(), c, part, additive, alpha](
                          Surface& target) { Blend(target, *from, *w, c, part, additive, alpha); }))
        return;
    FrameStep note(dst, step);
    int result = Blend(dst, *frameSurface, *work, c, part, additive, alpha);
    if (result != DD_OK) CVDX_LOG_DX_ERROR(result);
}

// --- AnimatedSprite ---

bool AnimatedSprite::Create(float x0, float y0, int depth0, int frames, int animationCount,
                            uint32_t flags0, const std::string& textureName) {
    current_ = 0;
    stackTop_ = -1;
    animations_.clear();
    if (!Sprite::Create(x0, y0, depth0, frames, flags0 | kSpriteAnimated, textureName))
        return false;
    // Animations not yet defined are empty and frozen rather than undefined.
    if (animationCount > 0) animations_.assign(static_cast<size_t>(animationCount), Animation{});
    return true;
}

bool AnimatedSprite::DefineAnimation(int index, int delay, std::span<const int> frames) {
    if (index < 0 || index >= AnimationCount()) return false;
    Animation& a = animations_[index];
    a = Animation{};
    for (int f : frames) {
        if (f == -1 || a.length == kAnimMaxFrames) break;
        a.frames[a.length++] = f;
    }
    a.delay = a.countdown = delay;
    return true;
}

const Animation* AnimatedSprite::GetAnimation(int index) const {
    return index >= 0 && index < AnimationCount() ? &animations_[index] : nullptr;
}

int AnimatedSprite::GetAnimDelay() const {
    return animations_.empty() ? 0 : animations_[current_].delay;
}

void AnimatedSprite::SetAnimDelay(int n) {
    if (n > 0 && !animations_.empty()) animations_[current_].delay = n;
}

bool AnimatedSprite::ShowEntry(const Animation& a, int position) {
    if (position < 0 || position >= a.length) return false;
    int f = a.frames[position];
    if (f < 0 || f >= frameCount) return false;  // not one of this sprite's frames
    frame = f;
    return true;
}

void AnimatedSprite::SetAnimation(int index, int delay, uint32_t playFlags) {
    if (index < 0 || index >= AnimationCount()) return;
    if (index == current_ && (animations_[current_].playFlags & kAnimOnce) && Active()) return;
    if (!(playFlags & kAnimQueue))
        stackTop_ = -1;
    else if (stackTop_ + 1 >= kAnimStackSize)
        return;
    stack_[++stackTop_] = {static_cast<int16_t>(index),
                           static_cast<int16_t>(std::clamp(delay, -1, 32767)), playFlags};
    if (!(playFlags & kAnimQueue)) StartNext();
}

void AnimatedSprite::StartNext() {
    if (stackTop_ < 0) return;
    Request req = stack_[stackTop_--];
    current_ = req.index;
    Animation& a = animations_[current_];
    if (req.delay >= 0) a.delay = req.delay;
    flags |= kSpriteActive | kSpriteFrameChanged;
    a.playFlags = req.flags;
    a.countdown = a.delay;
    if (a.playFlags & kAnimRandom) {
        a.position = RandomBelow(a.length);
    } else if (a.playFlags & kAnimBackward) {
        a.position = std::max(a.length - 1, 0);
    } else {
        a.playFlags |= kAnimForward;
        a.position = 0;
    }
    if (!(req.flags & (kAnimOnce | kAnimLoop | kAnimPingPong))) a.playFlags |= kAnimLoop;
    // The first frame shown is the entry the sequence starts at.
    ShowEntry(a, a.position);
}

void AnimatedSprite::Tick() {
    Sprite::Tick();
    if (!(flags & kSpriteAnimated) || animations_.empty()) return;
    Animation& a = animations_[current_];
    if (a.delay == 0) return;
    // A countdown at or below 0 has run out.
    if (--a.countdown > 0) return;
    a.countdown = a.delay;
    const int stackBefore = stackTop_;
    if (a.playFlags & kAnimRandom) {
        a.position = RandomBelow(a.length);
    } else if (a.playFlags & kAnimForward) {
        if (++a.position >= a.length) {
            if (a.playFlags & kAnimOnce) {
                a.position = std::max(a.length - 1, 0);
                SetActive(false);
            } else if (a.playFlags & kAnimLoop) {
                a.position = 0;
            } else if (a.playFlags & kAnimPingPong) {
                a.position = std::max(a.length - 2, 0);
                a.playFlags = (a.playFlags & ~kAnimForward) | kAnimBackward;
            } else {
                a.position = 0;
            }
            StartNext();
        }
    } else if (a.playFlags & kAnimBackward) {
        if (--a.position < 0) {
            if (a.playFlags & kAnimOnce) {
                a.position = 0;
                SetActive(false);
            } else if (a.playFlags & kAnimLoop) {
                a.position = std::max(a.length - 1, 0);
            } else if (a.playFlags & kAnimPingPong) {
                a.position = std::min(1, std::max(a.length - 1, 0));
                a.playFlags = (a.playFlags & ~kAnimBackward) | kAnimForward;
            } else {
                a.position = 0;
            }
            StartNext();
        }
    }
    // A request started at the end already showed its own first frame.
    if (stackTop_ == stackBefore) ShowEntry(a, a.position);
    flags |= kSpriteFrameChanged;
}

// --- SpriteManager ---

SpriteManager& Sprites() {
    static SpriteManager manager;
    return manager;
}

SpriteManager::~SpriteManager() {
    Clear();
}

Sprite* SpriteManager::Add(std::unique_ptr<Sprite> sprite) {
    if (!sprite) return nullptr;
    Sprite* s = sprite.get();
    auto it = std::find_if(layers_.begin(), layers_.end(),
                           [&](const Layer& l) { return l.depth <= s->depth; });
    if (it == layers_.end() || it->depth != s->depth) {
        it = layers_.insert(it, Layer{s->depth, {}});
    }
    auto& list = it->sprites;
    if (s->flags & (kSpriteBlended | kSpriteLast))
        list.push_back(std::move(sprite));
    else
        list.insert(list.begin(), std::move(sprite));
    ++count_;
    return s;
}

std::unique_ptr<Sprite> SpriteManager::Remove(Sprite* sprite) {
    if (!sprite) return nullptr;
    for (auto layer = layers_.begin(); layer != layers_.end(); ++layer) {
        if (layer->depth != sprite->depth) continue;
        auto& list = layer->sprites;
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const std::unique_ptr<Sprite>& p) { return p.get() == sprite; });
        if (it == list.end()) return nullptr;
        std::unique_ptr<Sprite> out = std::move(*it);
        list.erase(it);
        if (list.empty()) layers_.erase(layer);
        --count_;
        return out;
    }
    return nullptr;
}

void SpriteManager::Clear() {
    layers_.clear();
    count_ = 0;
}

void SpriteManager::Tick() {
    PreviousViewX = ViewX;
    for (Layer& layer : layers_) {
        for (auto& p : layer.sprites) {
            Sprite& s = *p;
            // A delay at or below 0 has elapsed.
            if (s.startDelay > 0) {
                if (--s.startDelay > 0) {
                    s.SetActive(false);
                    continue;
                }
                s.SetActive(true);
            }
            if (s.Active()) s.Tick();
        }
    }
}

void SpriteManager::Draw(Surface& dst) {
    for (Layer& layer : layers_) {
        for (auto& p : layer.sprites) {
            Sprite& s = *p;
            if ((s.flags & kSpriteFrameChanged) && !(s.flags & kSpriteOffScreen)) s.UploadFrame();
            if (!(s.flags & kSpriteVisible)) continue;
            if (s.flags & kSpriteBlended)
                s.DrawBlended(dst);
            else
                s.Draw(dst);
        }
    }
}

std::vector<Sprite*> SpriteManager::DrawingOrder() const {
    std::vector<Sprite*> out;
    for (const Layer& layer : layers_)
        for (const auto& p : layer.sprites) out.push_back(p.get());
    return out;
}

std::vector<int> SpriteManager::LayerDepths() const {
    std::vector<int> out;
    for (const Layer& layer : layers_) out.push_back(layer.depth);
    return out;
}

}  // namespace cv
