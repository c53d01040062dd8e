/*
 * Keeps requests in one shared struct until the main loop asks for them. Quit and the exit code
 * stay set when read, while taking the close box request clears it.
 */
#include "game/services/program_requests.h"

#include <cstdio>

namespace cv {
namespace {

struct Requests {
    bool quit = false;
    bool closeBox = false;
    int exitCode = 0;
    std::string framesDir;
};

Requests g_requests;

}  // namespace

void RequestQuit() {
    // The exit code is left alone, so a quit after RequestExit(3) still ends with 3.
    g_requests.quit = true;
}
void RequestExit(int code) {
    g_requests.quit = true;
    g_requests.exitCode = code;
}
void RequestCloseBox() {
    g_requests.closeBox = true;
}
bool QuitRequested() {
    return g_requests.quit;
}
int RequestedExitCode() {
    return g_requests.exitCode;
}
bool CloseBoxPending() {
    return g_requests.closeBox;
}
bool TakeCloseBoxRequest() {
    const bool asked = g_requests.closeBox;
    g_requests.closeBox = false;
    return asked;
}
void ClearProgramRequests() {
    // This empties the pictures' folder too, so SetFramesDir has to come after it.
    g_requests = Requests();
}

const std::string& FramesDir() {
    return g_requests.framesDir;
}
void SetFramesDir(const std::string& dir) {
    g_requests.framesDir = dir;
}

platform::MsgResult ShowMessageBox(const std::string& text, const std::string& title,
                                   platform::MsgButtons buttons, platform::MsgIcon icon) {
    // With no platform there is nobody to ask: the answer is Ok whatever the buttons.
    if (!platform::Installed()) {
        std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
        return platform::MsgResult::Ok;
    }
    return platform::Get().MessageBox(text, title, buttons, icon);
}

}  // namespace cv
