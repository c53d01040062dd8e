/*
 * Replays a received match result as a scene in which two knights ride at each other pass by pass.
 * Enter requires the record, seeds the random numbers from it and builds figures and effects. Each
 * scene step is one Update: phase_ picks the method to run, then the queued tasks, the knights and
 * the weather move on. Queued tasks raise phaseCounter_, and PassStart waits for it to reach 2.
 * Riding calls Impact once per pass, which reads the blows from the record and may lead to
 * ShowOutcome. TakesStep decides how many steps a tick gets, so pause and pace leave the scene
 * itself unchanged.
 */
#include "game/screens/playback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cvdf/records.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_lifetoken.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_number.h"
#include "cvutil/cvu_text.h"
#include "game/match/decision.h"
#include "game/match/match_context.h"
#include "game/scene/effects.h"
#include "game/scene/lane.h"
#include "game/scene/player.h"
#include "game/scene/taskman.h"
#include "game/scene/weather.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "playback";

// The lane in world units: the knights meet at 0 and turn at the lane's ends.
constexpr float kLaneEnd = 2400;
// Beyond the lane's end at 2400, so that each knight has a short way to ride in during the
// opening.
constexpr float kKnightStart = 2700;
constexpr float kTentX = 3000;
constexpr float kTentY = 200;
constexpr float kBarrierY = 264;
constexpr int kCreatureDepth = 5;
constexpr int kTentDepth = 6;
// The impact is shown once the first knight's horse is this near the meeting point.
constexpr float kMeetingReach = 200;
constexpr float kOpeningViewSpeed = 230;
// Speeds are given for this speed, which holds the view 40 ticks at the meeting point.
constexpr float kReferenceSpeed = 14;
constexpr int kMeetingHoldTicks = 40;
constexpr int kSampleVolume = 160;
constexpr int kRideVolume = 128;
constexpr int kSparkStart = 70;
// An impact above this can impale; for a knight who is thrown instead, it caps the height of the
// throw.
constexpr int kImpaleImpact = 150;
constexpr int kImpaleStamina = 5;
constexpr int kOutcomeHoldTicks = 75;
// Room either side of the outcome line when it rests at the centre.
constexpr int kOutcomeMargin = 20;
constexpr int kOutcomeTextSpeed = 8;

// The viewer's paces: steps of the scene per tick, in halves (1/2x, 1x, 2x).
constexpr int kPaceHalves[] = {1, 2, 4};
constexpr const char* kPaceTexts[] = {"1/2x", "1x", "2x"};
// An index into the two tables above, not a pace: entry 1 is two halves, shown as "1x". The tables
// must keep the same length and order.
constexpr int kNormalPace = 1;
// Stepping to the next pass runs at most this many steps a tick (a pass takes some
// hundreds), so that a tick stays short.
constexpr int kStepBurst = 2000;

enum Phase { kPhaseOpening = 0, kPhaseBetweenPasses = 1, kPhaseRiding = 2, kPhaseOutcome = 3 };

// Result icon kinds of the knight panel.
enum IconKind { kIconShield = 0, kIconMiss = 1, kIconBody = 2 };

// The glint's path along the lance, per lance frame (x for a knight facing right).
constexpr std::array<std::array<int, 2>, 6> kGlintPath = {
    {{230, -35}, {210, 5}, {60, -102}, {200, -53}, {80, 30}, {30, 80}}};

// Null means that this effect has no glint, and BuildEffects then makes none.
const char* GlintTexture(int hitEffect) {
    switch (hitEffect) {
        case kHitFlare:
            return "alphastar_r";
        case kHitSnowBurst:
            return "alphastar_b";
        case kHitLightning:
            return "alphastar";
        default:
            return nullptr;
    }
}

// A range test, so the hit effects must stay consecutive, from kHitFlare to kHitLightning.
bool IsHitEffect(int kind) {
    return kind >= kHitFlare && kind <= kHitLightning;
}

