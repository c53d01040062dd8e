// The GUI manager: screens describe their controls in text files that players and
// modders may edit, so the reader accepts anything without crashing. The one Gui holds
// the elements and hot keys of the current screen; each tick it ticks the elements,
// hit-tests the mouse, fires hot keys and hands the keyboard to the focused box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_guiactions.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

class Sprite;
class Sample;
class Gui;

// Element flags (the FLAGS words ACTIVE, SELECTED, CLICKHOLD, STATIC; text boxes add
// the scroll words).
constexpr uint32_t kGuiActive = 0x1;
constexpr uint32_t kGuiSelected = 0x2;
constexpr uint32_t kGuiClickHold = 0x4;
constexpr uint32_t kGuiStatic = 0x8;
constexpr uint32_t kGuiScrollLeft = 0x10000;
constexpr uint32_t kGuiScrollRight = 0x20000;
constexpr uint32_t kGuiScrollBounce = 0x40000;
constexpr uint32_t kGuiScrollLoop = 0x80000;
constexpr uint32_t kGuiChanged = 0x200000;  // one tick: a choice or a confirmed entry

enum GuiKind : uint8_t {
    kGuiNone = 0,
    kGuiButton = 1,
    kGuiMenu = 2,
    kGuiRadioBox = 3,
    kGuiRadioGroup = 4,
    kGuiTextBox = 5,
    kGuiBlank = 6,
    kGuiListBox = 7,
};
const char* GuiKindName(uint8_t kind);

constexpr int kGuiPressTicks = 4;

// A position in the text of one description file. Words are read with ReadToken; the
// helpers keep an argument that ends its line from swallowing the next line.
struct GuiReader {
    std::string_view text;
    size_t pos = 0;
    std::string file;  // for messages
    Gui* gui = nullptr;

    bool Word(std::string& out);
    // The next word when the current line has one; false (nothing read) at its end.
    bool WordOnLine(std::string& out);
    // The rest of the current line (empty when the line ends here); never crosses a
    // line end.
    std::string RestOfLine();
    // Line numbers are counted on from the last one asked for, as problems come in
    // file order: a file full of them costs no more than one pass.
    int Line(size_t at) const;
    int Line() const { return Line(pos); }
    mutable size_t lineAt = 0;
    mutable int lineNumber = 1;
    // Hands a problem at offset `at` to the Gui being loaded (none: nothing).
    void Problem(size_t at, const std::string& message, bool unresolved) const;
};

class Font;
// FONT words: the names of the font table. Another name falls back to the yellow font
// as the table says, and is reported as unresolved.
Font* GuiFontByName(const std::string& name, const GuiReader& r, size_t at);
// A position or size word as a screen coordinate: its leading number when that fits 16
// bits, else none, reported (file, line, value) rather than wrapped.
std::optional<int> GuiCoordinate(const std::string& word, std::string_view property,
                                 const GuiReader& r, size_t at);

// Case-insensitive comparison of ASCII words.
bool GuiSameWord(std::string_view a, std::string_view b);

class GuiElement {
public:
    GuiElement() = default;
    virtual ~GuiElement() = default;
    GuiElement(const GuiElement&) = delete;
    GuiElement& operator=(const GuiElement&) = delete;

    virtual void OnHover(int x, int y) = 0;
    virtual bool OnPress(bool rightButton, int x, int y) = 0;
    // Reads the definition after the keyword, up to and including END.
    virtual bool Parse(GuiReader& r) = 0;
    // True when an action ran that may have replaced the whole GUI.
    virtual bool Tick() = 0;
    virtual void SetHoverCursor() {}
    virtual void Activate();
    virtual void Deactivate();
    // One property; its arguments come from r. False for an unknown name.
    virtual bool SetProperty(std::string_view name, GuiReader& r);
    virtual bool SetFlag(std::string_view word);
    virtual void MoveTo(int nx, int ny);
    // What dump-gui shows in quotes: the label or the text.
    virtual std::string Caption() const { return {}; }

    // Screens apply a property from a literal argument text, e.g. ("DATA", "1 0").
    bool SetProperty(std::string_view name, std::string_view args);

    // Strictly inside: the border is outside.
    bool Contains(int px, int py) const;
    bool IsClicked() const { return pressCountdown == 1; }
    bool Is(uint32_t flag) const { return (flags & flag) != 0; }

