/*
 * Turns volume steps into lights, playing volumes and stored profile figures. Enter takes both
 * steps from the current profile, or from the audio side when there is none, and builds a row of
 * light sprites for each gauge. Changes arrive through StepSoundPageVolume, which finds the
 * running page and calls Step. A sample step is applied and heard at once, while a music step just
 * moves the target that Update approaches tick by tick through NextMusicVolume. Leave writes the
 * steps back if there is a profile, then releases the track.
 */
#include "game/screens/options_sound.h"

#include <algorithm>
#include <array>
#include <memory>

#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_log.h"
#include "game/match/profiles.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "sound";
constexpr const char* kTestSample = "thunder";
constexpr const char* kStepTexture = "volumestep";
constexpr int kGreyedFrame = 3;  // the steps' look without sound
constexpr int kMusicFadeStep = 4;

// Step 10 gives 160; step 16 would give 256 and is held at 255.
int PlayableVolume(int step) {
    return std::min(step * kVolumePerStep, kLoudestPlayable);
}

// A stored volume as a step; a hand-edited profile may hold more than 256.
int StepOf(int volume) {
    // The division rounds down, so 100 becomes step 6, which Leave stores as 96. A stored 300
    // would be step 18 and is held at 16.
    return std::clamp(volume / kVolumePerStep, 0, kVolumeSteps);
}

class SoundPage : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;
    void Step(VolumeKind kind, int direction);

private:
    struct Gauge {
        GuiElement* frame = nullptr;  // lives as long as the page's GUI
        // The sprite manager owns the lights; a light that could not be made, or is gone, reads as
        // null here.
        std::array<Watched<Sprite>, kVolumeSteps> lights{};
        int step = 0;
    };
    Gauge& Of(VolumeKind kind) { return kind == VolumeKind::Sample ? sample_ : music_; }
    void MakeLights(Gauge& gauge, const char* frameName);
    static void ShowLights(const Gauge& gauge);

    Gauge sample_, music_;
    // Set in Enter before MakeLights, which picks the lights' look by it.
    bool sound_ = false;
};

void SoundPage::MakeLights(Gauge& gauge, const char* frameName) {
    gauge.frame = FindScreenElement(kScreen, frameName);
    if (!gauge.frame) return;
    const Sprite* frameSprite = gauge.frame->GetSprite();
    const float y = frameSprite ? frameSprite->y : gauge.frame->y + gauge.frame->height / 2.0f;
    // Integer division gives lights 0 to 6 frame 0, lights 7 to 11 frame 1 and lights 12 to 15
    // frame 2.
    for (int n = 0; n < kVolumeSteps; ++n) {
        auto light = std::make_unique<Sprite>();
        // Last in the frame's layer, so drawn above it.
        const uint32_t flags = kSpriteScreenFixed | kSpriteKeyed | kSpriteLast;
        if (!light->Create(static_cast<float>(gauge.frame->x + n * 16 + 12), y, 0, 4, flags,
                           kStepTexture)) {
            LogMessage("%s: no texture %s\n", kScreen, kStepTexture);
            return;
        }
        // Low, middle and high thirds of the row; all greyed without sound.
        light->SetFrame(sound_ ? std::max(0, (n - 1) * 3 / 16) : kGreyedFrame);
        Sprite* added = Sprites().Add(std::move(light));
        if (added) gauge.lights[n] = Watched<Sprite>(added, added->Token());
    }
    ShowLights(gauge);
}

// Light n shows while n is below the step: step 0 shows none, step 16 the whole row.
void SoundPage::ShowLights(const Gauge& gauge) {
    for (int n = 0; n < kVolumeSteps; ++n)
        if (Sprite* s = gauge.lights[n].Get()) s->SetVisible(n < gauge.step);
}

