#include "game/shell/actions.h"

#include <cctype>
#include <climits>

#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/match/profiles.h"
#include "game/scene/scenery.h"
#include "game/screens/options_sound.h"
#include "game/screens/kit/gamestate.h"
#include "game/shell/tiltmatch.h"
#include "osutil/osutil.h"
#include "platform/platform.h"

namespace cv {

bool IsSafeInstallPath(const std::string& relative) {
    if (relative.empty()) return false;
    std::string p = NativePath(relative);
    if (p[0] == '/' || p[0] == '-') return false;
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7F) return false;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool ActionChangeGameMode(const ActionArgs* args) {
    if (!args) return false;
    // The splash hands its sprites and script to the titles itself; a console button
    // must not cut that short.
    if (GameState == kStateSplash) return false;
    // A number that names no state is refused before the old screen is left, so its
    // elements stay valid; the failure is reported like any other.
    if (args->number < kFirstState || args->number > kLastState) {
        ShowMessageBox("Error Initialising GameState", "Fatal Error", platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
        return false;
    }
    if (args->number == kStateOptions) OptionsPage = LeadingInteger(args->text);
    const Screen* before = CurrentScreen();
    if (SetGameState(args->number)) return true;
    ShowMessageBox("Error Initialising GameState", "Fatal Error", platform::MsgButtons::Ok,
                   platform::MsgIcon::Error);
    // A screen that failed to start has been replaced by the titles.
    return CurrentScreen() != before;
}

bool ActionQuit(const ActionArgs* args) {
    if (!args) return false;
    LeaveCurrentScreen();
    // Sprites point into texture pixels, and one more frame is drawn before the loop
    // ends: they go first.
    ClearSpritesAndEffects();
    Textures().FreeAll();
    Audio().ReleaseAllSound();
    RequestQuit();
    return true;
}

namespace {

// The game opens through its platform, whose headless twin records instead of launching.
bool PlatformOpener(const std::string& target) {
    return platform::Installed() && platform::Get().OpenWithDesktop(target);
}

}  // namespace

bool ActionOpenFile(const ActionArgs* args) {
    if (!args) return false;
    if (!IsSafeInstallPath(args->text)) {
        LogMessage("OPENFILE refused: not a file of the installation\n");
        return false;
    }
    os::OpenDocument(BasePath(args->text), PlatformOpener);
    return false;
}

bool ActionOpenWebsite(const ActionArgs* args) {
    if (!args) return false;
    // The address may come from a received banner: only web pages are opened.
    if (!os::IsWebAddress(args->text)) {
        LogMessage("OPENWEBSITE refused: not an http or https address\n");
        return false;
    }
    os::OpenWebPage(args->text, PlatformOpener);
    return false;
}

bool ActionSelectProfile(const ActionArgs* args) {
    if (!args) return false;
    SelectProfile(args->number);
    return false;
}

bool ActionChangeVolume(const ActionArgs* args) {
    if (!args) return false;
    std::string which = args->text;
    // A hand-edited line may end in blanks; they are not part of the word.
    while (!which.empty() && (which.back() == ' ' || which.back() == '\t')) which.pop_back();
    which = ToLower(which);
    const int direction = args->number == -1 ? -1 : 1;
    // The steps belong to the sound page; a volume button anywhere else does nothing.
    if (which == "sample") StepSoundPageVolume(VolumeKind::Sample, direction);
    if (which == "music") StepSoundPageVolume(VolumeKind::Music, direction);
    return false;
}

void RegisterGameActions() {
    RegisterGuiAction("CHANGEGAMEMODE", &ActionChangeGameMode);
    RegisterGuiAction("QUIT", &ActionQuit);
    RegisterGuiAction("OPENFILE", &ActionOpenFile);
    RegisterGuiAction("OPENWEBSITE", &ActionOpenWebsite);
    RegisterGuiAction("SELECTPROFILE", &ActionSelectProfile);
    RegisterGuiAction("CHANGEVOLUME", &ActionChangeVolume);
}

}  // namespace cv
