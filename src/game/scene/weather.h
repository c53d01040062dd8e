// The weather and time of day of a tiltyard scene: sky gradient, three parallax
// landscape layers, clouds, sun with halo or moon, stars, rain or snow, wind, and the one
// hit effect the knights' blows can call up. Everything it makes lives in the sprite list
// and the effect manager; the screen clears those when it is left.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_lifetoken.h"
#include "game/scene/effects.h"

namespace cv {

// Weather flags; other bits are ignored.
constexpr uint32_t kWeatherClear = 0x1;  // sun or moon, stars at night, few clouds, flare
constexpr uint32_t kWeatherDull = 0x2;   // second colour and texture series
constexpr uint32_t kWeatherCold = 0x4;   // cold clouds (with 0x2, evening and afternoon)
constexpr uint32_t kWeatherWarm = 0x8;   // summer landscape, else snowy
constexpr uint32_t kWeatherRain = 0x20;  // 30 raindrops
constexpr uint32_t kWeatherSnow = 0x40;  // 20 snowflakes, the snow burst
constexpr uint32_t kWeatherStrongWind = 0x80;
constexpr uint32_t kWeatherModerateWind = 0x100;
constexpr uint32_t kWeatherStorm = 0x400;  // lightning

// The flags of screens that show no result: clear, warm, moderate wind.
constexpr uint32_t kDefaultWeatherFlags = 265;

// Hit effects a knight's blows call up.
enum HitEffectKind : int { kHitNone = 0, kHitFlare = 1, kHitSnowBurst = 2, kHitLightning = 3 };

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
struct SkyGradient {
    Rgb top, bottom;
};
struct ScenePoint {
    float x, y;
};

// 0 night, 1 evening, 2 noon, 3 afternoon, from the hour in UTC.
int WeatherPeriod(int hour);
const char* WeatherPeriodName(int period);
// 2 for dull light plus 1 for warm.
int WeatherPalette(uint32_t flags);
// Front, middle and back landscape textures.
std::array<std::string, 3> LandscapeNames(int palette, int period);
SkyGradient SkyColours(int palette, int period);
// "cloud" + "cold"/"warm" + number; the textures are this + "sml" and + "big".
std::string CloudName(uint32_t flags, int period);
// "tilt1" (day), "tilt2" (dull day), "tilt3" (night).
std::string BarrierName(uint32_t flags, int period);
// Sun for hours 6 to 21, moon otherwise (screen coordinates).
bool SunIsUp(int hour);
ScenePoint SunPosition(int hour);
ScenePoint MoonPosition(int hour);
// The hit effect the weather makes, by precedence: lightning, snow burst, flare.
int WeatherHitEffect(uint32_t flags);

class Weather {
public:
    Weather() = default;
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // Builds the scene from the flags and the platform clock (UTC). The "level" set is
    // loaded when it is not; the effects' textures come from "specfx".
    void Create(uint32_t flags);
    void Tick();

    // True when the effect of that hit kind is the one this scene made.
    bool HasEffect(int kind) const;
    // The effect appears on the knight struck, the other one than the attacker.
    void ShowHitEffect(int kind, int attacker);
    // Each tick for each knight: the flare follows the attacker's lance.
    void FollowAttacker(int kind, int attacker);
    // The sprites of knight 0 or 1 that the hit effects are placed on.
    void SetKnight(int index, Watched<Sprite> rider, Watched<Sprite> lance);

    // The horizontal speed of the three landscape layers.
    void SetLayerSpeed(float vx);

    uint32_t Flags() const { return flags_; }
    int Period() const { return period_; }
    int Palette() const { return palette_; }
    float Wind() const { return wind_; }
    SkyGradient Sky() const { return SkyColours(palette_, period_); }
    // kHitNone when no effect was made.
    int EffectKind() const { return effectKind_; }
    SpecialEffect* Effect() const { return effect_.Get(); }

    // What was actually made.
    std::vector<Sprite*> Clouds() const { return Live(clouds_); }
    std::vector<Sprite*> Particles() const { return Live(particles_); }
    std::vector<Sprite*> Layers() const { return Live(layers_); }
    Sprite* Sun() const { return sun_.Get(); }
    Sprite* Moon() const { return moon_.Get(); }
    Sprite* Halo() const { return halo_.Get(); }
    bool Raining() const { return particleKind_ == Particle::Rain; }
    bool Snowing() const { return particleKind_ == Particle::Snow; }
    bool Starry() const { return particleKind_ == Particle::Stars; }

private:
    enum class Particle { None, Rain, Snow, Stars };
    static std::vector<Sprite*> Live(const std::vector<Watched<Sprite>>& list);
    void MakeWind();
    void MakeLandscape();
    void MakeBarrier();
    void MakeClouds();
    void MakeParticles();
    void MakeFalling(const std::string& texture, int count);
    void MakeSunOrMoon();
    void MakeEffect();
    float FallSpeed() const;
    float DriftSpeed() const;
    Sprite* KnightSprite(int index, bool lance) const;

    uint32_t flags_ = 0;
    int hour_ = 0;
    float wind_ = 0;
    int period_ = 0;
    int palette_ = 0;
    std::vector<Watched<Sprite>> clouds_;
    std::vector<Watched<Sprite>> particles_;
    Particle particleKind_ = Particle::None;
    Watched<Sprite> sun_, moon_, halo_;
    std::vector<Watched<Sprite>> layers_;
    Watched<SpecialEffect> effect_;
    int effectKind_ = kHitNone;
    struct Knight {
        Watched<Sprite> rider, lance;
    };
    std::array<Knight, 2> knights_{};
};

}  // namespace cv
