// The application shell: start-up, the main loop, one tick and one frame, shutdown.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace cv {

struct CommandLine {
    bool headless = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string scriptPath;
    std::string framesDir;
    std::string settingsPath;  // empty: the default location
    std::string audioOut;
    bool noAudio = false;      // headless: behave as without an audio device
    std::string clock;         // "YYYY-MM-DD HH:MM[:SS]" UTC, fixes the wall clock
    bool checkGui = false;     // --check-gui: check GUI files and exit
    std::vector<std::string> checkGuiFiles;  // its files (none: every brc/*.brc)
    std::string receivedFile;  // whole text of the remaining arguments
    std::string error;         // set when the options themselves are malformed
};

// Parses arguments (argv[0] excluded). A relative received-file path is made absolute
// against startDir, since the game changes into its base directory later.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& startDir);

// The whole program: start-up, loop, shutdown. Returns the exit code (0, or -1 to -5).
int RunGame(const CommandLine& options);

// One tick and one frame, in the order the loop runs them.
void RunTick();
void DrawFrame();

// Requests recorded by the window, signals and actions; the tick applies them at its start.
void RequestQuit();      // leave the main loop (F12, the QUIT action, signals)
void RequestCloseBox();  // the close box: quit in the splash, else the quit screen
bool QuitRequested();
// Leave the main loop and end the program with this exit code (a screen that cannot
// go on, such as the titles failing to start after the splash).
void RequestExit(int code);

// A message box owned by the game window. Headless runs write it out and answer it.
platform::MsgResult ShowMessageBox(const std::string& text, const std::string& title,
                                   platform::MsgButtons buttons = platform::MsgButtons::Ok,
                                   platform::MsgIcon icon = platform::MsgIcon::None);

// Where the headless screenshot command writes its pictures.
const std::string& FramesDir();

}  // namespace cv
