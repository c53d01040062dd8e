// A received file read as at start-up and then handed to the screens that present it:
// the titles decide what their main button offers (twice, as a later visit does) and
// are entered, ticked and drawn; then the challenged screen is entered, ticked and
// drawn, and left. The installation holds the screens' own GUI files and stand-in
// pictures for the knights' parts, so the preparation runs as far as it would in the
// game; the words that would change screens only count.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "cvdf/records.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_guiactions.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "fuzz/fuzz_env.h"
#include "fuzz/received_env.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/scenery.h"
#include "game/screens/intro.h"
#include "game/screens/kit/gamestate.h"
#include "game/screens/titles.h"
#include "game/shell/guitools.h"
#include "game/shell/tiltmatch.h"

namespace screens_harness {

bool CountOnly(const cv::ActionArgs* args) {
    static volatile size_t sink = 0;
    if (args) sink = sink + args->text.size() + static_cast<uint32_t>(args->number);
    return false;
}

std::unique_ptr<cv::Texture> Picture(const std::string& name, int w, int h) {
    auto t = std::make_unique<cv::Texture>();
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->key = cv::NameKey(name.c_str());
    t->pixels.assign(static_cast<size_t>(w) * h * 3, 0x60);
    return t;
}

const std::string& World() {
    static const std::string dir = [] {
        const std::string d = cvfuzz::ScratchDir("screens");
        cvfuzz::Headless();
        cv::InitNameKeys();
        cv::CVDX_InitInput(3);
        cv::InstallGuiToolkit();
        for (const char* word :
             {"CHANGEGAMEMODE", "QUIT", "OPENFILE", "OPENWEBSITE", "SELECTPROFILE", "CHANGEVOLUME"})
            cv::RegisterGuiAction(word, &CountOnly);
        std::error_code ec;
        std::filesystem::create_directories(d + "base/brc", ec);
        for (const char* f : {"titles.brc", "intro.brc", "console.brc"})
            std::filesystem::copy_file(std::string(CV_SOURCE_DIR) + "/data/ui/brc/" + f,
                                       d + "base/brc/" + f,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        return d;
    }();
    return dir;
}

// The first picture of every knight part and the screens' plates, in a set the screens
// never free.
void StandInPictures() {
    if (cv::Textures().FindSet("fuzzscreens")) return;
    auto set = std::make_unique<cv::TextureSet>();
    set->SetName("fuzzscreens");
    set->Add(Picture("horse1", 90, 21 * 60));
    for (const char* part : {"body1", "head1"}) set->Add(Picture(part, 40, 24 * 30));
    set->Add(Picture("rightarm1", 30, 3 * 20));
    set->Add(Picture("leftarm1", 30, 5 * 20));
    set->Add(Picture("lance1", 120, 6 * 12));
    set->Add(Picture("shield1", 20, 8 * 20));
    for (const char* plate : {"textback3", "button", "buttonsmall", "queuedmarker"})
        set->Add(Picture(plate, 60, 90));
    cv::Textures().AddSet(std::move(set));
}

void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
        cv::RunTick();
        cv::DrawFrame();
        cv::CVDX_ClearPressedLatches();
    }
}

}  // namespace screens_harness

namespace cvfuzz {

int RunScreens(const uint8_t* data, size_t size) {
    const std::string& dir = screens_harness::World();
    const int code = cvfuzz::ReadReceived(dir, data, size);
    FUZZ_CHECK(code == 0 || code == cv::kIncomingRefused);
    if (code == 0) {
        const cv::TitlesOffer first = cv::DecideTitlesOffer();
        const cv::TitlesOffer again = cv::DecideTitlesOffer();
        FUZZ_CHECK(first.profile == again.profile && first.localIndex == again.localIndex &&
                   first.target == again.target && first.label == again.label);
        FUZZ_CHECK(first.profile >= -3 && first.profile < cv::kProfileSlots);

        screens_harness::StandInPictures();
        cv::RegisterScreen(cv::TitlesScreenDescriptor());
        cv::RegisterScreen(cv::IntroScreenDescriptor());
        if (cv::SetGameState(cv::kStateTitles)) screens_harness::Ticks(3);
        if (cv::SetGameState(cv::kStateIntro)) screens_harness::Ticks(3);
        cv::LeaveCurrentScreen();
        cv::UnregisterAllGameStates();
        cv::ReleaseLeftScreens();
    }
    cv::TheGui().Clear();
    cv::Texts().Clear();
    cv::ClearSpritesAndEffects();
    cv::FreeProfiles();
    cv::Match().FreeRecords();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunScreens)
