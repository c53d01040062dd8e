// What any part of the game may ask of the program between ticks (to quit, to end with a
// code, to act on the close box), where the screens' pictures go, and the message box.
#pragma once

#include <string>

#include "platform/platform.h"

namespace cv {

void RequestQuit();      // leave the main loop (F12, the QUIT action, signals)
void RequestCloseBox();  // the close box: quit in the splash, else the quit screen
bool QuitRequested();
// Leave the main loop and end the program with this exit code (a screen that cannot
// go on, such as the titles failing to start after the splash).
void RequestExit(int code);
// The code asked for with RequestExit, or 0.
int RequestedExitCode();
// True once after RequestCloseBox; the request is then taken.
bool TakeCloseBoxRequest();
// The close box asked for and not yet taken.
bool CloseBoxPending();
// Forgets every request (a new run).
void ClearProgramRequests();

// A message box owned by the game window. Headless runs write it out and answer it.
platform::MsgResult ShowMessageBox(const std::string& text, const std::string& title,
                                   platform::MsgButtons buttons = platform::MsgButtons::Ok,
                                   platform::MsgIcon icon = platform::MsgIcon::None);

// Where the headless screenshot command writes its pictures.
const std::string& FramesDir();
void SetFramesDir(const std::string& dir);

}  // namespace cv