// FNV-1a over the record.
uint64_t DecorationSeed(const ResultRecord& r) {
    // The product wraps at 64 bits, as unsigned arithmetic does, so equal records give equal
    // seeds.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : r.Bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Effects and texts keep 16-bit positions. Clamping first keeps a far position on its own side:
// 40000 becomes 32767, where a bare cast would give a negative number.
int16_t Coordinate(double v) {
    return static_cast<int16_t>(ClampedInt(v, -32768, 32767));
}

// The trace lines of headless runs and --verbose.
bool Tracing() {
    return StateTraceEnabled();
}

Sample* FindSample(const char* name) {
    return Audio().FindSample(name);
}

// A sample missing from the loaded set is skipped.
void PlaySample(const char* name, int volume = kSampleVolume, bool loop = false) {
    if (Sample* s = FindSample(name)) s->Play(volume, -1, loop);
    // Traced even when the sample is missing, so the trace is the same with and without sound.
    if (Tracing()) Trace("playback: sample %s\n", name);
}

void StopSample(const char* name) {
    if (Sample* s = FindSample(name)) s->Stop();
}

// The x of the lane's end that a horse at x is heading for.
float EndAhead(float x) {
    return x > 0 ? -kLaneEnd : kLaneEnd;
}

// The sign of the riding direction: an offset multiplied by it points ahead of the knight,
// whichever way he faces.
float Side(const KnightFigure& k) {
    return k.FacingLeft ? -1.0f : 1.0f;
}

// Sprites, effects, texts and tasks belong to their managers. The screen holds watched references
// to them and tests each for null before use, since the object may have gone in the meantime. The
// weather is the screen's own.
class PlaybackScreen : public Screen {
public:
    bool Enter() override;
    void HandleInput() override;
    void Update() override;
    void Leave() override;
    bool TakesStep(int stepsRun) override;
    void HoldFrame() override { LayBackground(); }
    void LayBackground();

private:
    // The viewer's controls: they change when the scene moves on, never what it shows.
    void SetPace(int pace);
    void ShowControls();
    void TraceStep(const char* what);
    // Enter.
    void LoadKnights();
    void BuildTents();
    bool BuildKnights();
    void BuildBarrier();
    void BuildEffects(uint32_t weatherFlags);

    // The phases.
    void Opening();
    void PassStart();
    void Riding();
    void OutcomeShown();

    void StartCreatures();
    void FollowLances();
    void FollowBlood();
    void FollowAttackers();
    void Accelerate(int i);

    void Impact();
    void StrikeVictim(int victim);
    void Unhorse(int victim, int aim, bool blocked);
    void DropWeapons(KnightFigure& k, int ownAim);
    void Sparks(int victim, int aim);
    void Bleed(int victim);
    void EndPass();
    void ShowOutcome(int winner, int decidingPass);
    void RideOn(int i, float speed, int placement);
    void QueuePoseRaises();

    std::array<bool, 2> Out() const;

    int phase_ = kPhaseOpening;
    // Set to 0 when a pass has to wait; two queued tasks raise it to 2, which lets PassStart go
    // on.
    ScriptCounter phaseCounter_;
    int pass_ = 0;
    bool impactDone_ = false;
    bool animated_ = true;  // false: a figure could not be built, the outcome is shown at once
    // Index of the local knight, 0 or 1; knight 0 starts at the left end, knight 1 at the right.
    int local_ = 0;
    // The rides of the current pass, kept so that Accelerate can raise their speed under way.
    std::array<TaskRef, 2> rideTask_;
    TaskRef viewTask_;
    std::array<bool, 2> fastGallop_{};
    float viewSpeed_ = 0;
    float rideAccel_ = 0;
    std::array<Watched<AnimatedSprite>, 2> blood_;
    std::array<Watched<SpecialEffect>, 3> sparks_;
    std::array<Watched<SpecialEffect>, 2> glint_;
    Watched<SpecialEffect> bird_, bee_, butterfly_;
    Watched<TextItem> passText_, outcomeText_;
    Watched<Sprite> barrier_;
    GuiElement* skip_ = nullptr;
    GuiElement* replay_ = nullptr;
    std::unique_ptr<Weather> weather_;
    LifeToken token_;  // watched by the pose tasks

    bool paused_ = false;
    int pace_ = kNormalPace;
    int halves_ = 0;      // of steps owed at the current pace
    int stepToPass_ = 0;  // while stepping: the pass whose start ends the step
    uint32_t ticks_ = 0;  // ticks since the screen was entered (its clock, not the scene's)
    uint32_t steps_ = 0;  // scene steps since then
    Watched<TextItem> paceText_;
};

// --- Enter ---

void PlaybackScreen::LoadKnights() {
    // Entered again by Replay, the pictures and samples are there already; loading
    // skips what a set holds.
    if (!Textures().FindSet("character")) CreateCharacterSet();
    LoadResultKnightTextures(0);
    LoadResultKnightTextures(1);
    if (Audio().HasSound() && !FindSample("gallop1")) Audio().LoadSampleSet("combat");
}

void PlaybackScreen::BuildTents() {
    for (float x : {-kTentX, kTentX}) {
        auto tent = std::make_unique<Sprite>();
        if (tent->Create(x, kTentY, kTentDepth, 1, kSpriteParallax | kSpriteKeyed, "tent"))
            Sprites().Add(std::move(tent));
        else
            LogMessage("%s: no texture tent\n", kScreen);
    }
}

void PlaybackScreen::BuildBarrier() {
    // BuildKnights and BuildEffects both call this; the second call acts just when the first could
    // not make the barrier.
    if (barrier_) return;
    auto barrier = std::make_unique<Sprite>();
    if (barrier->Create(0, kBarrierY, kLaneDepth, 1, kSpriteTiled | kSpriteParallax | kSpriteKeyed,
                        "tilt"))
        barrier_ = Watch(Sprites().Add(std::move(barrier)));
}

// Reads the record without a check, relying on Enter to have refused a missing one.
bool PlaybackScreen::BuildKnights() {
    const ResultRecord& r = *Match().Result;
    // Knight 0 is added before the barrier, knight 1 after it: sprites of one depth added
    // earlier are drawn above, so the knight facing right rides in front of the barrier.
    bool built = Knight(0).Build(r.Knights[0], -kKnightStart, kLaneRideY, kLaneDepth, 0);
    BuildBarrier();
    // Build stands to the left of &&, so the second knight is built even when the first has
    // failed.
    built = Knight(1).Build(r.Knights[1], kKnightStart, kLaneRideY, kLaneDepth, 1) && built;
    for (int i = 0; i < 2; ++i) {
        KnightFigure& k = Knight(i);
        // Both ride at whole speeds of at least 1: a speed of 0 would never arrive.
        if (r.Knights[i].Speed < 1) {
            LogMessage("%s: knight %i has speed %i, taken as 1\n", kScreen, i,
                       static_cast<int>(r.Knights[i].Speed));
            k.Speed = 1;
        }
        k.MirrorPanel();
    }
    return built;
}

// Runs after BuildKnights, because the weather is given the riders and lances to watch and the
// glints depend on the knights' entries.
void PlaybackScreen::BuildEffects(uint32_t weatherFlags) {
    weather_ = std::make_unique<Weather>();
    weather_->Create(weatherFlags);
    // The barrier's picture is the weather's copy for this light; without an installed
    // one it exists only now.
    if (!barrier_) {
        BuildBarrier();
        if (!barrier_) LogMessage("%s: no texture tilt\n", kScreen);
    }
    for (int i = 0; i < 2; ++i) {
        const KnightFigure& k = Knight(i);
        weather_->SetKnight(i, Watch<Sprite>(k.Rider()), Watch<Sprite>(k.Lance()));
    }

    // Three bursts of growing spread and duration. Sparks starts the first one, and StrikeVictim
    // adds the others for stronger blows.
    constexpr int kSpreads[3] = {2, 5, 8};
    constexpr int kDurations[3] = {20, 40, 50};
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_unique<SpecialEffect>();
        if (!e->Create(kEffectBurst, 0, 0, kLaneDepth, 0, "spark"))
            LogMessage("%s: sparks incomplete\n", kScreen);
        e->SetSpread(kSpreads[i]);
        e->SetDuration(kDurations[i]);
        e->SetGravity(0);
        sparks_[i] = Watch(Effects().Add(std::move(e)));
    }

    for (int i = 0; i < 2; ++i) {
        const int effect = Knight(i).Entry.HitEffect;
        const char* texture = GlintTexture(effect);
        // No glint either when the weather does not have the effect itself.
        if (!texture || !weather_->HasEffect(effect)) continue;
        auto e = std::make_unique<SpecialEffect>();
        e->Create(kEffectGlint, 0, 0, kLaneDepth, 0, texture);
        e->SetPathStep(0.05f);
        e->SetPathPosition(0);
        SpecialEffect* added = Effects().Add(std::move(e));
        added->Start();
        glint_[i] = Watch(added);
    }

    // Made hidden and inactive at first; StartCreatures sets them off by chance later.
    auto creature = [](int kind, const char* texture, int x, int y) {
        auto e = std::make_unique<SpecialEffect>();
        e->Create(kind, x, y, kCreatureDepth, 0, texture);
        if (AnimatedSprite* s = e->MainSprite()) {
            s->SetVisible(false);
            s->SetActive(false);
        }
        return Watch(Effects().Add(std::move(e)));
    };
    bird_ = creature(kEffectBird, "bird", -500, 100);
    // The bird may appear in any weather; the bee and the butterfly are left out when either of
    // these two flags is set.
    if (!(weatherFlags & (kWeatherClear | kWeatherDull))) {
        bee_ = creature(kEffectBee, "bee", -500, 240);
        butterfly_ = creature(kEffectButterfly, "butterfly", -500, 240);
    }
}

