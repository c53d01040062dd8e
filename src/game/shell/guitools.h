// The game's side of the GUI toolkit: the action words, the banner link hook, the
// headless script commands that drive screens by element name, and the checker of GUI
// description files.
#pragma once

#include <string>
#include <vector>

namespace cv {

// Action words, the banner hook and the script commands "press", "dump-gui",
// "dump-texts", "state", "if-state" and "clipboard"; run at start-up before any GUI file or script
// is read.
void InstallGuiToolkit();

// One line per element of the current GUI (members of menus and groups after their
// parent): gui: NAME KIND X Y W H FLAGS "LABEL OR TEXT".
std::vector<std::string> DumpGuiLines();
// One line per visible text of the text list, oldest first: text: X Y "TEXT".
std::vector<std::string> DumpTextLines();

// tiltmatch --check-gui: loads each file (all of brc/*.brc when none is named) against
// the installed texture sets, sample sets and fonts and reports every reference that does
// not resolve. 0 when none was found, 1 otherwise, 2 when a file cannot be read.
int RunGuiCheck(const std::vector<std::string>& files, const std::string& settingsPath);

}  // namespace cv
