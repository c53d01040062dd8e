/*
 * Makes and animates small groups of sprites. Create builds the sprites of a kind and picks its
 * tick method, Start shows them and sets the running flag, and Tick calls that method until Finish
 * hides the sprites and clears the flag, after which Start may run them again. The sprite manager
 * owns the sprites and an effect only watches them, so pointers are checked before use.
 * EffectManager owns the effects and ticks them.
 */
#include "game/scene/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

// Keyed, additive and scrolled with the parallax of its depth.
constexpr uint32_t kGlowFlags = kSpriteParallax | kSpriteAdditive | kSpriteBlended | kSpriteKeyed;
constexpr uint32_t kCreatureFlags = kSpriteParallax | kSpriteKeyed;

template <typename S>
Watched<S> AddToSprites(std::unique_ptr<S> sprite) {
    // The raw pointer is taken before the move, which empties the unique_ptr. The token goes with
    // it so that the watcher can notice when the sprite is gone.
    S* raw = sprite.get();
    Sprites().Add(std::move(sprite));
    return Watched<S>(raw, raw->Token());
}

Watched<Sprite> MakeSprite(const std::string& texture, int x, int y, int depth, uint32_t flags) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(static_cast<float>(x), static_cast<float>(y), depth, 1, flags, texture)) {
        LogMessage("Effect texture %s missing\n", Printable(texture).c_str());
        return {};
    }
    return AddToSprites(std::move(s));
}

// Initialised by position in Create, so the order of the fields matters. A playDelay of 0 defines
// the animation without starting it, as for the glint, which Start sets going.
struct AnimRecipe {
    int frames;
    int defineDelay;
    int playDelay;
    uint32_t playFlags;
    uint32_t spriteFlags;
};

Watched<AnimatedSprite> MakeAnimated(const std::string& texture, int x, int y, int depth,
                                     const AnimRecipe& recipe) {
    auto s = std::make_unique<AnimatedSprite>();
    if (!s->Create(static_cast<float>(x), static_cast<float>(y), depth, recipe.frames, 1,
                   recipe.spriteFlags, texture)) {
        LogMessage("Effect texture %s missing\n", Printable(texture).c_str());
        return {};
    }
    std::vector<int> sequence;
    for (int f = 0; f < recipe.frames; ++f) sequence.push_back(f);
    s->DefineAnimation(0, recipe.defineDelay, sequence);
    if (recipe.playDelay != 0) s->SetAnimation(0, recipe.playDelay, recipe.playFlags);
    return AddToSprites(std::move(s));
}

void Hide(Sprite* s) {
    if (!s) return;
    s->SetVisible(false);
    s->SetActive(false);
}

void Show(Sprite* s, int x, int y) {
    if (!s) return;
    s->x = static_cast<float>(x);
    s->y = static_cast<float>(y);
    s->SetActive(true);
    s->SetVisible(true);
}

// Where a sprite with these flags and scale draws world x, and back.
float ScreenXOf(const Sprite& s, float worldX) {
    const float h = static_cast<float>(HalfScreenWidth);
    const float view = Sprites().ViewX;
    if (s.flags & kSpriteScreenFixed) return worldX;
    // With view 100, h 320 and scale 0.5, world x 520 gives (520 - 420) * 0.5 + 320 = 370.
    // WorldXOf must stay the inverse of this, because TickFlare goes through both.
    if (s.flags & kSpriteParallax) return (worldX - (view + h)) * s.parallaxScale + h;
    return worldX - view;
}

float WorldXOf(const Sprite& s, float screenX) {
    const float h = static_cast<float>(HalfScreenWidth);
    const float view = Sprites().ViewX;
    if (s.flags & kSpriteScreenFixed) return screenX;
    if ((s.flags & kSpriteParallax) && s.parallaxScale > 0)
        return (screenX - h) / s.parallaxScale + view + h;
    return screenX + view;
}

