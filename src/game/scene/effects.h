// Special effects: small scripted groups of sprites (particle bursts, a lens flare, a
// lightning stroke, a glint running along a lance, creatures crossing the scene), made
// once by a screen, owned by the one effect manager and started as often as needed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

class Sample;

enum EffectKind : uint16_t {
    kEffectBurst = 1,  // particles: lance sparks, the snow burst
    kEffectFlare = 4,  // lens flare with five reflections
    kEffectLightning = 5,
    kEffectGlint = 7,  // a star running along a path
    kEffectBird = 8,
    kEffectBee = 9,
    kEffectButterfly = 10,
};

// Effect flags; other bits creators pass are kept and not read.
constexpr uint32_t kEffectRunning = 0x1;
constexpr uint32_t kEffectPlaySound = 0x2;  // the sound plays when started
constexpr uint32_t kEffectBounce = 0x4;     // burst particles bounce on the ground

constexpr int kEffectMaxParticles = 8;
constexpr int kFlareSprites = 6;

class SpecialEffect {
public:
    SpecialEffect() = default;
    SpecialEffect(const SpecialEffect&) = delete;
    SpecialEffect& operator=(const SpecialEffect&) = delete;

    // Makes the kind's sprites at (x, y) on the depth (the flare at (0, 0)) and adds them
    // to the sprite manager. Sprites whose texture is missing are left out; false when
    // the kind is unknown or any of its sprites could not be made.
    bool Create(int kind, int x, int y, int depth, uint32_t flags, const std::string& textureName);

    void SetDuration(int n) { duration = remaining = n; }
    void SetSpread(int n) { spread = n; }
    void SetGravity(float g) { gravity = g; }
    void SetPathPosition(float t) { pathPosition = t; }
    void SetPathStep(float s) { pathStep = s; }
    // Played once at volume 128 when the effect starts with kEffectPlaySound.
    void SetSound(Sample* sample);

    // Nothing while running; otherwise shows the sprites and runs.
    void Start();
    // Ends the effect now: its sprites hidden and still (the glint runs until this).
    void Stop();
    // The kind's per-tick step; the manager runs it while the effect is running.
    void Tick();
    bool Running() const { return (flags & kEffectRunning) != 0; }

    // The particle sprites actually made (kinds 1 and 4; a flare's missing sprites are
    // empty slots), and the main sprite (kinds 5, 7 to 10).
    Sprite* Particle(int i) const;
    AnimatedSprite* MainSprite() const { return main_.Get(); }
    int Depth() const { return depth_; }

    const LifeToken& Token() const { return token_; }

    uint16_t kind = 0;
    int16_t x = 0, y = 0;    // anchor point, world coordinates
    int16_t dx = 0, dy = 0;  // burst base velocity, glint path, creature speed
    uint32_t flags = 0;
    float pathPosition = 0;
    float pathStep = 0.01f;
    float gravity = 0.75f;
    int32_t duration = 0;
    int32_t remaining = 0;
    int32_t spread = 0;
    float bounceFactor = 0;
    float ground = 0;
    int32_t spriteCount = 0;

private:
    using TickFn = void (SpecialEffect::*)();
    void TickBurst();
    void TickFlare();
    void TickLightning();
    void TickGlint();
    void TickBird();
    void TickInsect();
    void Finish();
    bool OutOfScene(const Sprite& s) const;

    std::array<Watched<Sprite>, kEffectMaxParticles> particles_{};
    Watched<AnimatedSprite> main_;
    Watched<Sample> sound_;
    TickFn tick_ = nullptr;
    int depth_ = 0;
    LifeToken token_;
};

// Owns every effect added; runs the running ones once a tick, newest first.
class EffectManager {
public:
    SpecialEffect* Add(std::unique_ptr<SpecialEffect> effect);
    void Tick();
    // Deletes every effect. Their sprites stay in the sprite list until it is cleared.
    void Clear();
    int Count() const { return static_cast<int>(effects_.size()); }
    int RunningCount() const;

private:
    std::vector<std::unique_ptr<SpecialEffect>> effects_;  // oldest first
};

// The one effect manager of the program.
EffectManager& Effects();

}  // namespace cv
