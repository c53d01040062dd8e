/*
 * Sets up and runs the weather of a scene: sky, landscape, barrier, clouds, falling particles, sun
 * or moon, and one effect for hits. Create reads the flags and the clock once, derives a period
 * and a palette, and the builders after it choose pictures and speeds from those and from the
 * wind. Sprites and the effect are handed to the shared managers; the Weather object keeps watched
 * handles and tests them before use, since a sprite may go first. Tick then wraps and re-aims what
 * Create made, while the hit functions place the effect by the knights given to SetKnight.
 */
#include "game/scene/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"
#include "game/services/state_clock.h"
#include "platform/platform.h"

namespace cv {
namespace {

constexpr const char* kSceneryFolder = "level\\weather\\";
constexpr const char* kSceneSet = "level";
constexpr uint32_t kLayerFlags = kSpriteParallax | kSpriteTiled | kSpriteKeyed;
// Not tiled, unlike the landscape: each cloud is a separate picture, so Tick has to wrap it by
// hand.
constexpr uint32_t kCloudFlags = kSpriteParallax | kSpriteKeyed;
// Fixed to the screen, so the view's scrolling does not shift these sprites. Tick makes up for
// that in rain and snow by working the camera's movement into their drift.
constexpr uint32_t kFixedFlags = kSpriteScreenFixed | kSpriteKeyed;
constexpr uint32_t kHaloFlags =
    kSpriteScreenFixed | kSpriteAdditive | kSpriteBlended | kSpriteKeyed;

constexpr int kRainDrops = 30;
constexpr int kSnowFlakes = 20;
constexpr int kStars = 32;
// Half the width of the band clouds live in. It has to agree with the 9600 and 4800 in MakeClouds,
// or clouds would start outside the band or leave part of it empty.
constexpr float kCloudWrap = 4800;

// [palette][period]: front, middle, back.
const char* const kLandscape[4][4][3] = {
    {{"foresnow3", "midsnow3", "backsnow3"},
     {"foresnow2", "midsnow2", "backsnow2"},
     {"foresnow1", "midsnow1", "backsnow1"},
     {"foresnow1", "midsnow1", "backsnow1"}},
    {{"forewarm2", "midwarm2", "backwarm3"},
     {"forewarm1", "midwarm1", "backwarm2"},
     {"forewarm1", "midwarm1", "backwarm1"},
     {"forewarm1", "midwarm1", "backwarm1"}},
    {{"foresnow3", "midsnow3", "backsnow5"},
     {"foresnow1", "midsnow4", "backsnow5"},
     {"foresnow1", "midsnow1", "backsnow4"},
     {"foresnow1", "midsnow1", "backsnow4"}},
    {{"forewarm5", "midwarm4", "backwarm6"},
     {"forewarm4", "midwarm3", "backwarm5"},
     {"forewarm3", "midwarm1", "backwarm4"},
     {"forewarm4", "midwarm1", "backwarm4"}},
};

// Indexed [palette][period], like the landscape. Palettes 0 and 1 differ only in period 1;
// palettes 2 and 3 share only the night row.
const SkyGradient kSky[4][4] = {
    {{{0, 1, 4}, {7, 48, 171}},
     {{207, 40, 98}, {225, 229, 75}},
     {{41, 148, 255}, {169, 191, 255}},
     {{29, 82, 244}, {203, 140, 210}}},
    {{{0, 1, 4}, {7, 48, 171}},
     {{255, 68, 0}, {254, 251, 0}},
     {{41, 148, 255}, {169, 191, 255}},
     {{29, 82, 244}, {203, 140, 210}}},
    {{{0, 0, 0}, {22, 28, 47}},
     {{51, 54, 68}, {165, 129, 114}},
     {{124, 137, 183}, {193, 202, 228}},
     {{94, 104, 139}, {166, 149, 206}}},
    {{{0, 0, 0}, {22, 28, 47}},
     {{28, 33, 47}, {110, 75, 38}},
     {{89, 98, 129}, {181, 198, 249}},
     {{53, 58, 77}, {144, 133, 204}}},
};

// Landscape layers: y and depth, front to back.
struct LayerPlace {
    float y;
    int depth;
};
// In the same order as the names in a landscape row, because MakeLandscape uses one index for
// both. The smaller depth is nearer the front.
constexpr LayerPlace kLayerPlaces[3] = {{280, 5}, {230, 15}, {235, 25}};

// Keeps a palette or period inside the four-entry tables: -1 reads entry 0 and 7 reads entry 3.
int ClampIndex(int v) {
    return std::clamp(v, 0, 3);
}

// Effect anchors are 16 bits wide, so a position is rounded and then limited before the cast:
// 40000 becomes 32767 rather than wrapping to a negative number. NaN is caught first because no
// limit applies to it.
int16_t ToAnchor(float v) {
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(RoundPosition(v), -32768, 32767));
}

// Returns the set the scenery goes into, loading it on first use. If loading yields nothing, an
// empty set is registered under the same name, so callers can use the result without a null test.
// The texture manager owns the set.
TextureSet* SceneSet() {
    if (!Textures().FindSet(kSceneSet)) Textures().LoadSet(kSceneSet);
    if (TextureSet* set = Textures().FindSet(kSceneSet)) return set;
    // Without the set's own pictures the loose scenery files still have a home.
    auto set = std::make_unique<TextureSet>();
    set->SetName(kSceneSet);
    return Textures().AddSet(std::move(set));
}

// Gives the sprite to the sprite manager and returns a handle that empties when the sprite is
// destroyed. The raw pointer is taken before the move, which leaves s empty.
Watched<Sprite> AddSprite(std::unique_ptr<Sprite> s) {
    Sprite* raw = s.get();
    Sprites().Add(std::move(s));
    return Watched<Sprite>(raw, raw->Token());
}

// A failure is logged and gives an empty handle, so callers test the result before storing or
// using it.
Watched<Sprite> MakeSprite(const std::string& texture, float x, float y, int depth, int frames,
                           uint32_t flags) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(x, y, depth, frames, flags, texture)) {
        LogMessage("Weather texture %s missing\n", Printable(texture).c_str());
        return {};
    }
    return AddSprite(std::move(s));
}

}  // namespace

