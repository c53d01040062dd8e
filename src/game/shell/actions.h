// The action handlers through which GUI buttons reach the application. Each returns
// true only when the action replaced or closed the screen.
#pragma once

#include <cstdint>
#include <string>

#include "cvdx/cvdx_guiactions.h"

namespace cv {

bool ActionChangeGameMode(const ActionArgs* args);
bool ActionQuit(const ActionArgs* args);
bool ActionOpenFile(const ActionArgs* args);
bool ActionOpenWebsite(const ActionArgs* args);
bool ActionSelectProfile(const ActionArgs* args);
bool ActionChangeVolume(const ActionArgs* args);

// Installs the handlers above as the GUI's action words.
void RegisterGameActions();

// A path below the base directory: not absolute, no "..", printable characters only.
bool IsSafeInstallPath(const std::string& relative);

}  // namespace cv
