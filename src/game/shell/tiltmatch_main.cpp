// Corvane Tiltmatch!: the program entry.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "game/shell/tiltmatch.h"

namespace {

const char* kUsage =
    "Usage: tiltmatch [OPTIONS] [RECEIVED-FILE]\n"
    "\n"
    "Corvane Tiltmatch!, a jousting game played by e-mail. RECEIVED-FILE is a .cvdft\n"
    "file from the scheduler (a challenge or a match result); all remaining text is\n"
    "taken as its path.\n"
    "\n"
    "Options:\n"
    "  --settings FILE   settings file (default $XDG_CONFIG_HOME/corvane-tiltmatch/settings.ini)\n"
    "  --verbose         write the debugger output and state changes to standard error\n"
    "  --headless        run without a display or audio device, on a virtual clock\n"
    "  --script FILE     headless: drive input from a script (see README)\n"
    "  --frames DIR      headless: folder for the script's screenshots\n"
    "  --audio-out FILE  headless: write the mixed audio to a WAV file\n"
    "  --no-audio        headless: behave as without an audio device\n"
    "  --clock TIME      fix the wall clock, \"YYYY-MM-DD HH:MM[:SS]\" in UTC\n"
    "  --check-gui [FILE...]  check GUI description files (default: every brc/*.brc)\n"
    "                    against the installed pictures, sounds and fonts; exit 1 when\n"
    "                    a reference does not resolve\n"
    "  --version         print the version and exit\n"
    "  --help            print this text and exit\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    char cwd[PATH_MAX];
    std::string startDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    cv::CommandLine options = cv::ParseCommandLine(args, startDir);
    if (!options.error.empty()) {
        std::fprintf(stderr, "tiltmatch: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("Corvane Tiltmatch! 1.0.0");
        return 0;
    }
    return cv::RunGame(options);
}