// The reflections' distances from the screen centre, as fractions of the main flare's.
constexpr float kFlareDivisors[kFlareSprites] = {1.0f, 1.0f, 2.0f, 1.2f, 2.2f, 3.2f};

}  // namespace

// A false return for a known kind still leaves an effect that can be started: tick_ is set and the
// sprites that could be made are in place.
bool SpecialEffect::Create(int kind0, int x0, int y0, int depth, uint32_t flags0,
                           const std::string& textureName) {
    kind = static_cast<uint16_t>(kind0);
    // The anchor fields are 16 bits wide; clamping stops a far coordinate from wrapping round to
    // the other side.
    x = static_cast<int16_t>(std::clamp(x0, -32768, 32767));
    y = static_cast<int16_t>(std::clamp(y0, -32768, 32767));
    flags = flags0;
    depth_ = depth;
    spriteCount = 0;
    tick_ = nullptr;
    int wanted = 0;
    switch (kind0) {
        case kEffectBurst:
            spread = 8;
            duration = 30;
            if (flags & kEffectBounce) {
                duration = 75;
                bounceFactor = 0.8f;
                ground = 250;
            }
            wanted = kEffectMaxParticles;
            for (int i = 0; i < kEffectMaxParticles; ++i) {
                Watched<Sprite> s = MakeSprite(textureName, x, y, depth, kGlowFlags);
                if (!s) continue;
                Hide(s.Get());
                particles_[spriteCount++] = s;
            }
            tick_ = &SpecialEffect::TickBurst;
            break;
        case kEffectFlare: {
            static const char* const kParts[kFlareSprites] = {"_main", "_sec1", "_sec1",
                                                              "_sec2", "_sec3", "_sec4"};
            wanted = kFlareSprites;
            // Each slot keeps its place in the chain of reflections; a missing one is empty.
            for (int i = 0; i < kFlareSprites; ++i) {
                Watched<Sprite> s = MakeSprite(textureName + kParts[i], 0, 0, depth, kGlowFlags);
                if (!s) continue;
                Hide(s.Get());
                s->opacity = 128;
                particles_[i] = s;
                ++spriteCount;
            }
            // Start returns at once when the running bit is set, so a bit passed in by the creator
            // would keep the flare from being shown.
            flags &= ~kEffectRunning;
            tick_ = &SpecialEffect::TickFlare;
            break;
        }
        case kEffectLightning:
            wanted = 1;
            main_ = MakeAnimated(textureName, x, y, depth,
                                 {4, 2, 1, kAnimRandom, kSpriteParallax | kSpriteKeyed});
            duration = 4 + CVDX_RandomBelow(8);
            tick_ = &SpecialEffect::TickLightning;
            break;
        case kEffectGlint:
            wanted = 1;
            main_ = MakeAnimated(textureName, x, y, depth, {13, 1, 0, 0, kGlowFlags});
            Hide(main_.Get());
            tick_ = &SpecialEffect::TickGlint;
            break;
        case kEffectBird:
        case kEffectBee:
            wanted = 1;
            main_ = MakeAnimated(textureName, x, y, depth, {2, 2, 3, kAnimLoop, kCreatureFlags});
            tick_ = kind0 == kEffectBird ? &SpecialEffect::TickBird : &SpecialEffect::TickInsect;
            break;
        case kEffectButterfly:
            wanted = 1;
            main_ = MakeAnimated(textureName, x, y, depth, {4, 2, 2, kAnimLoop, kCreatureFlags});
            tick_ = &SpecialEffect::TickInsect;
            break;
        default:
            LogMessage("Unknown effect kind %i\n", kind0);
            return false;
    }
    if (main_) spriteCount = 1;
    return spriteCount == wanted;
}

void SpecialEffect::SetSound(Sample* sample) {
    sound_ = sample ? Watched<Sample>(sample, sample->Token()) : Watched<Sample>();
}