bool SoundPage::Enter() {
    PaintMenuBackdrop();
    sound_ = Audio().HasSound();
    // The profile's own figures: the audio side plays 256 as 255, whose step is one less.
    if (const Profile* p = CurrentProfile()) {
        sample_.step = StepOf(p->SampleVolume);
        music_.step = StepOf(p->MusicVolume);
    } else {
        sample_.step = StepOf(Audio().GetSampleVolume());
        music_.step = StepOf(Audio().GetMusicVolume());
    }
    // The steps must be set by now, as MakeLights ends by showing the lights they call for.
    MakeLights(sample_, "sampleFrame");
    MakeLights(music_, "musicFrame");
    for (const char* name :
         {"sampleVolumeUp", "sampleVolumeDown", "musicVolumeUp", "musicVolumeDown"})
        if (GuiElement* b = FindScreenButton(kScreen, name); b && !sound_) b->Deactivate();
    LogMessage("sound: steps %i and %i\n", sample_.step, music_.step);
    return true;
}

// At either end of the range the step stays as it is, yet the test sample is still played again,
// so a click there is heard too.
void SoundPage::Step(VolumeKind kind, int direction) {
    Gauge& g = Of(kind);
    Sample* test = Audio().FindSample(kTestSample);
    if (direction != -1) {
        if (g.step < kVolumeSteps) {
            if (test) test->Stop();
            ++g.step;
        }
    } else if (g.step > 0) {
        if (test) test->Stop();
        --g.step;
    }
    ShowLights(g);
    if (kind != VolumeKind::Sample) return;  // Update moves the music toward its step
    Audio().SetSampleVolume(PlayableVolume(g.step));
    if (test) test->Play(128, -1, false);
}

void SoundPage::Update() {
    ShowBackdrop();
    if (!sound_) return;
    // A missing frame counts as the pointer being elsewhere, so the music fades out.
    const bool onFrame = music_.frame && music_.frame->Contains(Input.mouseX, Input.mouseY);
    const int v = Audio().GetMusicVolume();
    const int target = PlayableVolume(music_.step);
    const int next = NextMusicVolume(v, target, onFrame);
    if (next == v) return;
    Audio().SetMusicVolume(next);
    if (StateTraceEnabled() && (next == target || next == 0))
        Trace("sound: music volume %d\n", next);
}

void SoundPage::Leave() {
    if (Profile* p = CurrentProfile()) {
        p->SampleVolume = static_cast<uint16_t>(sample_.step * kVolumePerStep);
        p->MusicVolume = static_cast<uint16_t>(music_.step * kVolumePerStep);
        Audio().SetSampleVolume(PlayableVolume(sample_.step));
        // Update may have faded the music to 0 with the pointer off its frame; this puts back the
        // volume that the step stands for.
        Audio().SetMusicVolume(PlayableVolume(music_.step));
        // Only with a profile: saving an empty store would delete the profiles file.
        SaveProfiles(kProfilesFile);
    }
    Audio().StopTrack();
    Audio().FreeTrack();
}

}  // namespace

// Off the frame 160 becomes 149 (160 - 10 - 1). The extra one matters below 16, where the
// sixteenth is 0 and the fade would otherwise stop short of silence. On the frame, 253 with a
// target of 255 goes straight to 255.
int NextMusicVolume(int volume, int target, bool onFrame) {
    if (!onFrame) return volume > 0 ? std::max(0, volume - volume / 16 - 1) : volume;
    if (volume < target) return std::min(target, volume + kMusicFadeStep);
    if (volume > target) return std::max(target, volume - kMusicFadeStep);
    return volume;
}

bool StepSoundPageVolume(VolumeKind kind, int direction) {
    auto* page = dynamic_cast<SoundPage*>(CurrentScreen());
    if (!page) return false;
    page->Step(kind, direction);
    return true;
}

const ScreenDescriptor& OptionsSoundScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateOptions,
        .page = 2,
        .name = "sound",
        .guiFiles = {"brc\\options_sound.brc"},
        .elements = {"sampleFrame", "musicFrame", "sampleVolumeUp", "sampleVolumeDown",
                     "musicVolumeUp", "musicVolumeDown"},
        .music = "music\\jolly4_1.xm",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new SoundPage); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