// Splits the day into the index used by the tables: 0 for hours 22 to 5, 1 for 6, 7, 20 and 21, 2
// for 11 to 16, and 3 for the rest (8 to 10 and 17 to 19). The order of the tests matters: the
// second relies on night hours having left already.
int WeatherPeriod(int hour) {
    if (hour < 6 || hour > 21) return 0;
    if (hour <= 7 || hour >= 20) return 1;
    if (hour >= 11 && hour <= 16) return 2;
    return 3;
}

// Morning shares its period with the later hours, so hour 7 is reported as "Evening" and hour 9 as
// "Afternoon".
const char* WeatherPeriodName(int period) {
    static const char* const kNames[4] = {"Night", "Evening", "Noon", "Afternoon"};
    return kNames[ClampIndex(period)];
}

// The two flags act as bits of the row number: dull alone gives 2, dull and warm together give 3,
// neither gives 0.
int WeatherPalette(uint32_t flags) {
    return ((flags & kWeatherDull) ? 2 : 0) + ((flags & kWeatherWarm) ? 1 : 0);
}

std::array<std::string, 3> LandscapeNames(int palette, int period) {
    const auto& row = kLandscape[ClampIndex(palette)][ClampIndex(period)];
    return {row[0], row[1], row[2]};
}

SkyGradient SkyColours(int palette, int period) {
    return kSky[ClampIndex(palette)][ClampIndex(period)];
}

// Builds the name without its size ending, which MakeClouds adds. Dull weather uses numbers 5 to
// 8, and "cold" appears only in dull, cold weather in periods 1 and 3. Dull and cold in period 1
// gives 3 + 4, so "cloudcold7"; the same flags at noon give "cloudwarm5".
std::string CloudName(uint32_t flags, int period) {
    const bool dull = (flags & kWeatherDull) != 0;
    const bool cold = dull && (flags & kWeatherCold) && (period == 1 || period == 3);
    static const int kNumber[4] = {4, 3, 1, 2};  // by period
    int n = kNumber[ClampIndex(period)] + (dull ? 4 : 0);
    return std::string("cloud") + (cold ? "cold" : "warm") + std::to_string(n);
}

// Night is tested first, so dull and clear nights share one barrier.
std::string BarrierName(uint32_t flags, int period) {
    if (period == 0) return "tilt3";
    return (flags & kWeatherDull) ? "tilt2" : "tilt1";
}