// Returning false refuses the screen. The other methods use the record without asking again, so
// this test has to come first.
bool PlaybackScreen::Enter() {
    MatchContext& m = Match();
    if (m.GameDataType != kGameResult || !m.Result) {
        LogMessage("%s: no received result to play\n", kScreen);
        return false;
    }
    const ResultRecord& r = *m.Result;
    local_ = m.LocalIndex == 1 ? 1 : 0;
    // The decoration's chances follow from the match, so that a replay shows the same.
    CVDX_SeedRandom(DecorationSeed(r));

    LoadKnights();
    BuildTents();
    passText_ = Watch(AddScreenText(350, 100, kTextCentred, "Pass 1", FontId::Big));
    animated_ = BuildKnights();
    BuildEffects(r.WeatherFlags);

    SpriteManager& sprites = Sprites();
    // ViewX is the left edge of the view, so minus half the screen's width puts the meeting point
    // in the middle. The previous value is set as well, so that the two do not differ at the
    // start.
    sprites.ViewX = sprites.PreviousViewX = -static_cast<float>(ScreenWidth / 2);
    sprites.ViewY = 0;
    // Stays -1 until ShowOutcome finds a winner, and therefore also after a draw.
    m.WinnerIndex = -1;
    pass_ = 0;
    phase_ = kPhaseOpening;
    impactDone_ = false;
    phaseCounter_.value = 0;
    fastGallop_ = {};

    // The challenged screen loaded the track; after an outcome it is freed, and a replay
    // then plays in silence.
    Audio().PlayTrack();

    // Empty and waiting; ShowOutcome fills it and makes it visible.
    auto text = TextItem::CreateEmpty(0, 200, kTextCentred, 128, &GetFont(FontId::Big));
    if (text) outcomeText_ = Watch(Texts().Add(std::move(text)));

    skip_ = FindScreenButton(kScreen, "buttonSkip");
    replay_ = FindScreenButton(kScreen, "buttonReplay");
    // Both stay inactive until ShowOutcome activates them.
    if (skip_) skip_->Deactivate();
    if (replay_) replay_->Deactivate();
    paceText_ = Watch(AddScreenText(463, 277, kTextCentred, "1/2x", FontId::Small));
    // Comes after paceText_ is set, because SetPace writes the label: "1/2x" is replaced by "1x".
    SetPace(kNormalPace);
    ShowControls();

    if (Tracing())
        Trace("playback: weather 0x%X local %i\n", static_cast<unsigned>(r.WeatherFlags), local_);
    // Last in Enter, since ShowOutcome needs the outcome text, the buttons and the view speed's
    // neighbours in place; DecideMatch supplies the winner that no pass will show.
    if (!animated_) {
        LogMessage("%s: a knight cannot be shown; the outcome is given at once\n", kScreen);
        const MatchDecision d = DecideMatch(r);
        ShowOutcome(d.winner, d.pass);
    }
    return true;
}

void PlaybackScreen::Leave() {
    for (auto& b : blood_) {
        // Out of the sprite manager, then freed with the handed-back pointer.
        if (Sprite* s = b.Get()) Sprites().Remove(s);
        b = {};
    }
    Knight(0).Release();
    Knight(1).Release();
    weather_.reset();
}

// --- the viewer's controls ---

void PlaybackScreen::SetPace(int pace) {
    // Clamping lets the callers pass one below or above the current pace without a check. Dropping
    // the owed half keeps a remainder of the slow pace out of the new one.
    pace_ = std::clamp(pace, 0, static_cast<int>(std::size(kPaceHalves)) - 1);
    halves_ = 0;
    if (TextItem* t = paceText_.Get()) t->SetText(kPaceTexts[pace_]);
}

// Call this after each change of phase, pause or pace. Pausing and stepping end with the outcome,
// and the pace buttons go inactive at the ends of the table.
void PlaybackScreen::ShowControls() {
    const bool running = phase_ != kPhaseOutcome;
    SetElementActive(kScreen, "buttonPause", running);
    SetElementActive(kScreen, "buttonStep", running);
    SetButtonLabel(kScreen, "buttonPause", paused_ ? "Resume" : "Pause");
    SetElementActive(kScreen, "buttonSlower", pace_ > 0);
    SetElementActive(kScreen, "buttonFaster", pace_ + 1 < static_cast<int>(std::size(kPaceHalves)));
}

void PlaybackScreen::TraceStep(const char* what) {
    if (Tracing())
        Trace("playback: step %u tick %u %s\n", static_cast<unsigned>(steps_),
              static_cast<unsigned>(ticks_), what);
}

