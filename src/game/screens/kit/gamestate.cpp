#include "game/screens/kit/gamestate.h"

#include <array>
#include <filesystem>
#include <map>

#include "cvdx/cvdx_frame.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {

int16_t GameState = 0;
int32_t OptionsPage = 1;

namespace {

// Keyed by state * 8 + page (page 0 for every state but 3).
std::map<int, ScreenDescriptor> g_screens;
std::unique_ptr<Screen> g_current;
// Screens left from inside one of their own hooks live on until that hook has returned.
std::vector<std::unique_ptr<Screen>> g_retired;
const ScreenDescriptor* g_currentDescriptor = nullptr;
bool g_trace = false;
int g_previous = 0;
int g_entering = 0;

int Key(int state, int page) {
    return state * 8 + page;
}

bool ValidPage(int page) {
    return page == 1 || page == 2 || page == 4;
}

// Loads what the descriptor names, unless the screen does that itself.
bool LoadDescribedGui(const ScreenDescriptor& d) {
    if (d.flags & kScreenOwnGui) return true;
    for (const std::string& file : d.guiFiles)
        if (!LoadScreenGui(file)) return false;
    if (!(d.flags & kScreenNoConsole)) LoadScreenGui("brc\\console.brc");
    RefreshScreenBanner();
    if (!d.music.empty()) {
        Audio().LoadTrack(d.music, true);
        Audio().PlayTrack();
    }
    return true;
}

}  // namespace

void Screen::HandleInput() {
    StandardScreenInput();
}

bool RegisterScreen(const ScreenDescriptor& d) {
    if (d.state < kFirstState || d.state > kLastState || !d.make) return false;
    if (d.state == kStateOptions ? !ValidPage(d.page) : d.page != 0) return false;
    g_screens[Key(d.state, d.page)] = d;
    return true;
}

void UnregisterAllGameStates() {
    ClearGameState();
    g_screens.clear();
}

const ScreenDescriptor* FindScreen(int state, int page) {
    if (state == kStateOptions && page == 0) page = OptionsPage;
    auto it = g_screens.find(Key(state, state == kStateOptions ? page : 0));
    return it == g_screens.end() ? nullptr : &it->second;
}

std::vector<const ScreenDescriptor*> RegisteredScreens() {
    std::vector<const ScreenDescriptor*> out;
    for (const auto& [key, d] : g_screens) out.push_back(&d);
    return out;
}

void SetStateTrace(bool on) {
    g_trace = on;
}
bool StateTraceEnabled() {
    return g_trace;
}

int EnteringGameState() {
    return g_entering;
}

int PreviousGameState() {
    return g_previous;
}

Screen* CurrentScreen() {
    return g_current.get();
}
const ScreenDescriptor* CurrentDescriptor() {
    return g_currentDescriptor;
}

void ClearGameState() {
    if (g_current) g_retired.push_back(std::move(g_current));
    g_currentDescriptor = nullptr;
    GameState = 0;
}

void LeaveCurrentScreen() {
    // Taken out first, so that a Leave which itself asks for a state finds none running.
    std::unique_ptr<Screen> leaving = std::move(g_current);
    ClearGameState();
    if (!leaving) return;
    leaving->Leave();
    if (!leaving->KeepsScene()) TeardownScreen();
    g_retired.push_back(std::move(leaving));
}

void ReleaseLeftScreens() {
    g_retired.clear();
}

std::string StartFailureText(int state) {
    std::string text = "Error Starting Application";
    const ScreenDescriptor* d = FindScreen(state);
    if (!d) return text;
    for (const std::string& file : d->guiFiles) {
        const std::string path = BasePath(file);
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) continue;
        return text + "\n\nThe game's data is missing: " + Printable(path) +
               " does not exist. Is " + Printable(BaseDir()) +
               " the game's data folder (InstallDir in the settings)?";
    }
    return text;
}

bool SetGameState(int n) {
    // Refused before the old screen is left, so a bad number never strands the player
    // on a screen without hooks.
    if (n < kFirstState || n > kLastState) {
        LogMessage("SetGameState: there is no game state %i\n", n);
        return false;
    }
    if (n == kStateOptions && !ValidPage(OptionsPage)) {
        OptionsPage = 1;
        return SetGameState(kStateTitles);
    }
    const ScreenDescriptor* d = FindScreen(n);
    if (!d) {
        LogMessage("SetGameState: no screen is registered for state %i\n", n);
        return false;
    }
    const int old = GameState;
    if (old != 0 && old != n) g_previous = old;
    g_entering = n;
    LeaveCurrentScreen();
    g_entering = 0;
    StateTicks = 0;
    GameState = static_cast<int16_t>(n);
    if (g_trace) Trace("state: %d -> %d\n", old, n);
    g_currentDescriptor = d;
    // A new screen is sent whole, whatever its steps say.
    CVDX_InvalidateFrame();
    g_current = d->make();
    bool started = g_current && LoadDescribedGui(*d) && g_current->Enter();
    if (started) return true;

    // A screen that could not start is never left half-built.
    LogMessage("SetGameState: the %s screen (state %i) failed to start\n", d->name.c_str(), n);
    LeaveCurrentScreen();
    if (n != kStateTitles && n != kStateSplash) SetGameState(kStateTitles);
    return false;
}

}  // namespace cv
