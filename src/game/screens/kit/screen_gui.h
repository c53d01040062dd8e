// The one GUI as the screens use it: load a screen's description files, tick it.
#pragma once

#include <string>

namespace cv {

// Loads a GUI description file into the current GUI (the screen's own first, then the
// console). False when it cannot be loaded (logged).
bool LoadScreenGui(const std::string& path);
// Gui::Tick and, when it did not act, Gui::ProcessInput.
void TickScreenGui();

}  // namespace cv