// Covers the same hours as the periods other than 0, so the moon and the night pictures appear
// together.
bool SunIsUp(int hour) {
    return hour >= 6 && hour <= 21;
}

// The sun moves 33 pixels right per hour and follows a parabola that is highest at 13, y growing
// downwards. Hour 6 gives (100, about 213), hour 13 gives (331, 100) and hour 21 gives (595, about
// 248).
ScenePoint SunPosition(int hour) {
    const float d = static_cast<float>(std::abs(hour - 13));
    return {static_cast<float>((hour - 6) * 33 + 100), d * d * (130.0f / 56.25f) + 100};
}

ScenePoint MoonPosition(int hour) {
    // Counts the night's hours across midnight: 22 gives 1, 0 gives 3 and 5 gives 8, so x runs on
    // from 155 to 540 without a jump.
    const int b = hour >= 22 ? hour - 21 : hour + 3;
    // The distance in hours from midnight, where the moon is highest. The remainder folds the late
    // hours round: 22 becomes 1, two away from 3, and 5 becomes 8, five away, which puts y at
    // about 285.
    const float m = static_cast<float>(std::abs((hour + 3) % 24 - 3));
    return {static_cast<float>(b * 55 + 100), m * m * (150.0f / 20.25f) + 100};
}

// One effect per scene: when several flags are set, storm wins over snow and snow over clear.
int WeatherHitEffect(uint32_t flags) {
    if (flags & kWeatherStorm) return kHitLightning;
    if (flags & kWeatherSnow) return kHitSnowBurst;
    if (flags & kWeatherClear) return kHitFlare;
    return kHitNone;
}

// --- Weather ---

std::vector<Sprite*> Weather::Live(const std::vector<Watched<Sprite>>& list) {
    // The result holds plain pointers to the sprites that still exist, in list order. It can be
    // shorter than the list, and the pointers are good only until a sprite is destroyed.
    std::vector<Sprite*> out;
    for (const auto& w : list)
        if (Sprite* s = w.Get()) out.push_back(s);
    return out;
}

// Hour, period, palette and wind have to be set before the builders that read them: the wind
// decides cloud and particle speeds, and the period picks the pictures.
void Weather::Create(uint32_t flags) {
    flags_ = flags;
    // The hour is UTC, not local time, and is read once, so the light does not change while the
    // scene runs.
    hour_ = std::clamp(platform::Get().UtcTime().hour, 0, 23);
    period_ = WeatherPeriod(hour_);
    palette_ = WeatherPalette(flags);
    // Emptied here because MakeSunOrMoon returns early without clear weather and otherwise fills
    // only the sun's or the moon's handles.
    sun_ = moon_ = halo_ = {};
    LogMessage("Loading Weather - it is currently %s\n", WeatherPeriodName(period_));
    MakeWind();
    MakeLandscape();
    MakeBarrier();
    MakeClouds();
    MakeParticles();
    MakeSunOrMoon();
    if (BackgroundSurface) {
        const SkyGradient sky = Sky();
        CVDX_GradientFill(*BackgroundSurface, sky.top.r, sky.top.g, sky.top.b, sky.bottom.r,
                          sky.bottom.g, sky.bottom.b);
    }
    MakeEffect();
}

void Weather::MakeWind() {
    // Strong wind wins if both wind flags are set.
    int w = (flags_ & kWeatherStrongWind) ? 200 : (flags_ & kWeatherModerateWind) ? 120 : 50;
    // Adds a random part of up to half the base, and the next line picks the direction. A strong
    // wind with a draw of 40 gives 240, so wind_ becomes 12 or -12.
    w += CVDX_RandomBelow(w / 2);
    if (CVDX_RandomBelow(2) == 1) w = -w;
    wind_ = static_cast<float>(w) / 20.0f;
}

void Weather::MakeLandscape() {
    TextureSet* set = SceneSet();
    const auto names = LandscapeNames(palette_, period_);
    layers_.clear();
    for (int i = 0; i < 3; ++i) {
        // The result is not tested here: a picture that is in no set makes MakeSprite fail, which
        // logs the name and leaves that layer out. layers_ can therefore hold fewer than three
        // entries.
        set->LoadSingle(kSceneryFolder, names[i]);
        Watched<Sprite> s =
            MakeSprite(names[i], 400, kLayerPlaces[i].y, kLayerPlaces[i].depth, 1, kLayerFlags);
        if (s) layers_.push_back(s);
    }
}

