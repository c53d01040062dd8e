/*
 * Ties the GUI toolkit to the game's actions, banner and script commands, and checks GUI
 * description files without a real display. A script command hands back a result that holds either
 * an error with an exit code or an expansion into further commands; that is how press turns an
 * element's name into mouse commands. RunGuiCheck sets up a headless platform with the installed
 * sets and fonts, loads one file after another into the shared TheGui() and counts the problems
 * that reach its sink. The dump functions read the same shared GUI and text list.
 */
#include "game/shell/guitools.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/screens/kit/gamestate.h"
#include "game/services/banner.h"
#include "game/services/incoming.h"
#include "game/services/script.h"
#include "game/services/settings.h"
#include "game/shell/actions.h"
#include "game/shell/screens.h"
#include "platform/platform_headless.h"

namespace cv {

namespace {

// Cuts spaces and tabs only; a text of nothing else gives an empty string.
std::string Trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Quotes and backslashes become apostrophes, control characters "\xNN", so that a line
// is always one line and its text ends at the closing quote.
std::string Quoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A plain char above 0x7F may be negative and would then count as a control character in
        // the test below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\'';
        } else if (u < 0x20 || u == 0x7F) {
            // Room for four characters and the terminator: a tab becomes \x09.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void AppendLine(std::vector<std::string>& out, const GuiElement& e) {
    const std::string caption = Quoted(e.Caption());
    char line[512];
    // A nameless element is shown as "-", so that the fields after it keep their positions in the
    // line.
    const std::string name = e.name.empty() ? "-" : Printable(e.name);
    std::snprintf(line, sizeof line, "gui: %s %s %i %i %i %i 0x%X \"%s\"", name.c_str(),
                  GuiKindName(e.kind), e.x, e.y, e.width, e.height, static_cast<unsigned>(e.flags),
                  caption.c_str());
    out.emplace_back(line);
}

// Expands to a click on the middle of the element: at 100, 40 with a size of 61 by 20 it gives
// "move 130 50", then button down, a wait of 1 and button up. An empty name is treated like an
// unknown one and fails with code 3.
ScriptCommandResult PressCommand(const std::string& args) {
    ScriptCommandResult r;
    const std::string name = Trimmed(args);
    GuiElement* e = name.empty() ? nullptr : TheGui().Find(name);
    if (!e) {
        r.error = "press: no element \"" + name + "\" in the current screen";
        r.exitCode = 3;
        return r;
    }
    const int cx = e->x + (e->width >> 1), cy = e->y + (e->height >> 1);
    r.expansion = {"move " + std::to_string(cx) + " " + std::to_string(cy), "down left", "wait 1",
                   "up left"};
    return r;
}

ScriptCommandResult DumpTextsCommand(const std::string&) {
    for (const std::string& line : DumpTextLines()) std::fprintf(stderr, "%s\n", line.c_str());
    return {};
}

ScriptCommandResult DumpGuiCommand(const std::string&) {
    for (const std::string& line : DumpGuiLines()) std::fprintf(stderr, "%s\n", line.c_str());
    return {};
}

// state N [PAGE]: enters a state between ticks, as a button's CHANGEGAMEMODE would, so
// that a screen can be tried before the screens that lead to it exist.
ScriptCommandResult StateCommand(const std::string& args) {
    ScriptCommandResult r;
    std::istringstream in(args);
    int state = 0, page = 0;
    std::string rest;
    // The page may be absent: reading it then fails at the end of the text, which is allowed, and
    // page stays 0. So "3" and "3 2" are accepted, while "3 x" and "3 2 1" are refused.
    if (!(in >> state) || (!(in >> page) && !in.eof()) || (in >> rest)) {
        r.error = "state needs a state number and, for state 3, a page";
        r.exitCode = 2;
        return r;
    }
    // Must be set before the switch, because SetGameState picks the hooks of state 3 by it.
    // Without a page the one last used is kept; a page such as 3, which has no hooks, ends at the
    // titles.
    if (state == kStateOptions && page != 0) OptionsPage = page;
    if (!FindScreen(state)) {
        r.error = "state: no screen for state " + std::to_string(state);
        r.exitCode = 3;
        return r;
    }
    SetGameState(state);
    return r;
}

// if-state N COMMAND: runs COMMAND only while state N shows, for a script that cannot
// know beforehand whether a screen comes (the level-up message after some results only).
ScriptCommandResult IfStateCommand(const std::string& args) {
    ScriptCommandResult r;
    std::istringstream in(args);
    int state = 0;
    std::string command;
    // std::ws drops the blanks before the command and getline keeps those inside it, so "11 press
    // OK" gives state 11 and the command "press OK".
    if (!(in >> state) || !std::getline(in >> std::ws, command) || command.empty()) {
        r.error = "if-state needs a state number and a command";
        r.exitCode = 2;
        return r;
    }
    // In any other state the expansion stays empty and no error is set, so the script simply goes
    // on.
    if (GameState == state) r.expansion = {command};
    return r;
}

// clipboard TEXT: the headless clipboard's text; "\n", "\t" and "\\" stand for a line
// break, a tab and a backslash.
ScriptCommandResult ClipboardCommand(const std::string& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (args[i] != '\\' || i + 1 == args.size()) {
            text += args[i];
            continue;
        }
        // Steps over the escaped character as well. One without a special meaning stands for
        // itself, which is also how a doubled backslash becomes a single one.
        const char e = args[++i];
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    platform::Get().SetClipboardText(text);
    return {};
}

// The element names that the screens look up in each file, from their descriptors; every
// screen's console carries the banner.
std::map<std::string, std::vector<std::string>> LookedUpNames() {
    std::map<std::string, std::vector<std::string>> names = {{"console.brc", {kBannerElement}}};
    for (const ScreenDescriptor* d : AllScreens())
        for (const std::string& file : d->guiFiles) {
            // Keys are bare file names in lower case. RunGuiCheck builds its key in the same way,
            // and the two must agree or the lookup finds nothing.
            const std::string base =
                ToLower(std::filesystem::path(NativePath(file)).filename().string());
            // A descriptor does not say which of its files holds which element, so its names are
            // expected in each of them. The console is left out of this and is checked for the
            // banner only.
            if (base == "console.brc") continue;
            auto& list = names[base];
            list.insert(list.end(), d->elements.begin(), d->elements.end());
        }
    return names;
}

// Every set under gfx/ (or sfx/): archives and folders alike, by name.
std::vector<std::string> InstalledSets(const std::string& folder) {
    // The set merges a folder and an archive of the same name and gives the names in sorted order.
    std::set<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that is missing gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(BasePath(folder), ec)) {
        const std::filesystem::path& p = entry.path();
        if (entry.is_directory(ec))
            names.insert(ToLower(p.filename().string()));
        else if (ToLower(p.extension().string()) == ".cva")
            names.insert(ToLower(p.stem().string()));
    }
    return {names.begin(), names.end()};
}

}  // namespace

