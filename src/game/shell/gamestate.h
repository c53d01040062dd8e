// The game-state machine: 19 screens, each with up to five hooks.
#pragma once

#include <cstdint>

namespace cv {

struct GameStateHooks {
    bool (*Enter)() = nullptr;
    void (*Leave)() = nullptr;
    void (*HandleInput)() = nullptr;
    void (*Update)() = nullptr;
    void (*Draw)() = nullptr;
};

enum GameStateId : int {
    kStateTitles = 1,
    kStateIntro = 2,
    kStateOptions = 3,
    kStateOpponent = 4,
    kStateCharacter = 5,
    kStateEquipment = 6,
    kStateActions = 7,
    kStateSending = 8,
    kStatePlayback = 9,
    kStateVictory = 10,
    kStateLevelUp = 11,
    kStatePlayAgain = 12,
    kStateQuit = 13,
    kStateProfileCreate = 14,
    kStateProfileManage = 15,
    kStateVictoryCry = 16,
    kStateChat = 17,
    kStateSplash = 18,
    kStateSendToFriend = 19,
};

constexpr int kFirstState = 1;
constexpr int kLastState = 19;

// The current state (0 when none) and its hooks.
extern int16_t GameState;
extern GameStateHooks CurrentHooks;
extern uint32_t StateTicks;
extern int32_t OptionsPage;

// Screens register their hooks once at start-up; state 3 registers one set per page.
void RegisterGameState(int state, const GameStateHooks& hooks);
void RegisterOptionsPage(int page, const GameStateHooks& hooks);
void UnregisterAllGameStates();

// Leaves the current screen and enters state n. A number outside 1 to 19 is refused
// (logged) before anything is left. Returns the new screen's Enter result.
bool SetGameState(int n);
// Empties the hooks and sets the state to 0, without calling Leave.
void ClearGameState();

// Traces "state: OLD -> NEW" on standard error (headless runs and --verbose).
void SetStateTrace(bool on);
bool StateTraceEnabled();

}  // namespace cv