void Weather::MakeBarrier() {
    // The playback's barrier sprite shows the texture "tilt": it becomes a copy of the
    // barrier for this light. A "tilt" of the same size is overwritten in place, so the set
    // does not grow on every entry and sprites already made from it keep valid pixels.
    TextureSet* set = SceneSet();
    const std::string name = BarrierName(flags_, period_);
    if (!set->LoadSingle(kSceneryFolder, name)) {
        LogMessage("Weather texture %s missing\n", Printable(name).c_str());
        return;
    }
    const Texture* barrier = set->Find(NameKey(name));
    if (!barrier) return;
    Texture* tilt = set->Find(NameKey("tilt"));
    // The pixel counts are compared as well as the sizes, since the copy below writes as many
    // elements as the barrier has.
    if (tilt && tilt->width == barrier->width && tilt->height == barrier->height &&
        tilt->pixels.size() == barrier->pixels.size()) {
        std::copy(barrier->pixels.begin(), barrier->pixels.end(), tilt->pixels.begin());
        return;
    }
    auto copy = std::make_unique<Texture>(*barrier);
    // The copy still carries the barrier's key, so it is renamed before it joins the set;
    // otherwise a search for "tilt" would not match it.
    copy->key = NameKey("tilt");
    set->Add(std::move(copy));
}

void Weather::MakeClouds() {
    TextureSet* set = SceneSet();
    const std::string name = CloudName(flags_, period_);
    set->LoadSingle(kSceneryFolder, name + "sml");
    set->LoadSingle(kSceneryFolder, name + "big");
    const int count = (flags_ & kWeatherClear) ? 20 : 60;
    clouds_.clear();
    for (int i = 0; i < count; ++i) {
        // Odd clouds are big and lie at depth 50, in front of the small ones at 52.
        const bool big = (i & 1) != 0;
        const float x = static_cast<float>(CVDX_RandomBelow(9600) - 4800);
        const float y = static_cast<float>(80 + CVDX_RandomBelow(ScreenHeight / 3));
        const float r = static_cast<float>(CVDX_RandomBelow(100));
        auto s = std::make_unique<Sprite>();
        if (!s->Create(x, y, big ? 50 : 52, 1, kCloudFlags, name + (big ? "big" : "sml"))) continue;
        // A quarter of the wind, plus up to about a quarter of that again, so clouds drift apart.
        // With wind_ 12 and r 50 the speed is 3 + 0.375.
        s->vx = wind_ / 4 + (r / 400.0f) * wind_ / 4;
        clouds_.push_back(AddSprite(std::move(s)));
    }
    if (static_cast<int>(clouds_.size()) < count)
        LogMessage("Weather: %i of %i clouds made\n", static_cast<int>(clouds_.size()), count);
}

// Draws a new speed on each call, in whole pixels because the divisions are between integers. With
// wind_ 12, rain and a draw of 25 give 37 / 10 + 5 = 8; snow and a draw of 15 give 3 + 1 + 2 = 6.
// The wind's sign is dropped, so particles fall whichever way it blows.
float Weather::FallSpeed() const {
    if (particleKind_ == Particle::Rain)
        return static_cast<float>((std::abs(static_cast<int>(wind_)) + CVDX_RandomBelow(30)) / 10 +
                                  5);
    return static_cast<float>(std::abs(static_cast<int>(wind_ / 4)) + CVDX_RandomBelow(20) / 10 +
                              2);
}

// Keeps the wind's sign: with wind_ -12, rain drifts at -18 and snow at -6.
float Weather::DriftSpeed() const {
    return particleKind_ == Particle::Rain ? wind_ * 1.5f : wind_ / 2;
}