void PlaybackScreen::HandleInput() {
    // When this returns false the tick's input is not for the controls below.
    if (!StandardScreenInput()) return;
    auto clicked = [](const char* name) {
        GuiElement* e = TheGui().Find(name);
        return e && e->IsClicked();
    };
    if (clicked("buttonRestart")) {
        TraceStep("restart");
        SetGameState(kStatePlayback);
        return;
    }
    if (clicked("buttonPause") && phase_ != kPhaseOutcome) {
        paused_ = !paused_;
        TraceStep(paused_ ? "paused" : "resumed");
    }
    // A click during a step is ignored, so targets do not pile up. The target is the pass after
    // the current one: during the opening, with pass_ at 0, that is pass 1.
    if (clicked("buttonStep") && phase_ != kPhaseOutcome && stepToPass_ == 0) {
        stepToPass_ = pass_ + 1;
        TraceStep("stepping");
    }
    if (clicked("buttonSlower")) SetPace(pace_ - 1);
    if (clicked("buttonFaster")) SetPace(pace_ + 1);
    ShowControls();
}

// Asked repeatedly within a tick, with the number of steps already run; 0 marks a new tick. This
// is where the clock and the owed halves are counted up, once a tick.
bool PlaybackScreen::TakesStep(int stepsRun) {
    if (stepsRun == 0) ++ticks_;
    bool take = false;
    // Looked at before the pause, so stepping works while paused and the pause holds again on
    // arrival. The outcome counts as arrival too, because no further pass would start after it.
    if (stepToPass_ != 0) {
        // On to the next pass's start, at once; the pause and the pace hold after it.
        const bool arrived = pass_ >= stepToPass_ || phase_ == kPhaseOutcome;
        if (arrived) {
            stepToPass_ = 0;
            TraceStep("stepped");
            ShowControls();
        } else {
            // At the limit the tick ends but stepToPass_ stays set, so the next tick carries on.
            take = stepsRun < kStepBurst;
        }
    } else if (!paused_) {
        // The pace in halves of a step: owed halves are paid a whole step at a time.
        if (stepsRun == 0) halves_ += kPaceHalves[pace_];
        // At 1/2x one half is owed after the first tick and no step is taken; the second tick
        // makes it two and one step runs. At 2x four halves pay for two steps, and the third call
        // returns false.
        take = halves_ >= 2;
        if (take) halves_ -= 2;
    }
    if (take) ++steps_;
    return take;
}

// --- every tick ---

void PlaybackScreen::LayBackground() {
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
}

// The order matters. The phase method may start a pass, strike the blow or queue tasks; the tasks
// then move the horses, and the knights are updated from the new positions. PassState is filled
// after the switch, so the knights see a pass or an impact in the step in which it begins.
void PlaybackScreen::Update() {
    LayBackground();
    switch (phase_) {
        case kPhaseOpening:
            Opening();
            break;
        case kPhaseBetweenPasses:
            PassStart();
            break;
        case kPhaseRiding:
            Riding();
            break;
        default:
            OutcomeShown();
            break;
    }
    StartCreatures();
    FollowLances();
    Tasks.Run();
    const PassState state{pass_, impactDone_};
    Knight(0).Update(state, &Knight(1));
    Knight(1).Update(state, &Knight(0));
    if (weather_) weather_->Tick();
}

void PlaybackScreen::StartCreatures() {
    struct Creature {
        const Watched<SpecialEffect>* effect;
        int speed;
    };
    const float w = static_cast<float>(ScreenWidth);
    for (const Creature& c : {Creature{&bird_, 10}, Creature{&bee_, 5}, Creature{&butterfly_, 5}}) {
        SpecialEffect* e = c.effect->Get();
        // An idle creature starts with a chance of 1 in 256 per step. The number is drawn last, so
        // missing and flying creatures use up none of the seeded sequence.
        if (!e || e->Running() || CVDX_RandomBelow(256) != 0) continue;
        const bool fromLeft = CVDX_RandomBelow(2) == 0;
        // From just beyond the side of the scene that the effect keeps: one started
        // farther out would be taken as gone before it had flown in.
        const float view = Sprites().ViewX;
        // Half a screen beyond either edge: with a width of 640 and the view at -320, the creature
        // starts at -640 or 640 and flies toward the scene.
        e->x = Coordinate(fromLeft ? view - w / 2 : view + w + w / 2);
        e->dx = static_cast<int16_t>(fromLeft ? c.speed : -c.speed);
        e->Start();
    }
}

void PlaybackScreen::FollowLances() {
    for (int i = 0; i < 2; ++i) {
        SpecialEffect* e = glint_[i].Get();
        const KnightFigure& k = Knight(i);
        const AnimatedSprite* lance = k.Lance();
        if (!e || !lance) continue;
        const float d = Side(k);
        e->x = Coordinate(lance->x - 40 * d);
        e->y = Coordinate(lance->y + static_cast<float>(lance->width / 2) - 54);
        // Clamped because the path table has six entries and the lance may show a later frame.
        const int frame = std::clamp(lance->GetFrame(), 0, static_cast<int>(kGlintPath.size()) - 1);
        // For a glint, dx and dy carry the path rather than a speed. Just x is mirrored for a
        // knight facing left.
        e->dx = Coordinate(d * static_cast<float>(kGlintPath[frame][0]));
        e->dy = static_cast<int16_t>(kGlintPath[frame][1]);
    }
}

// Keeps the blood on the moving rider and hides it once its animation has ended. Without a rider
// it stays where it was.
void PlaybackScreen::FollowBlood() {
    for (int i = 0; i < 2; ++i) {
        AnimatedSprite* b = blood_[i].Get();
        const Sprite* rider = Knight(i).Rider();
        if (!b) continue;
        if (rider) {
            b->x = rider->x;
            b->y = rider->y;
        }
        if (!b->Active()) b->SetVisible(false);
    }
}

void PlaybackScreen::FollowAttackers() {
    if (!weather_) return;
    for (int i = 0; i < 2; ++i) weather_->FollowAttacker(Knight(i).Entry.HitEffect, i);
}

// --- the opening ---

