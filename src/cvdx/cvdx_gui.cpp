/*
 * Turns a GUI configuration text into elements, texts and hot keys, then feeds them ticks, mouse
 * and keys. Load reads a file and hands it to LoadText, whose GuiReader is passed down through
 * ParseText to the elements, each reading properties up to its END; problems found on the way go
 * to Gui::Report and reading carries on. New elements go to the front of one list, and that order
 * decides who ticks first, who is under the mouse and which of two equal names is found. Tick and
 * ProcessInput work from that list and the global Input. A generation counter, raised by loading
 * and by Clear, tells a running Tick that its list is no longer the one it started on.
 */
#include "cvdx/cvdx_gui.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <map>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_keys.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "cvutil/cvu_token.h"

namespace cv {

namespace {

constexpr uint8_t kKeyTab = 0x0F;
constexpr int kKeyRepeatTicks = 3;
constexpr int kLoggedProblemsMax = 100;
// Our files are a few kilobytes; a bound keeps a junk file from stalling the screen
// change (every element and hot-key target is looked up by walking the list).
constexpr size_t kGuiTextMax = 256 * 1024;

bool KeyDown(uint8_t code) {
    return (Input.keys[code] & 0x80) != 0;
}

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// A local static, so the table exists from its first use, even when a static initialiser elsewhere
// registers an action. Its keys must be upper case, because registering and finding both convert
// the word first.
std::map<std::string, GuiAction>& ActionTable() {
    static std::map<std::string, GuiAction> table = {
        {"ACTIVATEMENU", &GuiActionActivateMenu},
        {"GUIPROPERTY", &GuiActionGuiProperty},
        {"SCROLLLIST", &GuiActionScrollList},
    };
    return table;
}

GuiAdvertResolver& AdvertResolver() {
    static GuiAdvertResolver resolver;
    return resolver;
}

std::string ResolvedAdvert(const std::string& name) {
    // Without a resolver the name is simply taken as a path under the base directory.
    return AdvertResolver() ? AdvertResolver()(name) : BasePath(name);
}

// The banner's file: the resolved path plus ".mng", its file name in lower case.
bool AdvertFileExists(const std::string& path) {
    // The error_code form does not throw; a path that cannot be examined counts as a missing
    // banner.
    std::error_code ec;
    return std::filesystem::is_regular_file(AdvertFileName(path), ec);
}

// Without a banner maker the banner is said to be missing once, not on every screen.
bool g_advertMissingLogged = false;

GuiAdvertFactory& AdvertFactory() {
    static GuiAdvertFactory factory;
    return factory;
}

}  // namespace

// ------------------------------------------------------------------------ registry

void RegisterGuiAction(std::string_view word, GuiAction action) {
    // Registering a word again replaces its action, the built-in ones included.
    ActionTable()[ToUpper(word)] = action;
}

GuiAction FindGuiAction(std::string_view word) {
    auto it = ActionTable().find(ToUpper(word));
    return it == ActionTable().end() ? nullptr : it->second;
}

void SetGuiAdvertFactory(GuiAdvertFactory factory) {
    AdvertFactory() = std::move(factory);
    // A changed factory earns one new message, should it turn out to be empty.
    g_advertMissingLogged = false;
}
const GuiAdvertFactory& GuiAdvertFactoryHook() {
    return AdvertFactory();
}
void SetGuiAdvertResolver(GuiAdvertResolver resolver) {
    AdvertResolver() = std::move(resolver);
}

// The names are indexed by the element kind's number, so their order must follow the kind values;
// a new kind needs a name here and a higher bound.
const char* GuiKindName(uint8_t kind) {
    static const char* names[] = {"NONE",       "BUTTON",  "MENU",  "RADIOBOX",
                                  "RADIOGROUP", "TEXTBOX", "BLANK", "LISTBOX"};
    return kind < 8 ? names[kind] : "NONE";
}

bool GuiSameWord(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase(a, b);
}

// -------------------------------------------------------------------------- reader

namespace {

// Over-long words are cut by the word reader; say so, as a modder would want to know.
void NoteCut(const GuiReader& r, size_t start, const std::string& out) {
    // A word below the limit cannot have been cut. At the limit, the stretch of text it took is
    // compared with its length, after stepping over the blanks and line ends before it, which
    // would otherwise count as lost characters.
    if (out.size() < kTokenMax) return;
    size_t first = start;
    while (first < r.pos &&
           (IsSpaceOrTab(r.text[first]) || r.text[first] == '\n' || r.text[first] == '\r'))
        ++first;
    if (r.pos - first > out.size())
        r.Problem(first, "word longer than " + std::to_string(kTokenMax) + " characters cut",
                  false);
}

}  // namespace

bool GuiReader::Word(std::string& out) {
    if (pos >= text.size()) return false;
    const size_t start = pos;
    if (!ReadToken(text, out, false, pos)) return false;
    NoteCut(*this, start, out);
    return true;
}

// Stops in front of the line end instead of passing it, so a missing value does not swallow the
// first word of the next line. On false the position stays at that line end.
bool GuiReader::WordOnLine(std::string& out) {
    while (pos < text.size() && IsSpaceOrTab(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\0')
        return false;
    return Word(out);
}

// Gives an empty string when nothing is left on the line, and then leaves the line end unread.
std::string GuiReader::RestOfLine() {
    while (pos < text.size() && IsSpaceOrTab(text[pos])) ++pos;
    std::string out;
    if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\0')
        return out;
    const size_t start = pos;
    if (!ReadToken(text, out, true, pos)) out.clear();
    NoteCut(*this, start, out);
    return out;
}

void GuiReader::Problem(size_t at, const std::string& message, bool unresolved) const {
    // A reader without a Gui drops its problems; the SetProperty overload taking plain arguments
    // relies on this.
    if (gui) gui->Report(*this, at, message, unresolved);
}

std::optional<int> GuiCoordinate(const std::string& word, std::string_view property,
                                 const GuiReader& r, size_t at) {
    // Checked in 32 bits before the caller narrows to int16_t: 40000 would otherwise wrap to
    // -25536. An empty result tells the caller to keep the value it has.
    const int32_t v = LeadingInteger(word);
    if (v >= INT16_MIN && v <= INT16_MAX) return v;
    r.Problem(at,
              std::string(property) + " value " + word +
                  " is out of range (-32768 to 32767); the value before it is kept",
              true);
    return std::nullopt;
}

Font* GuiFontByName(const std::string& name, const GuiReader& r, size_t at) {
    // This list only decides whether to report; the font itself comes from FontByName. A name
    // added there must be added here too, or it is reported as unknown while it works.
    static const char* known[] = {"BIG", "32", "SMALL", "16", "BLACK", "BLUE", "WHITE", "YELLOW"};
    bool found = false;
    for (const char* k : known) found = found || GuiSameWord(name, k);
    if (!found) r.Problem(at, "font \"" + name + "\" is not a font name; yellow is used", true);
    return &FontByName(name);
}

int GuiReader::Line(size_t at) const {
    at = std::min(at, text.size());
    // A problem lies with the word that follows: skip to it.
    while (at < text.size() && (IsSpaceOrTab(text[at]) || text[at] == '\n' || text[at] == '\r'))
        ++at;
    // An earlier offset cannot use the remembered count, so counting starts again from the top.
    if (at < lineAt) {
        lineAt = 0;
        lineNumber = 1;
    }
    lineNumber += static_cast<int>(std::count(text.begin() + static_cast<long>(lineAt),
                                              text.begin() + static_cast<long>(at), '\n'));
    lineAt = at;
    return lineNumber;
}

// ------------------------------------------------------------------------- element

void GuiElement::Activate() {
    flags |= kGuiActive;
    if (Sprite* s = GetSprite()) {
        s->SetVisible(true);
        s->SetActive(true);
    }
}

void GuiElement::Deactivate() {
    flags &= ~kGuiActive;
    if (Sprite* s = GetSprite()) {
        s->SetVisible(false);
        s->SetActive(false);
    }
    // A press under way is dropped, so it cannot complete when the element is activated again. The
    // selected flag stays as it was.
    pressCountdown = 0;
}

// All four edges are outside: with x 10 and width 100 the hits are 11 to 109. An element of no
// width or height is never hit.
bool GuiElement::Contains(int px, int py) const {
    return px > x && px < x + width && py > y && py < y + height;
}

// The element's position is its top left corner while the sprite's is its centre, so both are set
// together here. Values outside 16 bits are cut by the casts.
void GuiElement::MoveTo(int nx, int ny) {
    x = static_cast<int16_t>(nx);
    y = static_cast<int16_t>(ny);
    if (Sprite* s = GetSprite()) {
        // Halves rounded toward minus infinity.
        s->x = static_cast<float>(x + (width >> 1));
        s->y = static_cast<float>(y + (height >> 1));
    }
}

void GuiElement::SetSpriteFrame(int n) {
    if (Sprite* s = GetSprite()) s->SetFrame(n);
}

int GuiElement::SpriteFrame() const {
    Sprite* s = GetSprite();
    return s ? s->GetFrame() : -1;
}

void GuiElement::PlaySound() {
    if (Sample* s = GetSound()) s->Play(128, -1, false);
}

// Starts the countdown that the tick runs down. Until it reaches zero further presses are refused,
// with no second sound, and false tells the caller so.
bool GuiElement::Press() {
    if (pressCountdown != 0) return false;
    pressCountdown = kGuiPressTicks;
    SetSpriteFrame(1);
    PlaySound();
    return true;
}

// True only on the tick that ends a press. With a countdown of 2 the first call leaves 1 and
// returns false; the second reaches 0, flips the selection with its frame, and returns true.
bool GuiElement::TickSelectionToggle() {
    if (pressCountdown > 0) {
        if (--pressCountdown == 0) {
            if (flags & kGuiSelected) {
                SetSpriteFrame(0);
                flags &= ~kGuiSelected;
            } else {
                SetSpriteFrame(2);
                flags |= kGuiSelected;
            }
            return true;
        }
        return false;
    }
    // Outside a press, an unselected element goes back to its resting frame every tick, which also
    // undoes any frame set in between, such as by hovering.
    if (!(flags & kGuiSelected)) SetSpriteFrame(0);
    return false;
}

// The centre comes from the position and size known at this moment, so POSITION and SIZE must
// stand before the image in the file; reading them later does not move the sprite. If creation
// fails the element keeps the sprite it had.
void GuiElement::MakeSprite(const std::string& texture, int frames) {
    auto s = std::make_unique<Sprite>();
    const float cx = static_cast<float>(x + (width >> 1));
    const float cy = static_cast<float>(y + (height >> 1));
    if (!s->Create(cx, cy, 0, frames, kSpriteScreenFixed | kSpriteKeyed, texture)) return;
    Sprite* added = Sprites().Add(std::move(s));
    // The sprite list owns the sprite; the element holds only a watched handle made with the
    // sprite's token.
    if (added) sprite = Watched<Sprite>(added, added->Token());
}

// True means the property word was known, even when its value was missing or bad and got reported.
// False means nothing was read for it, so the caller may try the word elsewhere or report it.
bool GuiElement::SetProperty(std::string_view prop, GuiReader& r) {
    std::string w;
    const size_t at = r.pos;
    auto number = [&](int16_t& into) {
        std::string t;
        const size_t numberAt = r.pos;
        if (!r.Word(t)) {
            // A value missing at the end of the text gives 0, while one out of range leaves the
            // field unchanged.
            into = 0;
            return;
        }
        if (auto v = GuiCoordinate(t, prop, r, numberAt)) into = static_cast<int16_t>(*v);
    };
    if (GuiSameWord(prop, "POSITION")) {
        number(x);
        number(y);
        return true;
    }
    if (GuiSameWord(prop, "SIZE")) {
        number(width);
        number(height);
        return true;
    }
    if (GuiSameWord(prop, "IMAGE") || GuiSameWord(prop, "IMAGE1")) {
        // IMAGE holds three frames, used here as 0 at rest, 1 pressed and 2 selected; IMAGE1 holds
        // a single one. The frames share the texture's height evenly: 90 rows give three of 30,
        // and 91 rows are reported.
        const int frames = GuiSameWord(prop, "IMAGE") ? 3 : 1;
        if (!r.Word(w)) return true;
        MakeSprite(w, frames);
        const Texture* t = Textures().FindTexture(NameKeyLower(w));
        if (!t)
            r.Problem(at, "texture \"" + w + "\" is not loaded", true);
        else if (t->height % frames != 0 || !GetSprite())
            r.Problem(at,
                      "texture \"" + w + "\" (" + std::to_string(t->height) +
                          " rows) does not divide into " + std::to_string(frames) + " frames",
                      true);
        return true;
    }
    if (GuiSameWord(prop, "ADVERT")) {
        if (!r.Word(w)) return true;
        const std::string path = ResolvedAdvert(w);
        // The disk is only looked at when there is a Gui to hear the answer.
        if (r.gui && !AdvertFileExists(path))
            r.Problem(at, "banner \"" + w + "\" is not installed", true);
        const GuiAdvertFactory& make = GuiAdvertFactoryHook();
        const int cx = x + (width >> 1), cy = y + (height >> 1);
        if (!make) {
            if (!g_advertMissingLogged)
                LogMessage("GUI: no advert banner yet; %s not shown\n", Printable(w).c_str());
            g_advertMissingLogged = true;
        } else if (!make(cx, cy, path)) {
            LogMessage("GUI: advert banner %s could not be made\n", Printable(w).c_str());
        }
        return true;
    }
    if (GuiSameWord(prop, "SOUND")) {
        if (!r.Word(w)) return true;
        Sample* s = Audio().FindSample(NameKeyLower(w));
        // An unknown name clears the earlier sound rather than keeping it.
        sound = s ? Watched<Sample>(s, s->Token()) : Watched<Sample>();
        if (!s) r.Problem(at, "sound \"" + w + "\" is not loaded", true);
        return true;
    }
    if (GuiSameWord(prop, "FLAGS")) {
        // The flag is the whole rest of the line, so blanks at its end must go or the comparison
        // in SetFlag fails.
        std::string f = r.RestOfLine();
        while (!f.empty() && IsSpaceOrTab(f.back())) f.pop_back();
        if (!SetFlag(f)) r.Problem(at, "unknown flag \"" + f + "\"", false);
        return true;
    }
    if (GuiSameWord(prop, "COMMENT")) {
        // The remark's words must be consumed here, or the property walk would take them for
        // properties.
        r.RestOfLine();
        return true;
    }
    return false;
}

bool GuiElement::SetProperty(std::string_view prop, std::string_view args) {
    GuiReader r;
    r.text = args;
    r.pos = 0;
    r.gui = nullptr;
    return SetProperty(prop, r);
}

// A word without a sign sets the flag, as + does; - clears it. Only the bit changes: unlike
// Activate and Deactivate, ACTIVE here does not show or hide the sprite.
bool GuiElement::SetFlag(std::string_view word) {
    bool set = true;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        set = word[0] == '+';
        word.remove_prefix(1);
    }
    uint32_t bit = 0;
    if (GuiSameWord(word, "ACTIVE"))
        bit = kGuiActive;
    else if (GuiSameWord(word, "SELECTED"))
        bit = kGuiSelected;
    else if (GuiSameWord(word, "CLICKHOLD"))
        bit = kGuiClickHold;
    else if (GuiSameWord(word, "STATIC"))
        bit = kGuiStatic;
    else
        return false;
    if (set)
        flags |= bit;
    else
        flags &= ~bit;
    return true;
}

// The name may be left out. END therefore cannot serve as a name, since it always closes the
// block.
void GuiElement::ReadName(GuiReader& r) {
    std::string w;
    const size_t at = r.pos;
    if (!r.Word(w)) return;
    if (GuiSameWord(w, "END")) {
        // A nameless element: give the END back to the property walk.
        r.pos = at;
        return;
    }
    name = w;
    nameKey = NameKey(w);
}

// Returns false when the text runs out before END; what was read so far stays in the element.
bool GuiElement::ParseProperties(GuiReader& r) {
    std::string w;
    for (;;) {
        const size_t at = r.pos;
        if (!r.Word(w)) {
            r.Problem(
                at, std::string(GuiKindName(kind)) + " " + name + " ends without END; kept as read",
                false);
            return false;
        }
        if (GuiSameWord(w, "END")) return true;
        // Only the unknown word itself is skipped. Its values are then tried as properties in
        // turn, so one bad line can give several reports.
        if (!SetProperty(w, r)) r.Problem(at, "unknown property \"" + w + "\" skipped", false);
    }
}

// ------------------------------------------------------------------------------ Gui

Gui& TheGui() {
    static Gui gui;
    return gui;
}

Gui::~Gui() {
    // Cleared by hand so that the elements' destructors run while the Gui's members still exist.
    elements_.clear();
    hotKeys_.clear();
}

void Gui::Report(const GuiReader& r, size_t at, const std::string& message, bool unresolved) {
    // The first hundred problems are logged, the next one gives the closing message, and later
    // ones are silent. The count must go on rising past the limit, or that message would repeat.
    GuiProblem p{r.file, r.Line(at), message, unresolved};
    // A file of nothing but junk must not flood the log; the checker still hears it all.
    if (loggedProblems_ < kLoggedProblemsMax)
        LogMessage("GUI %s line %i: %s\n", Printable(p.file).c_str(), p.line,
                   Printable(p.message).c_str());
    else if (loggedProblems_ == kLoggedProblemsMax)
        LogMessage("GUI %s: further problems not logged\n", Printable(p.file).c_str());
    ++loggedProblems_;
    if (sink_) sink_(p);
}

// Null for a word that names no element; ParseText then tries it as TEXT and HOTKEY.
std::unique_ptr<GuiElement> CreateGuiElement(std::string_view w) {
    if (GuiSameWord(w, "BUTTON")) return std::make_unique<GuiButton>();
    if (GuiSameWord(w, "MENU")) return std::make_unique<GuiMenu>();
    if (GuiSameWord(w, "RADIOBOX")) return std::make_unique<GuiRadioBox>();
    if (GuiSameWord(w, "RADIOGROUP")) return std::make_unique<GuiRadioGroup>();
    if (GuiSameWord(w, "TEXTBOX")) return std::make_unique<GuiTextBox>();
    if (GuiSameWord(w, "BLANK")) return std::make_unique<GuiBlank>();
    if (GuiSameWord(w, "LISTBOX")) return std::make_unique<GuiListBox>();
    return nullptr;
}

bool Gui::Load(const std::string& path) {
    // A file that cannot be read returns before LoadText, so the current screen's elements and
    // keys are untouched.
    auto data = ReadWholeFile(BasePath(path));
    if (!data) {
        LogMessage("Error creating GUI: configuration file %s does not exist!\n",
                   Printable(path).c_str());
        return false;
    }
    std::string text(data->begin(), data->end());
    return LoadText(text, path);
}

bool Gui::LoadText(std::string_view text, const std::string& fileName) {
    LogMessage("Loading configuration file %s\n", Printable(fileName).c_str());
    // Raising the generation stops a Tick whose element caused this load. The elements already
    // present are not removed: callers wanting a fresh screen call Clear first.
    ++generation_;
    loggedProblems_ = 0;
    CVDX_ClearKeys();
    Cursors().Select("defaultcur");
    hasDefaultCursor_ = true;
    GuiReader r;
    r.text = text.substr(0, kGuiTextMax);
    r.file = fileName;
    r.gui = this;
    if (text.size() > kGuiTextMax)
        LogMessage("GUI %s: longer than %zu bytes; only the start is read\n",
                   Printable(fileName).c_str(), kGuiTextMax);
    ParseText(r);
    return true;
}

void Gui::ParseText(GuiReader& r) {
    std::string w;
    for (;;) {
        const size_t at = r.pos;
        if (r.pos >= r.text.size() || !r.Word(w)) break;
        if (auto e = CreateGuiElement(w)) {
            e->owner = this;
            e->Parse(r);
            // Inserted only after its whole block is read, so it cannot be found by name before
            // that. At the front, a later element lies over earlier ones for the mouse and wins
            // among equal names.
            elements_.insert(elements_.begin(), std::move(e));
        } else if (GuiSameWord(w, "TEXT")) {
            ParseTextEntry(r);
        } else if (GuiSameWord(w, "HOTKEY")) {
            ParseHotKey(r);
        } else {
            Report(r, at, "unknown keyword \"" + w + "\" skipped", false);
        }
    }
    // A zero byte counts as the normal end of the text; any other leftover means the word reader
    // gave up.
    if (r.pos < r.text.size() && r.text[r.pos] != '\0')
        Report(r, r.pos, "reading stopped at a byte that cannot start a word", false);
}

void Gui::ParseTextEntry(GuiReader& r) {
    // The words to show stand on the TEXT line itself; with nothing there the text is empty and
    // the block is still read to its END.
    std::string text = r.RestOfLine();
    int px = ScreenWidth / 2, py = ScreenHeight / 2;
    Font* font = nullptr;
    uint32_t align = kTextCentred;
    std::string w;
    bool ended = false;
    while (true) {
        const size_t at = r.pos;
        if (!r.Word(w)) break;
        if (GuiSameWord(w, "END")) {
            ended = true;
            break;
        }
        if (GuiSameWord(w, "POSITION")) {
            std::string a, b;
            const size_t aAt = r.pos;
            r.Word(a);
            const size_t bAt = r.pos;
            r.Word(b);
            // Each coordinate is judged alone: if only the second is out of range, the first still
            // takes effect.
            if (auto v = GuiCoordinate(a, w, r, aAt)) px = *v;
            if (auto v = GuiCoordinate(b, w, r, bAt)) py = *v;
        } else if (GuiSameWord(w, "FONT")) {
            r.Word(w);
            font = GuiFontByName(w, r, at);
        } else if (GuiSameWord(w, "ALIGN")) {
            r.Word(w);
            if (GuiSameWord(w, "LEFT"))
                align = 0;
            else if (GuiSameWord(w, "RIGHT"))
                align = kTextRightAligned;
            else
                align = kTextCentred;
        } else {
            Report(r, at, "unknown TEXT property \"" + w + "\" skipped", false);
        }
    }
    if (!ended) Report(r, r.pos, "TEXT ends without END; kept as read", false);
    // Without a FONT line the default font stands in rather than nothing.
    if (!font) font = &GetFont(FontId::Black);
    // The item goes to the text list and not into elements_, so Find, Tick and Clear in this class
    // do not reach it.
    Texts().Add(TextItem::Create(px, py, kTextVisible | align, text, font));
}

void Gui::ParseHotKey(GuiReader& r) {
    auto hk = std::make_unique<GuiHotKey>();
    std::string w;
    int count = 0;
    bool ended = false;
    while (true) {
        const size_t at = r.pos;
        if (!r.Word(w)) break;
        if (GuiSameWord(w, "END")) {
            ended = true;
            break;
        }
        if (GuiSameWord(w, "TARGET")) {
            const size_t nameAt = r.pos;
            if (!r.Word(w)) break;
            // Only elements already in the list are found, so a HOTKEY block must follow its
            // target. Members of menus and radio groups count too.
            if (GuiElement* e = Find(NameKey(w)))
                hk->target = e;
            else
                Report(r, nameAt, "hot key target \"" + w + "\" is not defined before it", true);
            continue;
        }
        auto code = KeyCodeByName(w);
        if (!code) {
            Report(r, at, "unknown key name \"" + w + "\" skipped", true);
            continue;
        }
        // A combination has at most four keys; further valid names are read and ignored.
        if (count < 4) hk->keys[count++] = static_cast<uint8_t>(*code);
    }
    if (!ended) Report(r, r.pos, "HOTKEY ends without END; kept as read", false);
    // Kept even without a target or keys; KeyboardStep passes over such entries.
    hotKeys_.insert(hotKeys_.begin(), std::move(hk));
}

bool Gui::Tick() {
    // Remembered before any element runs, to be compared after each one. The element pointer may
    // be dangling once Tick returns, so it must not be used after that call.
    const uint64_t generation = generation_;
    for (size_t i = 0; i < elements_.size(); ++i) {
        GuiElement* e = elements_[i].get();
        if (!(e->flags & kGuiActive)) continue;
        const bool stop = e->Tick();
        // An action may have cleared this list (a screen switch, even a failed one):
        // the old elements are gone and must not be walked further.
        if (stop || generation != generation_) return true;
    }
    return false;
}

// The first selected element of any kind, active or not, so callers check kind and flags
// themselves.
GuiElement* Gui::Focused() const {
    for (const auto& e : elements_)
        if (e->flags & kGuiSelected) return e.get();
    return nullptr;
}

// Moves the focus to the next element able to take it. Of three elements with the focus at index
// 1, it tries 2, 0 and then 1 itself, so a lone text box gets its focus back. Text and list boxes
// are selected on the way; other kinds are returned only if already selected.
GuiElement* Gui::TabWalk(GuiElement* focused) {
    const size_t n = elements_.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i)
        if (elements_[i].get() == focused) start = i;
    // One full cycle at most: with nothing to take the focus the walk ends.
    for (size_t step = 1; step <= n; ++step) {
        GuiElement* e = elements_[(start + step) % n].get();
        if (!(e->flags & kGuiActive) || (e->flags & kGuiStatic)) continue;
        if (e->kind == kGuiTextBox || e->kind == kGuiListBox) {
            e->SetSpriteFrame(2);
            e->flags |= kGuiSelected;
        }
        if (e->flags & kGuiSelected) return e;
    }
    return nullptr;
}

void Gui::KeyboardStep() {
    // While the delay runs, hot keys, Tab and typing are all held back.
    if (Input.keyDelay != 0) return;
    for (size_t i = 0; i < hotKeys_.size(); ++i) {
        GuiHotKey& hk = *hotKeys_[i];
        // The first slot must hold a key; a zero in the other three means unused. An entry with no
        // keys would otherwise count as pressed all the time.
        if (hk.keys[0] == 0 || !KeyDown(hk.keys[0])) continue;
        bool all = true;
        for (int k = 1; k < 4; ++k)
            if (hk.keys[k] != 0 && !KeyDown(hk.keys[k])) all = false;
        if (!all || !hk.target || !(hk.target->flags & kGuiActive)) continue;
        // Passed on as a press without the second mouse button. The loop goes on, so several hot
        // keys can fire in one step.
        hk.target->OnPress(false, Input.mouseX, Input.mouseY);
    }
    GuiElement* focused = Focused();
    if (!focused) return;
    if (KeyDown(kKeyTab)) {
        Input.keyDelay = kKeyRepeatTicks;
        // The old box must lose its selection before the walk, or two would be selected and
        // Focused would keep finding whichever comes first.
        if (focused->kind == kGuiTextBox || focused->kind == kGuiListBox) {
            focused->SetSpriteFrame(0);
            focused->flags &= ~kGuiSelected;
        }
        focused = TabWalk(focused);
        if (!focused) return;
    }
    if (!(focused->flags & kGuiActive) || (focused->flags & kGuiStatic)) return;
    if (focused->kind == kGuiTextBox) static_cast<GuiTextBox*>(focused)->HandleKeys();
    if (focused->kind == kGuiListBox) static_cast<GuiListBox*>(focused)->HandleKeys();
}

void Gui::ProcessInput() {
    const bool clicked = Input.buttonPressed[0] != 0 || Input.buttonPressed[1] != 0;
    const int mx = Input.mouseX, my = Input.mouseY;
    GuiElement* hovered = nullptr;
    for (const auto& e : elements_) {
        // The first match ends the search, so where elements overlap only the one nearest the
        // front of the list gets the mouse.
        if ((e->flags & kGuiActive) && !(e->flags & kGuiStatic) && e->Contains(mx, my)) {
            hovered = e.get();
            break;
        }
    }
    if (clicked) {
        for (const auto& e : elements_) {
            // A click closes every active menu and takes the focus from every box except the
            // element under the mouse. Other kinds, such as radio boxes, keep their selection.
            if (e.get() == hovered) continue;
            if (e->kind == kGuiMenu) {
                if (e->flags & kGuiActive) e->Deactivate();
            } else if ((e->flags & kGuiSelected) &&
                       (e->kind == kGuiTextBox || e->kind == kGuiListBox)) {
                e->SetSpriteFrame(0);
                e->flags &= ~kGuiSelected;
            }
        }
    } else {
        KeyboardStep();
    }
    if (!hovered) {
        // After Clear the flag is down until the next load, so the cursor is left alone between
        // screens.
        if (hasDefaultCursor_) Cursors().Select("defaultcur");
        return;
    }
    const bool held = Input.mouseButtons[0] != 0 || Input.mouseButtons[1] != 0;
    // A click presses once; an element with CLICKHOLD is pressed again on every call while a
    // button stays down.
    if (clicked || ((hovered->flags & kGuiClickHold) && held))
        hovered->OnPress(Input.buttonPressed[1] != 0, mx, my);
    else
        hovered->OnHover(mx, my);
    hovered->SetHoverCursor();
}

void Gui::DrawCaret() {
    for (const auto& e : elements_)
        if (e->kind == kGuiTextBox) static_cast<GuiTextBox*>(e.get())->DrawCaret(0, 0, 0);
}

void Gui::Clear() {
    // Tells a Tick in progress to stop, since the elements it walks are about to go.
    ++generation_;
    hasDefaultCursor_ = false;
    // Moved out first: a destructor that reaches back into the Gui finds it empty.
    auto elements = std::move(elements_);
    // The two locals are destroyed in reverse order at the end of the function: the hot keys
    // first, then the elements they point at.
    auto hotKeys = std::move(hotKeys_);
    elements_.clear();
    hotKeys_.clear();
}

GuiElement* Gui::Find(uint32_t key) const {
    // Zero stands for no name and must not match elements that have none.
    if (key == 0) return nullptr;
    for (const auto& e : elements_) {
        if (e->nameKey == key) return e.get();
        // Members are searched right after their own menu or group, so a member of a newer menu is
        // found before an older element with the same key.
        if (e->kind == kGuiMenu)
            for (GuiElement* m : static_cast<GuiMenu*>(e.get())->Members())
                if (m->nameKey == key) return m;
        if (e->kind == kGuiRadioGroup)
            for (GuiElement* m : static_cast<GuiRadioGroup*>(e.get())->Members())
                if (m->nameKey == key) return m;
    }
    return nullptr;
}

GuiElement* Gui::Find(std::string_view n) const {
    return Find(NameKey(n));
}

}  // namespace cv