// particleKind_ has to be set before the call, because the drift and fall speeds depend on it.
void Weather::MakeFalling(const std::string& texture, int count) {
    // One surface for all the drops: uploaded once from the texture, shared by every sprite.
    const Texture* t = Textures().FindTexture(NameKey(texture));
    if (!t || t->width <= 0 || t->height <= 0) {
        LogMessage("Weather texture %s missing\n", Printable(texture).c_str());
        // Tells Tick that there is nothing to move.
        particleKind_ = Particle::None;
        return;
    }
    std::shared_ptr<Surface> surface = CVDX_CreateSurface(t->width, t->height);
    if (!surface) return;
    CVDX_UploadImage(*surface, t->pixels.data(), t->width, t->height);
    surface->SetColourKey(ColourKey);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(CVDX_RandomBelow(ScreenWidth));
        const float y = static_cast<float>(70 + CVDX_RandomBelow(ScreenHeight - 70));
        auto s = std::make_unique<Sprite>();
        if (!s->CreateFromSurface(x, y, 1, 1, kFixedFlags, surface)) continue;
        s->vx = DriftSpeed();
        s->vy = FallSpeed();
        particles_.push_back(AddSprite(std::move(s)));
    }
}

// Only one kind is made: rain comes before snow, and stars need clear weather at night with
// neither of the two.
void Weather::MakeParticles() {
    particles_.clear();
    particleKind_ = Particle::None;
    if (flags_ & kWeatherRain) {
        particleKind_ = Particle::Rain;
        MakeFalling("raindrop", kRainDrops);
    } else if (flags_ & kWeatherSnow) {
        particleKind_ = Particle::Snow;
        MakeFalling("snowflake", kSnowFlakes);
    } else if ((flags_ & kWeatherClear) && period_ == 0) {
        particleKind_ = Particle::Stars;
        for (int i = 0; i < kStars; ++i) {
            const std::string name = "star" + std::to_string(1 + CVDX_RandomBelow(3));
            const float x = static_cast<float>(CVDX_RandomBelow(ScreenWidth));
            const float y = static_cast<float>(CVDX_RandomBelow(ScreenHeight) / 2 + 70);
            // Two frames, matching the 0 and 1 that Tick switches between.
            Watched<Sprite> s = MakeSprite(name, x, y, 100, 2, kFixedFlags);
            if (s) particles_.push_back(s);
        }
    }
}

void Weather::MakeSunOrMoon() {
    if (!(flags_ & kWeatherClear)) return;
    if (SunIsUp(hour_)) {
        const ScenePoint p = SunPosition(hour_);
        // Depth 60 puts the sun behind its halo at 59 and in front of the stars at 100.
        sun_ = MakeSprite("sun", p.x, p.y, 60, 1, kFixedFlags);
        // A halo round no sun (a picture missing) would be a glow in an empty sky.
        if (sun_) halo_ = MakeSprite("sunhalo", p.x, p.y, 59, 1, kHaloFlags);
        if (halo_) halo_->opacity = 50;
    } else {
        const ScenePoint p = MoonPosition(hour_);
        moon_ = MakeSprite("moon", p.x, p.y, 60, 1, kFixedFlags);
    }
}

// Builds the effect in advance, and a hit only positions and starts it. effectKind_ stays kHitNone
// unless the effect was kept.
void Weather::MakeEffect() {
    effect_ = {};
    effectKind_ = kHitNone;
    const int kind = WeatherHitEffect(flags_);
    if (kind == kHitNone) return;
    auto e = std::make_unique<SpecialEffect>();
    bool complete = false;
    switch (kind) {
        case kHitLightning:
            // The height is settled here, as ShowHitEffect changes only x for lightning.
            complete = e->Create(kEffectLightning, 0, 100, 4, 0, "lightning");
            e->SetDuration(10);
            if (AnimatedSprite* s = e->MainSprite()) s->SetVisible(false);
            break;
        case kHitSnowBurst:
            complete = e->Create(kEffectBurst, 0, 0, 4, 0, "snowflake");
            e->SetDuration(50);
            e->SetSpread(6);
            e->SetGravity(0);
            break;
        default:
            complete = e->Create(kEffectFlare, 0, 0, 4, 0, "flare");
            e->SetDuration(20);
            break;
    }
    // A partly built effect is still used as long as it has at least one sprite.
    if (!complete) LogMessage("Weather effect %i incomplete\n", kind);
    // An effect with nothing to show is not kept: HasEffect then refuses its kind.
    if (e->spriteCount == 0) return;
    SpecialEffect* added = Effects().Add(std::move(e));
    // The handle is made from the returned pointer because e is empty after the move.
    effect_ = Watched<SpecialEffect>(added, added->Token());
    effectKind_ = kind;
}