void PlaybackScreen::Opening() {
    // Set at once, so the opening is queued a single time; from the next step on PassStart waits
    // for the counter that the last tasks raise.
    phase_ = kPhaseBetweenPasses;
    const int opponent = 1 - local_;
    // Minus one is the left end, where knight 0 starts.
    const float s = local_ == 1 ? 1.0f : -1.0f;  // the local knight's end
    const float t = -s;
    const float half = static_cast<float>(ScreenWidth / 2);
    SpriteManager& sprites = Sprites();
    // The view begins over the opponent's end. After he has ridden in it sweeps to the local
    // knight's end, and then he rides in.
    sprites.ViewX = sprites.PreviousViewX = t * kLaneEnd - half;

    KnightFigure& them = Knight(opponent);
    KnightFigure& us = Knight(local_);
    AnimatedSprite* theirs = them.Horse();
    AnimatedSprite* ours = us.Horse();
    TaskWait(10, -2);
    TaskPlayAnimation(theirs, 1, 2, kAnimLoop, -1);
    if (theirs) TaskMoveSprite(theirs, t * kLaneEnd, theirs->y, them.Speed / 2, -1);
    TaskPlayAnimation(theirs, 2, 2, kAnimOnce, -1);
    TaskWait(10, -1);
    TaskMoveView(s * kLaneEnd - half, 0, kOpeningViewSpeed, -1);
    TaskPlayAnimation(ours, 1, 2, kAnimLoop, -1);
    if (ours) TaskMoveSprite(ours, s * kLaneEnd, ours->y, us.Speed / 2, -1);
    TaskPlayAnimation(ours, 2, 2, kAnimOnce, -1);
    TaskWait(10, -1);

    // Reset before the two raises are queued; PassStart needs both of them.
    phaseCounter_.value = 0;
    TaskAddToCounter(phaseCounter_, 1, -1);
    TaskWait(10, -1);
    TaskAddToCounter(phaseCounter_, 1, -1);

    // They meet at the meeting point only when both ride at the same speed.
    them.Speed = us.Speed;
    // Read after the speeds were made equal, so it holds for both knights. The opening rides
    // queued above keep the speeds they were given.
    const float v = Knight(0).Speed;
    // In proportion to the ride: a speed of 14 gives a view speed of 13.5, and 28 gives 27.
    viewSpeed_ = v / kReferenceSpeed * 13.5f;
    // The gain per step that takes a horse from half to full speed. By v² = u² + 2as, the divisor
    // 2700 means a way of about 1350 units, well before the meeting point. At speed 14 it is 147 /
    // 2700, about 0.054.
    rideAccel_ = (v * v - (v * 0.5f) * (v * 0.5f)) / kKnightStart;
}

// --- a pass ---

void PlaybackScreen::QueuePoseRaises() {
    // Builds a new task for each raise, since every one is handed over to the task list. One raise
    // moves both knights' pose on by a step.
    auto raise = [this] {
        auto t = std::make_unique<Task>();
        t->Action = [](Task&) {
            ++Knight(0).PoseStep;
            ++Knight(1).PoseStep;
        };
        // Watched: a raise outliving the screen does nothing.
        t->TargetOwner = token_.Watch();
        t->TargetWatched = true;
        return t;
    };
    TaskWait(40, -2);
    for (int n = 0; n < 3; ++n) {
        if (n > 0) TaskWait(40, -1);
        Tasks.Add(raise(), -1);
    }
}

void PlaybackScreen::PassStart() {
    // Called on every step between passes; nothing happens until the second raise has run.
    if (phaseCounter_.value != 2) return;
    for (int i = 0; i < 2; ++i) {
        KnightFigure& k = Knight(i);
        k.MirrorPanel();
        k.SlidePanelIn();
    }
    for (int i = 0; i < 2; ++i) {
        KnightFigure& k = Knight(i);
        // Cleared first, so that a knight without a horse does not keep the ride of the pass
        // before.
        rideTask_[i] = {};
        if (AnimatedSprite* h = k.Horse()) {
            // Starts at half speed; Accelerate raises the speed of this task from there.
            rideTask_[i] = RefOf(TaskMoveSprite(h, EndAhead(h->x), h->y, k.Speed / 2, 0));
            h->SetAnimation(1, 2, kAnimLoop);
        }
    }
    fastGallop_ = {};
    QueuePoseRaises();

    const float half = static_cast<float>(ScreenWidth / 2);
    const float v = Knight(0).Speed;
    TaskMoveView(-half, 0, viewSpeed_, -2);
    // A faster ride holds the view for less time: speed 14 gives 40 ticks, 28 gives 20, and 1
    // gives 560. BuildKnights keeps speeds at 1 or more, so the division is by no zero.
    TaskWait(ClampedInt(kReferenceSpeed / v * kMeetingHoldTicks, 0, 1 << 20), -1);
    // A view still left of 0 came from the left end and goes on to the right one, and the other
    // way round.
    const float onward = Sprites().ViewX < 0 ? kLaneEnd - half : -kLaneEnd - half;
    viewTask_ = RefOf(TaskMoveView(onward, 0, 0.75f * viewSpeed_, -1));

    if (CVDX_RandomBelow(10) == 0) PlaySample("winny", kRideVolume);
    PlaySample("gallop1", kRideVolume, true);

    // Cleared for each pass, otherwise Riding would never call Impact again.
    impactDone_ = false;
    Knight(0).ImpactTimer = Knight(1).ImpactTimer = 0;
    phase_ = kPhaseRiding;
    // Raised before the texts are made; TakesStep also compares it with its target to end a step.
    ++pass_;
    char text[32];
    std::snprintf(text, sizeof text, "Pass %i", pass_);
    if (TextItem* t = passText_.Get()) t->SetText(text);
    if (Tracing()) Trace("playback: pass %i\n", pass_);
    std::snprintf(text, sizeof text, "pass %i starts", pass_);
    TraceStep(text);
}

void PlaybackScreen::Accelerate(int i) {
    KnightFigure& k = Knight(i);
    AnimatedSprite* horse = k.Horse();
    Task* ride = rideTask_[i].Get();
    if (ride && ride->Speed < k.Speed) {
        ride->Speed = std::min(ride->Speed + rideAccel_, k.Speed);
        // The fast animation begins above 70 percent of full speed, which is 9.8 for a speed of
        // 14. The flag keeps it from being restarted on each step.
        if (!fastGallop_[i] && ride->Speed > 0.7f * k.Speed && horse) {
            horse->SetAnimation(0, 4, kAnimLoop);
            fastGallop_[i] = true;
        }
    }
    // Once galloping, the animation quickens every 25 ticks, from a delay of 4 to 3 and then to 2,
    // where it stays.
    if (fastGallop_[i] && horse && StateTicks % 25 == 0 && horse->GetAnimDelay() > 2)
        horse->SetAnimDelay(horse->GetAnimDelay() - 1);
}