    Sprite* GetSprite() const { return sprite.Get(); }
    Sample* GetSound() const { return sound.Get(); }
    void SetSpriteFrame(int n);
    int SpriteFrame() const;  // -1 without a sprite
    void PlaySound();
    // The shared press: countdown, pressed frame, sound. False while one is counting.
    bool Press();
    // The tick of elements whose press toggles their selection (list and text boxes):
    // true in the tick the press completes.
    bool TickSelectionToggle();

    Watched<Sample> sound;
    int32_t pressCountdown = 0;
    Watched<Sprite> sprite;  // owned by the sprite manager
    uint32_t flags = 0;
    uint8_t kind = kGuiNone;
    int16_t x = 0, y = 0;
    int16_t width = 0, height = 0;
    uint32_t nameKey = 0;
    std::string name;
    Gui* owner = nullptr;

protected:
    // The words up to END, each handed to SetProperty. False when the text ended first.
    bool ParseProperties(GuiReader& r);
    // The element's name: the word after the keyword.
    void ReadName(GuiReader& r);
    void MakeSprite(const std::string& texture, int frames);
};

struct GuiHotKey {
    uint8_t keys[4] = {};
    GuiElement* target = nullptr;
};

// A problem the reader met: unknown words (skipped) or references that do not resolve.
struct GuiProblem {
    std::string file;
    int line = 0;
    std::string message;
    bool unresolved = false;  // a name that should exist does not
};

// The banner hook: makes the advert sprite of an ADVERT property (centre, path) and
// hands it to the sprite manager; false when it could not be made. Without one, the
// first ADVERT met after the hook was set (or cleared) logs that no banner is shown.
using GuiAdvertFactory = std::function<bool(int centreX, int centreY, const std::string& path)>;
void SetGuiAdvertFactory(GuiAdvertFactory factory);
const GuiAdvertFactory& GuiAdvertFactoryHook();
// Where the banner an ADVERT property names is read from: its path without ".mng". The
// factory and the file check both go through it, so they agree. Without one (or after
// clearing it): the name inside the base directory.
using GuiAdvertResolver = std::function<std::string(const std::string& name)>;
void SetGuiAdvertResolver(GuiAdvertResolver resolver);

class Gui {
public:
    Gui() = default;
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Reads base directory + path and adds its elements and hot keys.
    bool Load(const std::string& path);
    // The same from a text in memory (fileName names it in messages).
    bool LoadText(std::string_view text, const std::string& fileName);
    bool Tick();
    void ProcessInput();
    void DrawCaret();
    void Clear();

    // Top level and one level into menus and radio groups; never key 0.
    GuiElement* Find(uint32_t key) const;
    GuiElement* Find(std::string_view name) const;

    // Front first: the newest element.
    const std::vector<std::unique_ptr<GuiElement>>& Elements() const { return elements_; }
    const std::vector<std::unique_ptr<GuiHotKey>>& HotKeys() const { return hotKeys_; }
    // The focused element: the first SELECTED one, or none.
    GuiElement* Focused() const;

    // Counts Clear and Load calls: a walk that sees it change stops at once.
    uint64_t Generation() const { return generation_; }

    // Where the reader's problems go besides the log (the checker collects them).
    void SetProblemSink(std::function<void(const GuiProblem&)> sink) { sink_ = std::move(sink); }
    void Report(const GuiReader& r, size_t at, const std::string& message, bool unresolved);

private:
    void ParseText(GuiReader& r);
    void ParseTextEntry(GuiReader& r);
    void ParseHotKey(GuiReader& r);
    void KeyboardStep();
    GuiElement* TabWalk(GuiElement* focused);

    std::vector<std::unique_ptr<GuiElement>> elements_;
    std::vector<std::unique_ptr<GuiHotKey>> hotKeys_;
    bool hasDefaultCursor_ = false;
    uint64_t generation_ = 0;
    int loggedProblems_ = 0;  // of the file being read; the log takes only the first ones
    std::function<void(const GuiProblem&)> sink_;
};

// Makes an element for a keyword (BUTTON, MENU, ...); none for any other word.
std::unique_ptr<GuiElement> CreateGuiElement(std::string_view keyword);

// The one GUI of the program.
Gui& TheGui();

}  // namespace cv