Sprite* SpecialEffect::Particle(int i) const {
    if (i < 0 || i >= kEffectMaxParticles) return nullptr;
    return particles_[i].Get();
}

// A burst or flare copies duration to remaining here, so it can be started again after it has run
// out. A flare whose duration was left at 0 ends on its first tick.
void SpecialEffect::Start() {
    if (!tick_ || Running()) return;
    if ((flags & kEffectPlaySound) && sound_) sound_->Play(128, -1, false);
    switch (kind) {
        case kEffectBurst: {
            remaining = duration;
            if (spread <= 0) {
                // No range to draw speeds from: the burst ends on its next tick.
                remaining = 0;
                break;
            }
            // Worked out in 64 bits and capped, because twice a large spread would overflow an
            // int.
            const int64_t range = std::min<int64_t>(int64_t{2} * spread, INT32_MAX);
            for (auto& p : particles_) {
                Sprite* s = p.Get();
                if (!s) continue;
                Show(s, x, y);
                // For spread 8 and draws of 0 to 15, vx lies between dx - 7 and dx + 8 and vy
                // between dy - 15 and dy: particles scatter to both sides, but none starts faster
                // downwards than the base velocity.
                s->vx = static_cast<float>(dx - int64_t{spread} + 1 +
                                           CVDX_RandomBelow(static_cast<int>(range)));
                s->vy =
                    static_cast<float>(dy - range + 1 + CVDX_RandomBelow(static_cast<int>(range)));
            }
            break;
        }
        case kEffectFlare:
            for (auto& p : particles_) Show(p.Get(), x, y);
            remaining = duration;
            break;
        case kEffectLightning:
            Show(main_.Get(), x, y);
            // Drawn anew for each stroke, so a duration set beforehand does not last.
            remaining = duration = 4 + CVDX_RandomBelow(8);
            break;
        case kEffectGlint:
            if (AnimatedSprite* s = main_.Get()) {
                Show(s, x, y);
                s->SetAnimation(0, 1, kAnimLoop);
            }
            break;
        default:  // creatures
            if (AnimatedSprite* s = main_.Get()) {
                Show(s, x, y);
                if (dx < 0)
                    s->flags |= kSpriteMirrored;
                else
                    s->flags &= ~kSpriteMirrored;
                s->flags |= kSpriteFrameChanged;
            }
            break;
    }
    flags |= kEffectRunning;
}

void SpecialEffect::Stop() {
    Finish();
}

void SpecialEffect::Tick() {
    if (tick_ && Running()) (this->*tick_)();
}

void SpecialEffect::Finish() {
    for (auto& p : particles_) Hide(p.Get());
    Hide(main_.Get());
    flags &= ~kEffectRunning;
}

// Shapes the velocities and leaves moving the particles to the sprites. Each tick keeps 95 percent
// of the speed and adds gravity: a vy of -10 with gravity 0.75 becomes -8.75.
void SpecialEffect::TickBurst() {
    // A burst without time left ends here rather than idling as running for ever.
    if (remaining <= 0) {
        Finish();
        return;
    }
    if (--remaining > 0) {
        for (auto& p : particles_) {
            Sprite* s = p.Get();
            if (!s) continue;
            s->vx *= 0.95f;
            s->vy *= 0.95f;
            s->vy += gravity;
            if ((flags & kEffectBounce) && s->y > ground) {
                s->vy = -s->vy * bounceFactor;
                // Without this a particle still below the ground on the next tick would have its
                // upward speed reversed again.
                s->y = ground;
            }
        }
        return;
    }
    Finish();
}

