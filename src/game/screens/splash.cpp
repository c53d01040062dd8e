/*
 * Plays the opening pictures and loads the texture sets in between, then starts the titles.
 * Control passes to and fro through phase_: the queued script raises it to an odd number, and
 * ActOnPhase does that stage's work and raises it to the next even one, where it waits for the
 * script. Each odd value must therefore be seen by Update, or its stage is lost. The sprites
 * belong to the sprite list and are only watched here; Leave stores the handles in g_handOver,
 * from where TakeSplashHandOver gives them out once.
 */
#include "game/screens/splash.h"

#include <memory>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "game/scene/taskman.h"
#include "game/screens/kit/screen_kit.h"
#include "game/services/incoming.h"
#include "game/services/program_requests.h"
#include "platform/platform.h"

namespace cv {
namespace {

// The two pictures that the script fades carry kSpriteBlended; the lances, which only move and are
// hidden, do not.
constexpr uint32_t kLogoFlags = kSpriteScreenFixed | kSpriteKeyed | kSpriteBlended;
constexpr uint32_t kLanceFlags = kSpriteScreenFixed | kSpriteKeyed;
// How far outside the screen's edges the lances start and end, measured to their x position.
constexpr float kLanceOffset = 104;
constexpr float kLanceSpeed = 35;

// What the splash leaves for the titles; filled when the splash is left.
SplashHandOver g_handOver;

class SplashScreen : public Screen {
public:
    bool Enter() override;
    void Leave() override;
    bool KeepsScene() const override { return true; }
    void Update() override;

private:
    void QueueScript();
    void HoldScript(uint64_t from, uint64_t now, double minimum);
    void ActOnPhase();

    ScriptCounter phase_;
    // The queue that holds the script, noted by QueueScript so that HoldScript puts its waits into
    // the same one.
    int scriptQueue_ = 1;
    SplashHandOver sprites_;
    // The lances join the sprite list only when the logo has faded in.
    std::unique_ptr<Sprite> pendingLance1_, pendingLance2_;
};

// The sprite list owns every sprite added to it; the handle watches it from then on.
Watched<Sprite> AddSprite(std::unique_ptr<Sprite> sprite) {
    // A sprite that could not be made becomes an empty handle, whose Get() the stages test before
    // moving it.
    if (!sprite) return {};
    Sprite* s = Sprites().Add(std::move(sprite));
    return s ? Watched<Sprite>(s, s->Token()) : Watched<Sprite>();
}

std::unique_ptr<Sprite> MakeSprite(const char* texture, float x, float y, uint32_t flags) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(x, y, 0, 1, flags, texture)) {
        LogMessage("Splash: no texture %s\n", texture);
        return nullptr;
    }
    return s;
}

// Rounds down to whole milliseconds: 5,000,000 counts at 10,000,000 a second give 500. A frequency
// of zero gives 0 instead of a division by zero.
int64_t ElapsedMs(uint64_t from, uint64_t to) {
    uint64_t f = platform::Get().PerfFrequency();
    return f ? static_cast<int64_t>((to - from) * 1000 / f) : 0;
}

// Holds the script until `minimum` seconds have passed since `from`, with a wait put
// at the front of the script's queue.
void SplashScreen::HoldScript(uint64_t from, uint64_t now, double minimum) {
    uint64_t f = platform::Get().PerfFrequency();
    uint64_t needed = static_cast<uint64_t>(minimum * static_cast<double>(f));
    uint64_t spent = now - from;
    // Must come before the subtraction below, which is unsigned and would wrap to a huge wait.
    if (spent >= needed) return;
    // Thirty ticks make a second: with a minimum of 0.5 s and 0.2 s spent, the remaining 0.3 s
    // give 9 ticks. A rest shorter than one tick adds no wait.
    int32_t ticks = static_cast<int32_t>((needed - spent) * 30 / f);
    if (ticks > 0) Tasks.AddFront(MakeWaitTask(ticks), scriptQueue_);
}