// A horse standing at a lane end counts as arrived. This relies on Update running the tasks after
// PassStart, so that both horses have left their ends before the first call. The first horse to
// arrive ends the pass for both.
void PlaybackScreen::Riding() {
    FollowBlood();
    for (int i = 0; i < 2; ++i) Accelerate(i);
    FollowAttackers();
    const AnimatedSprite* h0 = Knight(0).Horse();
    const AnimatedSprite* h1 = Knight(1).Horse();
    for (const AnimatedSprite* h : {h0, h1})
        if (h && std::fabs(h->x) >= kLaneEnd) {
            EndPass();
            // Leaves at once, because EndPass has already turned the knights and changed the
            // phase.
            return;
        }
    // Tests a range of 200 either side of the meeting point, not an exact position, since a horse
    // moves by its whole speed per step.
    if (!impactDone_ && h0 && std::fabs(h0->x) < kMeetingReach) Impact();
}

void PlaybackScreen::OutcomeShown() {
    FollowBlood();
    FollowAttackers();
}

// --- the impact ---

std::array<bool, 2> PlaybackScreen::Out() const {
    // A knight is out when he hangs on the lance or has been thrown.
    return {Knight(0).Impaled || Knight(0).Down, Knight(1).Impaled || Knight(1).Down};
}

void PlaybackScreen::Impact() {
    impactDone_ = true;
    if (Tracing())
        Trace("playback: pass %i impact at tick %u\n", pass_, static_cast<unsigned>(StateTicks));
    // Both blows land before the pass is judged, so both knights can be out in the same pass.
    for (int v = 0; v < 2; ++v) StrikeVictim(v);
    const std::array<bool, 2> out = Out();
    const int p = std::clamp(pass_, 1, kPassCount);
    const int winner =
        DecidePass(p, out[0], out[1], Knight(0).StaminaAfter[p - 1], Knight(1).StaminaAfter[p - 1]);
    // With no winner yet the phase stays as it is and the knights ride on to the lane's ends.
    if (winner != kWinnerNone) ShowOutcome(winner, p);
}

// In the record the victim's entry for the pass holds the impact he takes, while the spark value
// is read from the attacker's entry. Pass numbers start at 1 and the aim and shield arrays at 0,
// hence p - 1.
void PlaybackScreen::StrikeVictim(int victim) {
    const int attacker = 1 - victim;
    KnightFigure& v = Knight(victim);
    KnightFigure& a = Knight(attacker);
    const int p = std::clamp(pass_, 1, kPassCount);
    const ResultRecord& r = *Match().Result;
    const int w = r.Pass(p, victim).Impact;
    const int aim = a.Entry.LanceAim[p - 1];
    const bool blocked = LanceStrikesShield(aim, v.Entry.ShieldCell[p - 1]);

    // A miss ends here, without sparks, blood or a hit effect.
    if (w == 0) {
        a.ShowResultIcon(p - 1, kIconMiss);
        if (Tracing()) Trace("playback: pass %i knight %i missed\n", p, attacker);
        return;
    }
    // A knight who keeps his seat bounces by the square root of the impact, so an impact of 25
    // gives 5.
    if (IsUnhorsingImpact(w)) {
        Unhorse(victim, aim, blocked);
    } else {
        // A negative impact (never sent) is a blow without a bounce.
        v.Bounce = v.RiseSpeed = w > 0 ? std::sqrt(static_cast<float>(w)) : 0.0f;
        if (blocked) {
            PlaySample("shieldhit");
            // A disarmed knight keeps the frame he was given when he lost his weapons; the pose of
            // a struck rider would replace it.
            if (!v.Disarmed) {
                if (Sprite* s = v.Rider()) s->SetFrame(5);
                if (Sprite* s = a.Lance()) s->SetFrame(3);
            }
            a.ShowResultIcon(p - 1, kIconShield);
        } else {
            PlaySample("malefall");
            a.ShowResultIcon(p - 1, kIconBody);
            if (!v.Disarmed) {
                const int frame = IsLowCell(aim) ? 4 : 3;
                if (Sprite* s = v.Rider()) s->SetFrame(frame);
                if (Sprite* s = v.LeftArm()) s->SetFrame(frame);
            }
        }
        if (Tracing())
            Trace("playback: pass %i knight %i struck %s impact %i\n", p, victim,
                  blocked ? "shield" : "body", w);
    }

    // A spark value below 70 shows nothing more. From 70 on one burst starts, above 110 the second
    // joins it and above 150 the third.
    const int force = r.Pass(p, attacker).Spark - kSparkStart;
    if (force < 0) return;
    // Must come before the stronger bursts start, because it places all three of them.
    Sparks(victim, aim);
    if (force > 40)
        if (SpecialEffect* e = sparks_[1].Get()) e->Start();
    if (force > 80)
        if (SpecialEffect* e = sparks_[2].Get()) e->Start();
    if (Tracing()) Trace("playback: pass %i sparks %i\n", p, 1 + (force > 40) + (force > 80));
    // Blood is shown just for a blow that the shield did not stop.
    if (!blocked) Bleed(victim);
    const int effect = a.Entry.HitEffect;
    // The attacker's effect shows when the victim has no ward against that same kind and the
    // weather has it.
    if (IsHitEffect(effect) && effect != v.Entry.HitEffectWard && weather_ &&
        weather_->HasEffect(effect)) {
        weather_->ShowHitEffect(effect, attacker);
        if (Tracing()) Trace("playback: pass %i hit effect %i on knight %i\n", p, effect, victim);
    }
}

// The arms vanish, and shield and lance play their fall. ownAim is the aim of the knight who drops
// them, because his own lance's position picks its animation.
void PlaybackScreen::DropWeapons(KnightFigure& k, int ownAim) {
    for (int i = 0; i < 2; ++i)
        if (Sprite* arm = k.Arm(i)) arm->SetVisible(false);
    if (AnimatedSprite* s = k.Shield()) {
        s->flags |= kSpriteAnimated;
        s->SetAnimation(0, 2, kAnimOnce);
    }
    if (AnimatedSprite* s = k.Lance()) {
        s->flags |= kSpriteAnimated;
        if (IsLowCell(ownAim))
            s->SetAnimation(0, 7, kAnimOnce);
        else
            s->SetAnimation(1, 5, kAnimOnce);
    }
}