// Does not move anything itself: it corrects positions that have run past an edge and sets the
// speeds for rain and snow.
void Weather::Tick() {
    for (const auto& w : clouds_) {
        Sprite* s = w.Get();
        if (!s) continue;
        // Both tests are strict, so a cloud just placed on one edge is not sent straight back to
        // the other.
        if (s->x > kCloudWrap)
            s->x = -kCloudWrap;
        else if (s->x < -kCloudWrap)
            s->x = kCloudWrap;
    }
    if (particleKind_ == Particle::Rain || particleKind_ == Particle::Snow) {
        const float w = static_cast<float>(ScreenWidth);
        const float h = static_cast<float>(ScreenHeight);
        // Against the camera's own movement, so rain and snow do not stream with it.
        const float camera = (Sprites().ViewX - Sprites().PreviousViewX) * 0.5f;
        // Worked out once for all drops. If the view has moved 8 to the right and rain drifts at
        // 18, the drops get 18 - 4 = 14.
        const float drift = DriftSpeed() - camera;
        for (const auto& p : particles_) {
            Sprite* s = p.Get();
            if (!s) continue;
            if (s->x > w)
                s->x -= w;
            else if (s->x < 0)
                s->x += w;
            if (s->y > h) {
                // A drop that leaves the bottom starts again at 70, the top of the range used in
                // MakeFalling, with a newly drawn speed so the pattern does not repeat.
                s->vy = FallSpeed();
                s->y = 70;
            }
            s->vx = drift;
        }
    } else if (particleKind_ == Particle::Stars) {
        for (const auto& p : particles_)
            if (Sprite* s = p.Get(); s && CVDX_RandomBelow(10) == 0)
                s->SetFrame(static_cast<int>(StateTicks & 1));
    }
}

// True only for the kind that was built, and only while the effect still exists. The callers below
// rely on this before they use effect_.
bool Weather::HasEffect(int kind) const {
    return kind != kHitNone && kind == effectKind_ && effect_;
}

// Null for an index other than 0 or 1, for a knight not yet set, and for a sprite that has gone.
Sprite* Weather::KnightSprite(int index, bool lance) const {
    if (index < 0 || index > 1) return nullptr;
    return lance ? knights_[index].lance.Get() : knights_[index].rider.Get();
}

// Replaces both handles together, so passing an empty one forgets the earlier sprite.
void Weather::SetKnight(int index, Watched<Sprite> rider, Watched<Sprite> lance) {
    if (index < 0 || index > 1) return;
    knights_[index] = {rider, lance};
}

void Weather::ShowHitEffect(int kind, int attacker) {
    if (!HasEffect(kind) || attacker < 0 || attacker > 1) return;
    SpecialEffect* e = effect_.Get();
    // With two knights, 0 and 1, the one struck is the other: attacker 0 gives 1.
    const int struck = 1 - attacker;
    switch (kind) {
        case kHitFlare:
            // Starts wherever FollowAttacker last put it, at the attacker's lance, while the other
            // kinds are placed on the struck rider.
            e->Start();
            break;
        case kHitSnowBurst:
            if (Sprite* rider = KnightSprite(struck, false)) {
                e->x = ToAnchor(rider->x);
                e->y = ToAnchor(rider->y);
                e->Start();
            }
            break;
        case kHitLightning:
            if (Sprite* rider = KnightSprite(struck, false)) {
                e->x = ToAnchor(rider->x);
                e->Start();
            }
            break;
        default:
            break;
    }
}

// Keeps the flare 50 pixels below the lance's own position. Other kinds are ignored, and an
// attacker out of range is turned away by KnightSprite's null.
void Weather::FollowAttacker(int kind, int attacker) {
    if (kind != kHitFlare || !HasEffect(kHitFlare)) return;
    Sprite* lance = KnightSprite(attacker, true);
    if (!lance) return;
    effect_->x = ToAnchor(lance->x);
    effect_->y = ToAnchor(lance->y + 50);
}

// Affects the landscape layers only; clouds keep the speed the wind gave them.
void Weather::SetLayerSpeed(float vx) {
    for (const auto& w : layers_)
        if (Sprite* s = w.Get()) s->vx = vx;
}

}  // namespace cv
