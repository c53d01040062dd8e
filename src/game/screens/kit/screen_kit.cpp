/*
 * Gives screens a thin layer over the shared GUI, text list, sprite list and sound. Lookups go
 * through FindScreenElement, which logs a missing name under the screen's own name, and the button
 * helpers build on it. Elements, texts and sprites live in those shared lists, so the pointers
 * handed to a screen are good only until TeardownScreen empties them.
 */
#include "game/screens/kit/screen_kit.h"

#include <string>

#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/scene/scenery.h"
#include "game/scene/taskman.h"
#include "game/screens/kit/gamestate.h"
#include "game/services/incoming.h"

namespace cv {

namespace {

// The log's %s needs a terminated string, which a string_view does not promise; the temporary copy
// lasts until the log call returns.
std::string Str(std::string_view s) {
    return std::string(s);
}

}  // namespace

bool LoadScreenGui(const std::string& path) {
    return TheGui().Load(path);
}

void TickScreenGui() {
    if (!TheGui().Tick()) TheGui().ProcessInput();
}

bool StandardScreenInput() {
    // Kept only for comparing, never dereferenced. A screen that is left is retired rather than
    // freed at once, so its successor cannot turn up at the same address and pass for it.
    const Screen* before = CurrentScreen();
    CVDX_ReadKeyboard();
    TickScreenGui();
    return CurrentScreen() == before;
}

void RefreshScreenBanner() {
    RefreshBanner();
}

// LeaveCurrentScreen calls this after the screen's Leave, so that hook can still reach its
// elements and texts. The screen object itself lives on until ReleaseLeftScreens, but its raw
// pointers into these lists must not be used any more.
void TeardownScreen() {
    Audio().StopAllSamples();
    Tasks.Clear();
    TheGui().Clear();
    Texts().Clear();
    ClearSpritesAndEffects();
}

GuiElement* FindScreenElement(std::string_view screen, std::string_view name) {
    GuiElement* e = TheGui().Find(Str(name));
    if (!e) LogMessage("%s: no element %s in the GUI\n", Str(screen).c_str(), Str(name).c_str());
    return e;
}

GuiElement* FindScreenButton(std::string_view screen, std::string_view name) {
    GuiElement* e = FindScreenElement(screen, name);
    if (e && e->kind != kGuiButton) {
        LogMessage("%s: %s is not a button\n", Str(screen).c_str(), Str(name).c_str());
        e->Deactivate();
        return nullptr;
    }
    return e;
}

void SetElementActive(std::string_view screen, std::string_view name, bool active) {
    if (GuiElement* e = FindScreenElement(screen, name)) active ? e->Activate() : e->Deactivate();
}

bool ElementClicked(std::string_view name) {
    GuiElement* e = TheGui().Find(Str(name));
    return e && e->Is(kGuiActive) && e->IsClicked();
}

bool SetButtonLabel(std::string_view screen, std::string_view name, std::string_view label) {
    GuiElement* e = FindScreenElement(screen, name);
    // A null element casts to null, so missing and wrong-kind elements share the branch below;
    // only the wrong kind is logged there, as the lookup has already reported a missing one.
    auto* button = dynamic_cast<GuiButton*>(e);
    if (!button) {
        if (e) LogMessage("%s: %s is not a button\n", Str(screen).c_str(), Str(name).c_str());
        return false;
    }
    button->SetLabel(Str(label));
    return true;
}

void SetElementTarget(GuiElement* element, int state) {
    if (element) element->SetProperty("DATA", std::to_string(state) + " 0");
}

void SetButtonTarget(std::string_view screen, std::string_view name, int state) {
    // A failed lookup is logged and yields null, which SetElementTarget ignores.
    SetElementTarget(FindScreenElement(screen, name), state);
}

void LogWrongElementKind(std::string_view screen, std::string_view name, std::string_view kind) {
    LogMessage("%s: %s is not a %s\n", Str(screen).c_str(), Str(name).c_str(), Str(kind).c_str());
}

TextItem* AddScreenText(int x, int y, uint32_t align, std::string_view text, FontId font) {
    return Texts().Add(TextItem::Create(x, y, kTextVisible | align, text, &GetFont(font)));
}

std::unique_ptr<Sprite> MakeScreenSprite(std::string_view screen, const std::string& texture,
                                         float x, float y, uint32_t extraFlags) {
    auto s = std::make_unique<Sprite>();
    if (!s->Create(x, y, 0, 1, kSpriteScreenFixed | kSpriteKeyed | extraFlags, texture)) {
        LogMessage("%s: no texture %s\n", Printable(Str(screen)).c_str(),
                   Printable(texture).c_str());
        return nullptr;
    }
    return s;
}

Sprite* AddScreenSprite(std::string_view screen, const std::string& texture, float x, float y,
                        uint32_t extraFlags) {
    auto s = MakeScreenSprite(screen, texture, x, y, extraFlags);
    // The list takes ownership, so the pointer returned is only for reaching the sprite and must
    // not be deleted by the caller.
    return s ? Sprites().Add(std::move(s)) : nullptr;
}

}  // namespace cv
