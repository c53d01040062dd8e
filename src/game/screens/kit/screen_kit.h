// The screen kit: what every screen does the same way. Loading and ticking the GUI,
// looking up elements by name, texts and screen-fixed sprites, rewriting a button's
// target, and the one teardown that every Leave and every exit path of the shell uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"

namespace cv {

class GuiElement;
class Sprite;
class TextItem;

// Loads a GUI description file into the current GUI (the screen's own first, then the
// console). False when it cannot be loaded (logged).
bool LoadScreenGui(const std::string& path);
// Gui::Tick and, when it did not act, Gui::ProcessInput.
void TickScreenGui();
// The keyboard, then the GUI: what a screen's HandleInput does unless it needs more.
// False when the input left the screen (a GUI action changed the state): the caller's
// own elements are gone, and what is current now is another screen's GUI.
bool StandardScreenInput();
// The banner element of the screen just loaded gets the banner's link.
void RefreshScreenBanner();

// Stops the samples and clears the task list, the GUI, the texts, the sprites and the
// scenery objects: what a screen leaves behind when it goes.
void TeardownScreen();

// An element of the current GUI by name; a missing one is logged as
// "SCREEN: no element NAME in the GUI".
GuiElement* FindScreenElement(std::string_view screen, std::string_view name);
// A button of the current GUI; anything else of that name is logged and deactivated.
GuiElement* FindScreenButton(std::string_view screen, std::string_view name);
// An element of a given kind (GuiTextBox, GuiListBox, ...); one of another kind is
// logged as "SCREEN: NAME is not a KIND" and counts as missing.
template <typename T>
T* FindScreenElementOf(std::string_view screen, std::string_view name, std::string_view kind);
void LogWrongElementKind(std::string_view screen, std::string_view name, std::string_view kind);
void SetElementActive(std::string_view screen, std::string_view name, bool active);
// Whether the element of that name is active and was clicked this tick (quietly false
// when it is missing: its absence was logged when the screen looked it up).
bool ElementClicked(std::string_view name);
// A button's label; false when the element is missing or not a button.
bool SetButtonLabel(std::string_view screen, std::string_view name, std::string_view label);
// A button's CHANGEGAMEMODE target: its DATA becomes "STATE 0".
void SetButtonTarget(std::string_view screen, std::string_view name, int state);
void SetElementTarget(GuiElement* element, int state);

// What a name may take on the name plate ("textback3", 188 wide): a margin each side.
constexpr int kNamePlateTextWidth = 172;

// A text on the text list, visible, in the given alignment (kTextCentred, ...).
TextItem* AddScreenText(int x, int y, uint32_t align, std::string_view text, FontId font);
// A screen-fixed, colour-keyed sprite of a texture on the sprite list; extra flags are
// added to those. Null (logged as "SCREEN: no texture NAME") when the texture is missing.
Sprite* AddScreenSprite(std::string_view screen, const std::string& texture, float x, float y,
                        uint32_t extraFlags = 0);
std::unique_ptr<Sprite> MakeScreenSprite(std::string_view screen, const std::string& texture,
                                         float x, float y, uint32_t extraFlags = 0);

template <typename T>
T* FindScreenElementOf(std::string_view screen, std::string_view name, std::string_view kind) {
    GuiElement* e = FindScreenElement(screen, name);
    auto* typed = dynamic_cast<T*>(e);
    if (e && !typed) LogWrongElementKind(screen, name, kind);
    return typed;
}

}  // namespace cv