std::vector<std::string> DumpGuiLines() {
    std::vector<std::string> out;
    for (const auto& e : TheGui().Elements()) {
        AppendLine(out, *e);
        std::vector<GuiElement*> members;
        // The kind vouches for the real type, which is what permits the static_cast here and in
        // the next line.
        if (e->kind == kGuiMenu) members = static_cast<GuiMenu*>(e.get())->Members();
        if (e->kind == kGuiRadioGroup) members = static_cast<GuiRadioGroup*>(e.get())->Members();
        for (GuiElement* m : members) AppendLine(out, *m);
    }
    return out;
}

std::vector<std::string> DumpTextLines() {
    std::vector<std::string> out;
    for (const auto& t : Texts().Items()) {
        if (!(t->flags & kTextVisible)) continue;
        out.push_back("text: " + std::to_string(t->x) + " " + std::to_string(t->y) + " \"" +
                      Quoted(t->Text()) + "\"");
    }
    return out;
}

void InstallGuiToolkit() {
    RegisterGameActions();
    // The game and --check-gui find banners alike: a received one in the user directory.
    SetGuiAdvertResolver(ResolveAdvertPath);
    // The banner's link becomes the DATA of the current screen's banner button.
    SetRefreshBannerHook([](std::string_view element, const std::string& data) {
        // The element is looked up at each call, so nothing happens when the current screen has no
        // banner button.
        if (GuiElement* e = TheGui().Find(element)) e->SetProperty("DATA", std::string_view(data));
    });
    RegisterScriptCommand("press", PressCommand);
    RegisterScriptCommand("dump-gui", DumpGuiCommand);
    RegisterScriptCommand("dump-texts", DumpTextsCommand);
    RegisterScriptCommand("state", StateCommand);
    RegisterScriptCommand("if-state", IfStateCommand);
    RegisterScriptCommand("clipboard", ClipboardCommand);
}