void PlaybackScreen::Unhorse(int victim, int aim, bool blocked) {
    const int attacker = 1 - victim;
    KnightFigure& v = Knight(victim);
    KnightFigure& a = Knight(attacker);
    const int p = std::clamp(pass_, 1, kPassCount);
    const ResultRecord& r = *Match().Result;
    const int w = r.Pass(p, victim).Impact;
    const PassEntry& theirs = r.Pass(p, attacker);
    const float d = Side(v);

    if (AnimatedSprite* rider = v.Rider()) rider->flags |= kSpriteAnimated;
    a.ShowResultIcon(p - 1, blocked ? kIconShield : kIconBody);
    // To impale, the blow must exceed 150, and the attacker must keep his seat in the same pass
    // and have a stamina of at least 5 left. Otherwise the victim is thrown.
    if (w > kImpaleImpact && !IsUnhorsingImpact(theirs.Impact) &&
        theirs.StaminaAfter >= kImpaleStamina) {
        v.Impaled = true;
        if (AnimatedSprite* rider = v.Rider()) {
            // Drawn above the other sprites of its depth: on the lance, not behind it.
            std::unique_ptr<Sprite> own = Sprites().Remove(rider);
            // Taking the sprite out hands over the same object that is then added again, so rider
            // still points to it below.
            if (own) {
                own->flags |= kSpriteLast;
                Sprites().Add(std::move(own));
            }
            if (IsLowCell(aim)) {
                rider->SetAnimation(5, 4, kAnimOnce);
                rider->SetAnimation(6, 4, kAnimLoop | kAnimQueue);
            } else {
                rider->SetAnimation(3, 4, kAnimOnce);
                rider->SetAnimation(4, 4, kAnimLoop | kAnimQueue);
            }
        }
        PlaySample("femaleimpale");
        if (Tracing()) Trace("playback: pass %i knight %i impaled impact %i\n", p, victim, w);
    } else {
        // The throw is capped: impacts of 150 and 180 both give a rise of 5.1, while 100 gives
        // 0.1.
        const int thrown = std::min(w, kImpaleImpact);
        v.Bounce = v.RiseSpeed = static_cast<float>(thrown - 99) * 0.1f;
        // He falls back against his riding direction at a quarter of his speed: facing right at
        // 16, that is -4.
        v.FallDx = static_cast<float>(ClampedInt(-(v.Speed * d * 0.25f), -1000, 1000));
        v.Down = true;
        if (AnimatedSprite* rider = v.Rider())
            rider->SetAnimation(IsLowCell(aim) ? 2 : 1, 4, kAnimOnce);
        PlaySample("malefall");
        if (Tracing()) Trace("playback: pass %i knight %i unhorsed impact %i\n", p, victim, w);
    }
    DropWeapons(v, v.Entry.LanceAim[p - 1]);

    const int stamina = theirs.StaminaAfter;
    // The attacker loses his weapons when he was struck himself and has a stamina of 1 to 4 left.
    // Impaling needs 5, so a knight who has impaled his opponent keeps his lance.
    if (stamina >= 1 && stamina <= 4 && theirs.Impact != 0) {
        a.Disarmed = true;
        if (Sprite* rider = a.Rider())
            rider->SetFrame(IsLowCell(v.Entry.LanceAim[p - 1]) ? 23 : 22);
        DropWeapons(a, a.Entry.LanceAim[p - 1]);
        if (Tracing()) Trace("playback: pass %i knight %i disarmed\n", p, attacker);
    }
}

// Places the bursts 30 units ahead of the victim's rider, and 30 higher unless the aim was low.
// They drift along at his speed and in his direction.
void PlaybackScreen::Sparks(int victim, int aim) {
    const KnightFigure& v = Knight(victim);
    const Sprite* rider = v.Rider();
    if (!rider) return;
    const float d = Side(v);
    const float x = rider->x + 30 * d;
    const float y = rider->y - (IsLowCell(aim) ? 0.0f : 30.0f);
    for (const auto& s : sparks_) {
        SpecialEffect* e = s.Get();
        if (!e) continue;
        e->x = Coordinate(x);
        e->y = Coordinate(y);
        e->dx = Coordinate(d * v.Speed);
    }
    if (SpecialEffect* e = sparks_[0].Get()) e->Start();
}

void PlaybackScreen::Bleed(int victim) {
    const Sprite* rider = Knight(victim).Rider();
    if (!rider) return;
    // Blood still there from an earlier call is taken out first, so a knight has one such sprite
    // at most.
    if (Sprite* old = blood_[victim].Get()) Sprites().Remove(old);
    blood_[victim] = {};
    auto blood = std::make_unique<AnimatedSprite>();
    if (!blood->Create(rider->x, rider->y, rider->depth, 7, 1,
                       kSpriteAnimated | kSpriteParallax | kSpriteKeyed, "blood")) {
        LogMessage("%s: no texture blood\n", kScreen);
        return;
    }
    blood->DefineAnimation(0, 2, {0, 1, 2, 3, 4, 5, 6});
    blood->SetAnimation(0, 2, kAnimOnce);
    // The cast holds because the sprite handed in was created as an AnimatedSprite just above.
    blood_[victim] = Watch(static_cast<AnimatedSprite*>(Sprites().Add(std::move(blood))));
    if (Tracing())
        Trace("playback: pass %i knight %i bleeds\n", std::clamp(pass_, 1, kPassCount), victim);
}

// --- the end of a pass ---

