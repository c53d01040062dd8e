// The application shell: start-up, the main loop, one tick and one frame, shutdown.
#pragma once

#include <string>
#include <vector>

#include "game/services/program_requests.h"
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
    bool noAudio = false;                    // headless: behave as without an audio device
    std::string clock;                       // "YYYY-MM-DD HH:MM[:SS]" UTC, fixes the wall clock
    bool checkGui = false;                   // --check-gui: check GUI files and exit
    std::vector<std::string> checkGuiFiles;  // its files (none: every brc/*.brc)
    std::string receivedFile;                // whole text of the remaining arguments
    std::string error;                       // set when the options themselves are malformed
};

// Parses arguments (argv[0] excluded). A relative received-file path is made absolute
// against startDir, since the game changes into its base directory later.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& startDir);

// The whole program: start-up, loop, shutdown. Returns the exit code (0, or -1 to -5).
int RunGame(const CommandLine& options);

// One tick and one frame, in the order the loop runs them.
void RunTick();
void DrawFrame();

}  // namespace cv