// What is left of the first second after `from`, at 30 ticks a second: 0.4 s spent leaves 18
// ticks, a full second or more leaves 0.
int32_t RestOfSecondInTicks(uint64_t from, uint64_t now) {
    uint64_t f = platform::Get().PerfFrequency();
    uint64_t spent = now - from;
    if (spent >= f) return 0;
    return static_cast<int32_t>((f - spent) * 30 / f);
}

void SplashScreen::QueueScript() {
    Sprite* presents = sprites_.presents.Get();
    Sprite* logo = sprites_.logo.Get();
    ScriptCounter& phase = phase_;
    TaskFadeSprite(presents, 17, 128, -2);
    TaskPlaySample(Audio().FindSample("mel_tones1"), 128, -1, false, -1);
    TaskFadeSprite(presents, 17, 255, -1);
    TaskAddToCounter(phase, 1, -1);
    TaskFadeSprite(presents, -25, 0, -1);
    TaskShowSprite(presents, false, -1);
    TaskShowSprite(logo, true, -1);
    TaskFadeSprite(logo, 17, 255, -1);
    // This brings the phase to 3 and the next one, after stage 3 has made it 4, to 5. Stage 3 puts
    // its wait in front of that second step, which holds back the lances.
    TaskAddToCounter(phase, 1, -1);
    TaskAddToCounter(phase, 1, -1);
    scriptQueue_ = Tasks.CurrentQueue();
}

// Only the two texture sets decide whether the splash can start; a missing sound, track or single
// picture does not fail it.
bool SplashScreen::Enter() {
    bool splash = Textures().LoadSet("splash");
    bool generic = Textures().LoadSet("generic");
    if (!splash || !generic) return false;
    Audio().LoadSampleSet("generic");
    // Both lists are emptied before anything is added, since clearing later would take the new
    // sprites and the script with it.
    Sprites().Clear();
    Tasks.Clear();
    Audio().LoadTrack("music\\jolly4_1.xm", true);

    sprites_.presents = AddSprite(MakeSprite("cvpresents", 350, 180, kLogoFlags));
    sprites_.logo = AddSprite(MakeSprite("introtiltmatch", 350, 170, kLogoFlags));
    if (Sprite* logo = sprites_.logo.Get()) logo->SetVisible(false);
    // Owned by the screen until stage 3 hands them to the sprite list; if the splash ends sooner,
    // they go with it.
    pendingLance1_ = MakeSprite("introLance1", -kLanceOffset, 120, kLanceFlags);
    pendingLance2_ =
        MakeSprite("introLance2", ScreenWidth + kLanceOffset, 175, kLanceFlags | kSpriteMirrored);
    LoadScreenGui("brc\\console.brc");
    RefreshScreenBanner();
    QueueScript();
    return true;
}

// Copies handles, not sprites. If the splash is left before stage 3, the lance handles are empty.
void SplashScreen::Leave() {
    Audio().StopAllSamples();
    // The logo, the lances, the texts, the GUI and the running script stay for the titles.
    g_handOver = sprites_;
}

