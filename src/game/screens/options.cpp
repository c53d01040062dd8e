/*
 * Shows a live weather scene behind the options menu. Enter creates the weather from the received
 * result, or from default flags when there is none, Update copies the background band and ticks
 * the weather, and Leave stops the sound track and drops the weather.
 */
#include "game/screens/options.h"

#include <memory>

#include "cvdf/records.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "game/match/match_context.h"
#include "game/scene/weather.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

class OptionsMenu : public Screen {
public:
    bool Enter() override {
        Audio().LoadSampleSet("weather");
        const MatchContext& m = Match();
        // Both parts are needed: the result is dereferenced only when the data type says result
        // and the pointer is set.
        const bool result = m.GameDataType == kGameResult && m.Result;
        weather_ = std::make_unique<Weather>();
        weather_->Create(result ? m.Result->WeatherFlags : kDefaultWeatherFlags);
        weather_->SetLayerSpeed(-8);
        // Current and previous view get the same value, so the scene starts without a scroll step
        // between them.
        Sprites().ViewX = 200;
        Sprites().PreviousViewX = 200;
        Sprites().ViewY = 0;
        return true;
    }

    void Update() override {
        // The band between the console's bars; the bars draw themselves.
        if (BackBuffer && BackgroundSurface) {
            // Source and target both start at row 64, so the band keeps its place on the screen.
            Rect band{0, 64, ScreenWidth, ScreenHeight - 40};
            CVDX_BltAt(*BackBuffer, 0, 64, *BackgroundSurface, &band);
        }
        if (weather_) weather_->Tick();
    }

    void Leave() override {
        Audio().StopTrack();
        Audio().FreeTrack();
        weather_.reset();
    }

private:
    std::unique_ptr<Weather> weather_;
};

}  // namespace

const ScreenDescriptor& OptionsScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateOptions,
        .page = 1,
        .name = "options",
        .guiFiles = {"brc\\options.brc"},
        .elements = {},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new OptionsMenu); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
