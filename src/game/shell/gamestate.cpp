/*
 * Switches the program from one screen to the next by copying a set of hooks out of a table that
 * registration has filled. SetGameState runs the old screen's Leave, zeroes the tick count, puts
 * the new number and hooks in place and then runs Enter; state 3 takes its hooks from a second
 * table, chosen by OptionsPage. Registration has to come first, since an empty slot gives a screen
 * without hooks.
 */
#include "game/shell/gamestate.h"

#include <array>

#include "cvutil/cvu_log.h"

namespace cv {

int16_t GameState = 0;
GameStateHooks CurrentHooks;
uint32_t StateTicks = 0;
int32_t OptionsPage = 1;

namespace {

// Indexed by the state number itself, so slot 0 stays empty.
std::array<GameStateHooks, kLastState + 1> g_table{};
std::array<GameStateHooks, 5> g_optionsPages{};  // pages 1, 2 and 4
bool g_trace = false;

}  // namespace

void RegisterGameState(int state, const GameStateHooks& hooks) {
    if (state >= kFirstState && state <= kLastState) g_table[static_cast<size_t>(state)] = hooks;
}

void RegisterOptionsPage(int page, const GameStateHooks& hooks) {
    if (page == 1 || page == 2 || page == 4) g_optionsPages[static_cast<size_t>(page)] = hooks;
}

void UnregisterAllGameStates() {
    g_table.fill(GameStateHooks{});
    g_optionsPages.fill(GameStateHooks{});
}

void SetStateTrace(bool on) { g_trace = on; }
bool StateTraceEnabled() { return g_trace; }

void ClearGameState() {
    CurrentHooks = GameStateHooks{};
    GameState = 0;
}

bool SetGameState(int n) {
    // Refused before the old screen is left, so a bad number never strands a screen
    // without hooks.
    if (n < kFirstState || n > kLastState) {
        LogMessage("SetGameState: there is no game state %i\n", n);
        return false;
    }
    // A page without hooks of its own, say 3, is put back to 1 and the titles are entered instead.
    if (n == kStateOptions && OptionsPage != 1 && OptionsPage != 2 && OptionsPage != 4) {
        OptionsPage = 1;
        return SetGameState(kStateTitles);
    }
    int old = GameState;
    if (CurrentHooks.Leave) CurrentHooks.Leave();
    StateTicks = 0;
    GameState = static_cast<int16_t>(n);
    if (g_trace) Trace("state: %d -> %d\n", old, n);
    CurrentHooks = n == kStateOptions ? g_optionsPages[static_cast<size_t>(OptionsPage)]
                                      : g_table[static_cast<size_t>(n)];
    // Number and hooks are already the new ones here, so an Enter that switches state itself
    // leaves the right screen. When Enter returns false the new state still stays current.
    if (CurrentHooks.Enter) return CurrentHooks.Enter();
    return true;
}

}  // namespace cv