// Each stage runs once, because the increment at the end makes the phase even. The default case
// returns ahead of it, as a waiting phase must not move by itself.
void SplashScreen::ActOnPhase() {
    platform::Platform& p = platform::Get();
    switch (phase_.value) {
        case 1: {
            uint64_t before = p.PerfCounter();
            Textures().LoadSet("specfx");
            Textures().LoadSet("font");
            CreateFonts();
            uint64_t after = p.PerfCounter();
            LogMessage("Texture Load of \"specfx\" took %ims\n",
                       static_cast<int>(ElapsedMs(before, after)));
            // The wait lands before the fade-out, so the first picture stays at full strength for
            // at least half a second, load time included.
            HoldScript(before, after, 0.5);
            break;
        }
        case 3: {
            Audio().PlayTrack();
            // Drawn in the order added: the logo goes over both lances.
            std::unique_ptr<Sprite> logo;
            // Remove gives back ownership of the same sprite, which is added again below, after
            // the lances, and gets a fresh handle.
            if (Sprite* s = sprites_.logo.Get()) logo = Sprites().Remove(s);
            sprites_.lance1 = AddSprite(std::move(pendingLance1_));
            sprites_.lance2 = AddSprite(std::move(pendingLance2_));
            sprites_.logo = AddSprite(std::move(logo));
            uint64_t before = p.PerfCounter();
            Textures().LoadSet("level");
            Textures().LoadSet("menu");
            uint64_t after = p.PerfCounter();
            LogMessage("Texture Load of \"level\" took %ims\n",
                       static_cast<int>(ElapsedMs(before, after)));
            HoldScript(before, after, 1.0);
            break;
        }
        case 5: {
            Sprite* lance1 = sprites_.lance1.Get();
            Sprite* lance2 = sprites_.lance2.Get();
            // The lances stop at 340 and 360, on either side of the logo's x of 350.
            if (lance1) TaskMoveSprite(lance1, 340, lance1->y, kLanceSpeed, 0);
            // The phase rises when the second lance has met the logo; without that lance
            // it rises at once, so the splash can never stall.
            if (lance2) TaskMoveSprite(lance2, 360, lance2->y, kLanceSpeed, -2);
            TaskAddToCounter(phase_, 1, lance2 ? -1 : -2);
            // The moves above are only queued and first run in the next Update, so this load does
            // not cut into them.
            Textures().LoadSet("crests");
            break;
        }
        case 7: {
            uint64_t before = p.PerfCounter();
            bool started = SetGameState(kStateTitles);
            uint64_t after = p.PerfCounter();
            LogMessage("Start GameState \"titles\" took %ims\n",
                       static_cast<int>(ElapsedMs(before, after)));
            // The break still reaches the increment, so the phase becomes 8 and the failed start
            // is not tried again in the next frame.
            if (!started) {
                ShowMessageBox(StartFailureText(kStateTitles), "Fatal Error",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
                RequestExit(-5);
                break;
            }
            Sprite* lance1 = sprites_.lance1.Get();
            Sprite* lance2 = sprites_.lance2.Get();
            // Each lance leaves by the side opposite to the one it came from, so the two cross.
            const float away1 = ScreenWidth + kLanceOffset, away2 = -kLanceOffset;
            // The lances stay at the logo for about a second, counting the time the titles took to
            // start. A start of 1000 ms or more sends them off without a wait; one of 400 ms
            // leaves 600 ms, so n is 18 ticks.
            if (ElapsedMs(before, after) >= 1000) {
                if (lance1) TaskMoveSprite(lance1, away1, lance1->y, kLanceSpeed, 0);
                if (lance2) TaskMoveSprite(lance2, away2, lance2->y, kLanceSpeed, -2);
                TaskShowSprite(lance1, false, lance2 ? -1 : -2);
            } else {
                int32_t n = RestOfSecondInTicks(before, after);
                TaskWait(n, -2);
                if (lance1) TaskMoveSprite(lance1, away1, lance1->y, kLanceSpeed, -1);
                TaskShowSprite(lance1, false, -1);
                TaskWait(n, -2);
                if (lance2) TaskMoveSprite(lance2, away2, lance2->y, kLanceSpeed, -1);
            }
            TaskShowSprite(lance2, false, -1);
            break;
        }
        default:
            return;  // even phases wait for the script
    }
    ++phase_.value;
}

void SplashScreen::Update() {
    CVDX_FillSurface(*BackBuffer, 0, 0, 0);
    // The script runs before ActOnPhase, so a phase it raises in this frame is acted on in this
    // frame. The trace stands between them to show the odd value before the stage moves it on.
    Tasks.Run();
    // Headless runs and --verbose trace each stage with its tick, for tests and timing.
    if (StateTraceEnabled() && (phase_.value & 1))
        Trace("splash: phase %d at tick %u\n", static_cast<int>(phase_.value), StateTicks);
    ActOnPhase();
}

}  // namespace

const ScreenDescriptor& SplashScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateSplash,
        .name = "splash",
        .guiFiles = {"brc\\console.brc"},
        .elements = {},
        .music = "",
        .flags = kScreenOwnGui,
        .make = [] { return std::unique_ptr<Screen>(new SplashScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

// The handles own nothing, so dropping them removes no sprite. Before the splash has been left,
// the result is empty too.
SplashHandOver TakeSplashHandOver() {
    SplashHandOver taken = g_handOver;
    g_handOver = {};
    return taken;
}

}  // namespace cv
