// Operating-system helpers that need no window: running a program, the environment, the
// executable's folder, and the desktop's opener for documents and web pages. Tools and
// the scheduler use them without linking the window system.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::os {

// Directory holding the running executable, with a trailing '/'.
std::string ExecutableDir();
// The data folder of an installation, found from the executable's folder by the path
// the build was configured with (bin/../share/corvane-tiltmatch/), with a trailing '/';
// empty when the executable does not lie in an installation (a build tree, a portable
// copy). Moving the whole installation keeps it found.
std::string InstalledDataDir();
// Environment variable or empty.
std::string GetEnv(const char* name);

// Runs program with arguments (no shell) and waits; returns its exit status, or -1 when
// it could not be started. stdinData, when given, is written to its standard input.
int RunProgram(const std::vector<std::string>& argv, const std::string* stdinData = nullptr,
               std::string* stdoutData = nullptr);
// How a bounded run ended.
enum class RunEnd { Exited, NotStarted, TimedOut, Cancelled, Signalled };
struct RunOutcome {
    RunEnd end = RunEnd::NotStarted;
    int status = -1;  // the exit status when Exited
    // How much of stdinData the program took before its input was closed: a program that
    // stops reading early and exits 0 has not taken the whole of it.
    size_t inputTaken = 0;
};
// Runs program with arguments (no shell), stdinData on its standard input, and ends it
// (SIGTERM, then SIGKILL a second later) when it has not finished within timeoutMs or
// once *cancel becomes true. Safe to call from a worker thread.
RunOutcome RunProgramWithin(const std::vector<std::string>& argv, const std::string& stdinData,
                            int timeoutMs, const std::atomic<bool>* cancel);
// True when an executable of this name is on PATH.
bool ProgramOnPath(const std::string& name);

// A file path, or an http or https address of printable characters not starting with
// '-'; anything else is never handed to an opener.
bool IsOpenableTarget(std::string_view target);
// True when address is one OpenWebPage will hand on: "http://" or "https://" (any case)
// followed by at least one more character, all printable ASCII.
bool IsWebAddress(std::string_view address);

// Hands an openable target to the desktop's opener (xdg-open); true when it took it.
bool LaunchDesktopOpener(const std::string& target);

// Who opens a checked target: the desktop's opener, or the game's platform (whose
// headless twin records instead of launching).
using DesktopOpener = std::function<bool(const std::string& target)>;

// Opens a file with the desktop's program for it. 0 on success, 1 on failure (the file
// does not exist, or the opener refused it).
int OpenDocument(const std::string& path, const DesktopOpener& opener = LaunchDesktopOpener);
// Opens an http or https address in the desktop's web browser. 0 on success, 1 on
// failure (the address is refused, or the opener refused it).
int OpenWebPage(const std::string& address, const DesktopOpener& opener = LaunchDesktopOpener);

}  // namespace cv::os
