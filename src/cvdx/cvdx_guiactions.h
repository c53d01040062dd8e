// The words a button's CALLBACK names. The toolkit's own (ACTIVATEMENU, GUIPROPERTY,
// SCROLLLIST) are built in; the application installs the rest (CHANGEGAMEMODE, QUIT,
// OPENFILE, OPENWEBSITE, SELECTPROFILE, CHANGEVOLUME) at start-up, before any file is
// read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

struct ActionArgs {
    int32_t number = 0;
    std::string text;
};

// True only when the action replaced or closed the screen.
using GuiAction = bool (*)(const ActionArgs* args);

// Words compare without regard to case; a later registration replaces an earlier one.
void RegisterGuiAction(std::string_view word, GuiAction action);
// None for a word nobody registered.
GuiAction FindGuiAction(std::string_view word);

bool GuiActionActivateMenu(const ActionArgs* args);
bool GuiActionGuiProperty(const ActionArgs* args);
bool GuiActionScrollList(const ActionArgs* args);

}  // namespace cv