void PlaybackScreen::EndPass() {
    phase_ = kPhaseBetweenPasses;
    // Back to 0 for the two raises queued below; after them PassStart begins the next pass.
    phaseCounter_.value = 0;
    for (int i = 0; i < 2; ++i) {
        if (Sprite* b = blood_[i].Get()) Sprites().Remove(b);
        blood_[i] = {};
        KnightFigure& k = Knight(i);
        k.SlidePanelOut();
        k.TurnAround();
    }
    // The knight now facing right is added first, so that he rides in front of the barrier.
    std::unique_ptr<Sprite> barrier;
    // The barrier is taken out for a moment, so that it can go back between the two knights in the
    // drawing order.
    if (Sprite* b = barrier_.Get()) barrier = Sprites().Remove(b);
    // Read after TurnAround, so it tells the directions of the coming pass.
    const int front = Knight(0).FacingLeft ? 1 : 0;
    Knight(front).AddToScene();
    if (barrier) barrier_ = Watch(Sprites().Add(std::move(barrier)));
    Knight(1 - front).AddToScene();

    StopSample("gallop1");
    // A view still on its way catches up at double speed; if it has arrived, the reference is
    // empty.
    if (Task* view = viewTask_.Get()) view->Speed *= 2;
    TaskWait(10, -1);
    TaskAddToCounter(phaseCounter_, 1, -1);
    TaskWait(10, -1);
    TaskAddToCounter(phaseCounter_, 1, -1);
    if (Tracing()) Trace("playback: pass %i ended\n", pass_);
}

// --- the outcome ---

void PlaybackScreen::RideOn(int i, float speed, int placement) {
    if (AnimatedSprite* h = Knight(i).Horse())
        TaskMoveSprite(h, EndAhead(h->x), h->y, speed, placement);
}

// Reached from Impact in the deciding pass, or straight from Enter when a knight cannot be shown.
// The phase is not changed again afterwards.
void PlaybackScreen::ShowOutcome(int winner, int decidingPass) {
    phase_ = kPhaseOutcome;
    phaseCounter_.value = 0;
    if (skip_) skip_->Activate();
    if (replay_) replay_->Activate();
    // Drops the rides, the view's move and any pose raises still waiting. The horses would stop
    // here, which is why each branch below queues new rides.
    Tasks.Clear();
    const int p = std::clamp(decidingPass, 1, kPassCount);
    for (int i = 0; i < 2; ++i) {
        KnightFigure& k = Knight(i);
        // Their drops were cleared with the tasks: drop them again as they are.
        if (const Sprite* icon = k.ResultIcon(p - 1); icon && (icon->flags & kSpriteVisible))
            k.ShowResultIcon(p - 1, icon->GetFrame());
    }

    MatchContext& m = Match();
    std::string text;
    // Whatever names neither knight is a draw, and WinnerIndex then keeps its -1.
    if (winner != kWinnerKnight0 && winner != kWinnerKnight1) {
        RideOn(0, Knight(0).Speed, 0);
        RideOn(1, Knight(1).Speed, -2);
        TaskStopSample(FindSample("gallop1"), -1);
        text = "Round Drawn!";
    } else {
        m.WinnerIndex = winner;
        const int loser = 1 - winner;
        KnightFigure& champion = Knight(winner);
        // The view follows the champion when he is the local knight, or when the local knight
        // hangs on his lance and has not been left lying in the lane.
        if (winner == local_ || Knight(local_).Impaled) {
            RideOn(loser, Knight(loser).Speed, 0);
            if (AnimatedSprite* h = champion.Horse()) {
                // Worked out before the horse moves. Both later moves build on it, the second
                // going on to one and a half times the lane's end, 3600, at half speed.
                const float end = EndAhead(h->x);
                TaskMoveSprite(h, end, h->y, champion.Speed, -2);
                TaskPlayAnimation(h, 2, 2, kAnimOnce, -1);
                TaskPlayAnimation(h, 1, 2, kAnimLoop, -1);
                TaskMoveSprite(h, end * 1.5f, h->y, champion.Speed / 2, -1);
                TaskStopSample(FindSample("gallop1"), -1);
            }
            const float dw = Side(champion);
            TaskMoveView(dw * kLaneEnd - static_cast<float>(ScreenWidth / 2), 0, viewSpeed_, -2);
        } else {
            // The local knight lost and lies in the lists: the view stays on him.
            RideOn(0, Knight(0).Speed, 0);
            RideOn(1, Knight(1).Speed, -2);
            TaskStopSample(FindSample("gallop1"), -1);
        }
        Audio().FreeTrack();
        // The line crosses the screen: a long name is cut so that it is read whole.
        constexpr std::string_view kWon = " has Won!";
        const Font& big = GetFont(FontId::Big);
        // Just the name is shortened: the width of " has Won!" and 20 at each side are taken off
        // first, so the ending stays whole.
        text = FitText(m.PlayerNames[winner].View(), big,
                       ScreenWidth - 2 * kOutcomeMargin - TextWidth(kWon, big)) +
               std::string(kWon);
    }

    if (TextItem* t = outcomeText_.Get()) {
        t->SetText(text);
        // Set after the text, on which the width depends. The line is centred on x, so minus half
        // its width hides it just beyond the left edge: a width of 300 starts at -150.
        t->x = Coordinate(-t->Width() / 2);
        t->flags |= kTextVisible;
        TaskWait(kOutcomeHoldTicks, -2);
        // Moves to the centre, rests there, then leaves until its left end has passed the right
        // edge. The token goes along because the task writes to the text's x later on.
        TaskMovePoint(&t->x, &t->Token(), static_cast<float>(ScreenWidth / 2), t->y,
                      kOutcomeTextSpeed, -1);
        TaskWait(kOutcomeHoldTicks, -1);
        TaskMovePoint(&t->x, &t->Token(), static_cast<float>(ScreenWidth + t->Width() / 2), t->y,
                      kOutcomeTextSpeed, -1);
    }
    if (Tracing())
        Trace("playback: outcome \"%s\" winner %i pass %i\n", Printable(text).c_str(),
              m.WinnerIndex, p);
    TraceStep("outcome shown");
    // The phase has changed, so pause and step go inactive here.
    ShowControls();
}

}  // namespace

// The element names must match those that Enter, HandleInput and ShowControls look up.
const ScreenDescriptor& PlaybackScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStatePlayback,
        .name = "playback",
        .guiFiles = {"brc\\ingame.brc"},
        .elements = {"buttonSkip", "buttonReplay", "buttonPause", "buttonStep", "buttonRestart",
                     "buttonSlower", "buttonFaster"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new PlaybackScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
