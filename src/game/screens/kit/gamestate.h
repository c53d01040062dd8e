// The game-state machine: 20 screens, each described once by a ScreenDescriptor and run
// as a Screen object that lives from its Enter to its Leave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/services/state_clock.h"

namespace cv {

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
    // Past the first nineteen: the match history, reached from the titles.
    kStateHistory = 20,
};

constexpr int kFirstState = 1;
constexpr int kLastState = kStateHistory;

// One screen's state, made when the screen is entered and dropped when it is left. The
// hooks run in the tick and frame order of the shell.
class Screen {
public:
    virtual ~Screen() = default;
    // After the shell has loaded the descriptor's GUI files (unless the screen loads its
    // own). False: the screen could not start; the shell then leaves it.
    virtual bool Enter() { return true; }
    // Default: the keyboard, then the GUI's tick and input (the standard input handling).
    virtual void HandleInput();
    virtual void Update() {}
    // Asked before each step of a tick (Update and the scene's step), with the steps run
    // so far: true runs another. The default runs one a tick; a screen that shows its
    // scene at another pace (paused, slower, faster) answers otherwise.
    virtual bool TakesStep(int stepsRun) { return stepsRun == 0; }
    // On a tick that takes no step, before the frame is drawn again: a screen whose Update
    // lays the background must lay it here too, or blended sprites pile up on the last frame.
    virtual void HoldFrame() {}
    // Runs after sprites and texts have been drawn.
    virtual void Draw() {}
    // Before the shell's teardown of the screen (sounds, tasks, GUI, texts, sprites,
    // scenery), which a screen that hands its scene over skips (see KeepsScene).
    virtual void Leave() {}
    // True: the scene (sprites, texts, GUI, running tasks) outlives the screen, for the
    // next screen to take over.
    virtual bool KeepsScene() const { return false; }
    // True while the close box must wait: the shell keeps the request and applies it at
    // the first tick after this turns false (a screen in the middle of sending).
    virtual bool HoldsCloseRequest() const { return false; }
};

enum ScreenFlags : uint32_t {
    kScreenOwnGui = 1,     // Enter loads the GUI files itself (and the console, the banner)
    kScreenNoConsole = 2,  // the shell loads the screen's files without the console
};

// Everything the program knows about a screen before it runs: its state (and options
// page), its GUI files, the element names it looks up in them, its music and how to make
// it. The registration, --check-gui and the state trace read the same descriptors.
struct ScreenDescriptor {
    int state = 0;
    int page = 0;      // state 3 only: 1 options, 2 sound, 4 credits
    std::string name;  // for the log and the trace
    std::vector<std::string> guiFiles;
    std::vector<std::string> elements;  // looked up in guiFiles by the screen
    std::string music;                  // started looping on entry when not empty
    uint32_t flags = 0;
    std::unique_ptr<Screen> (*make)() = nullptr;
    const char* sourceFile = "";  // where the descriptor is defined
};

// The current state (0 when none).
extern int16_t GameState;
extern int32_t OptionsPage;

// Adds or replaces the screen of its state (and page). Returns false for a state outside
// 1 to kLastState, a page other than 1, 2 or 4 for state 3, or a descriptor without a maker.
bool RegisterScreen(const ScreenDescriptor& descriptor);
void UnregisterAllGameStates();
// "Error Starting Application", followed by what the screen of state n lacks when that is
// one of its GUI files (an empty or wrong base directory), naming the file and folder.
std::string StartFailureText(int state);
// The descriptor of state n (for n = 3, of the current OptionsPage), or null.
const ScreenDescriptor* FindScreen(int state, int page = 0);
// Every registered descriptor, in state order.
std::vector<const ScreenDescriptor*> RegisteredScreens();

// Leaves the current screen and enters state n. A number outside 1 to kLastState, or one without
// a registered screen, is refused (logged) before anything is left. When the new screen
// fails to start it is left again and the titles are entered in its place (unless it was
// the titles or the splash); the result is then false.
bool SetGameState(int n);
// The state that was current before the last change to another state (0 before the
// second state); re-entering the same state leaves it as it was.
int PreviousGameState();
// While a screen's Leave runs: the state about to be entered (0 when the program ends).
int EnteringGameState();
// The running screen, or null.
Screen* CurrentScreen();
const ScreenDescriptor* CurrentDescriptor();
// Leaves the running screen (its Leave, then the teardown unless it keeps its scene) and
// sets the state to 0. Every exit path of the program goes through here.
void LeaveCurrentScreen();
// Sets the state to 0 and drops the running screen without calling its Leave.
void ClearGameState();
// Frees the screens left since the last call. A screen may ask for another state from
// inside its own hook, so the shell frees them only between hooks.
void ReleaseLeftScreens();

// Traces "state: OLD -> NEW" on standard error (headless runs and --verbose).
void SetStateTrace(bool on);
bool StateTraceEnabled();

}  // namespace cv