// The result is 2 when there is no display or a file cannot be read, which outranks the 1 for
// unresolved references. Warnings are counted and printed but leave the result at 0.
int RunGuiCheck(const std::vector<std::string>& files, const std::string& settingsPath) {
    auto headless = std::make_unique<platform::HeadlessPlatform>();
    platform::Install(std::move(headless));
    InitNameKeys();
    InstallGuiToolkit();
    platform::Get().CreateGameWindow("check-gui", 700, 300);
    ReadSettingsAndDirectories(settingsPath.empty() ? DefaultSettingsPath() : settingsPath);
    int code = 0;
    if (CVDX_InitDDraw(700, 300, platform::PixelLayout::RGB32, 1) != 0) {
        std::fprintf(stderr, "check-gui: no display\n");
        // Input, audio, textures and fonts are not set up yet at this point, so only the platform
        // has to be undone.
        platform::Uninstall();
        return 2;
    }
    CVDX_InitInput(3);
    Audio().Init();
    // Sets and fonts come before the first description file, because references in it are checked
    // against what is loaded.
    for (const std::string& set : InstalledSets("gfx")) Textures().LoadSet(set);
    for (const std::string& set : InstalledSets("sfx")) Audio().LoadSampleSet(set);
    CreateFonts();

    std::vector<std::string> names = files;
    if (names.empty()) {
        // The bare file names get their "brc\" prefix back, so that BasePath can find them in the
        // loop below.
        for (const std::string& f : ListMatchingFiles(BasePath("brc\\"), "*.brc"))
            names.push_back("brc\\" + std::filesystem::path(f).filename().string());
    }
    int unresolved = 0, warnings = 0;
    const auto lookedUp = LookedUpNames();
    for (const std::string& file : names) {
        std::string path = file;
        // A file that exists under the name as given wins over one in the game's base folder.
        if (!std::filesystem::exists(path)) path = BasePath(file);
        auto data = ReadWholeFile(path);
        if (!data) {
            std::printf("%s: cannot be read\n", Printable(file).c_str());
            code = 2;
            continue;
        }
        TheGui().SetProblemSink([&](const GuiProblem& p) {
            std::printf("%s:%i: %s%s\n", Printable(p.file).c_str(), p.line,
                        p.unresolved ? "" : "warning: ", Printable(p.message).c_str());
            (p.unresolved ? unresolved : warnings)++;
        });
        TheGui().LoadText(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), file);
        const std::string base =
            ToLower(std::filesystem::path(NativePath(file)).filename().string());
        // These names are asked for by the screens' code, so loading the file alone would not show
        // that one is absent. They are looked up while the file's elements are still loaded.
        if (auto it = lookedUp.find(base); it != lookedUp.end()) {
            for (const std::string& n : it->second) {
                if (TheGui().Find(n)) continue;
                // An absent element has no line to point at, hence the 0.
                std::printf("%s:0: element \"%s\" that the screen looks up is missing\n",
                            Printable(file).c_str(), Printable(n).c_str());
                ++unresolved;
            }
        }
        // The sink holds references to this function's counters and must not outlive them.
        TheGui().SetProblemSink(nullptr);
        // Everything the file brought in goes before the next one loads; otherwise Find could hit
        // an element of the file before and hide a missing one.
        TheGui().Clear();
        Sprites().Clear();
        Texts().Clear();
    }
    std::printf("check-gui: %zu files, %i unresolved, %i warnings\n", names.size(), unresolved,
                warnings);
    // A 2 from an unreadable file is kept, even when other files have unresolved references.
    if (unresolved > 0 && code == 0) code = 1;
    // Texts and sprites go before the textures and fonts, and the platform, which was installed
    // first, goes last.
    Texts().Clear();
    Sprites().Clear();
    Textures().FreeAll();
    Audio().ReleaseAllSound();
    DeleteFonts();
    Cursors().DestroyAll();
    CVDX_FreeInput();
    CVDX_FreeDDraw();
    Audio().Shutdown();
    platform::Uninstall();
    return code;
}

}  // namespace cv