void SpecialEffect::TickFlare() {
    if (remaining <= 0 || depth_ < 1) {
        Finish();
        return;
    }
    // The main flare sits on the anchor; the reflections lie on the line from it through
    // the screen centre, on the far side, closer to the centre one by one.
    const float h = static_cast<float>(HalfScreenWidth);
    const float v = static_cast<float>(HalfScreenHeight);
    // The first sprite present will do, since they share flags and depth; it only lends its
    // parallax.
    const Sprite* ref = nullptr;
    for (auto& p : particles_)
        if ((ref = p.Get()) != nullptr) break;
    if (ref) {
        const float offX = ScreenXOf(*ref, x) - h;
        const float offY = static_cast<float>(y) - v;
        for (int i = 0; i < kFlareSprites; ++i) {
            Sprite* s = particles_[i].Get();
            if (!s) continue;
            const float sign = i == 0 ? 1.0f : -1.0f;
            // With the anchor 120 right of the centre, slot 0 lands 120 right, slot 2 60 left and
            // slot 3 100 left. The result is turned back into world x because the sprites scroll
            // with parallax.
            s->x = WorldXOf(*s, h + sign * offX / kFlareDivisors[i]);
            s->y = v + sign * offY / kFlareDivisors[i];
        }
    }
    if (--remaining <= 0) Finish();
}

void SpecialEffect::TickLightning() {
    if (!main_ || remaining <= 0) {
        Finish();
        return;
    }
    if (--remaining <= 0) Finish();
}

// (dx, dy) is the whole path, not a speed. pathPosition runs from 0 to 1 along it and then starts
// over, about a hundred ticks at the default step.
void SpecialEffect::TickGlint() {
    AnimatedSprite* s = main_.Get();
    if (!s) {
        Finish();
        return;
    }
    s->x = static_cast<float>(x) + static_cast<float>(dx) * pathPosition;
    s->y = static_cast<float>(y) + static_cast<float>(dy) * pathPosition;
    pathPosition += pathStep;
    if (pathPosition > 1.0f) pathPosition = 0;
}

// Beyond depth 0 a creature has a full screen width of room on either side of the view before it
// counts as gone.
bool SpecialEffect::OutOfScene(const Sprite& s) const {
    const float w = static_cast<float>(ScreenWidth);
    if (depth_ == 0) return s.x > w + 10 || s.x < -10;  // screen coordinates
    const float view = Sprites().ViewX;
    return s.x > view + 2 * w || s.x < view - w;
}

void SpecialEffect::TickBird() {
    AnimatedSprite* s = main_.Get();
    if (!s) {
        Finish();
        return;
    }
    s->x += static_cast<float>(dx);
    s->y = static_cast<float>(std::sin(s->x / 100.0) * 30.0 + 15.0 + y);
    if (OutOfScene(*s)) Finish();
}

// Sets vx, unlike TickBird, and leaves x to follow from it. The speed varies with height between 0
// and 2 * dx, and y swings 30 either side of the anchor.
void SpecialEffect::TickInsect() {
    AnimatedSprite* s = main_.Get();
    if (!s) {
        Finish();
        return;
    }
    s->vx = static_cast<float>(std::sin(s->y / 500.0) * dx + dx);
    s->y = static_cast<float>(std::sin(s->x / 50.0) * 30.0 + y);
    if (OutOfScene(*s)) Finish();
}

// --- EffectManager ---

EffectManager& Effects() {
    static EffectManager manager;
    return manager;
}

// The returned pointer stays valid while more effects are added, as the vector moves only the
// unique_ptrs. Clear ends it.
SpecialEffect* EffectManager::Add(std::unique_ptr<SpecialEffect> effect) {
    if (!effect) return nullptr;
    effects_.push_back(std::move(effect));
    return effects_.back().get();
}

void EffectManager::Tick() {
    // An effect's tick must not add or clear effects: changing the vector would invalidate these
    // iterators.
    for (auto it = effects_.rbegin(); it != effects_.rend(); ++it) (*it)->Tick();
}

void EffectManager::Clear() {
    effects_.clear();
}

int EffectManager::RunningCount() const {
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(),
                                          [](const auto& e) { return e->Running(); }));
}

}  // namespace cv
