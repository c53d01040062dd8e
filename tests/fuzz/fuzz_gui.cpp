// A GUI description file as the screens load it, into the one Gui of a headless display
// with pictures, cursors and fonts of our own; then used: the mouse rests on each of the
// first elements and clicks it (the press runs to its action), the first hot key is
// struck, text is typed into whatever has the focus, and one frame is drawn. The words
// of the application (changing screens, quitting, opening files) only count here, so an
// input cannot leave the world it runs in.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_guiactions.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_keys.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "fuzz/fuzz_env.h"
#include "game/shell/guitools.h"
#include "platform/platform_headless.h"

namespace gui_harness {

std::unique_ptr<cv::Texture> Banded(const char* name, int w, int h, int bands) {
    auto t = std::make_unique<cv::Texture>();
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->key = cv::NameKey(name);
    t->pixels.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &t->pixels[(static_cast<size_t>(y) * w + x) * 3];
            const int band = y * bands / h;
            p[0] = static_cast<uint8_t>(40 + 60 * band);
            p[1] = static_cast<uint8_t>(x * 255 / w);
            p[2] = (x + y) % 7 == 0 ? 255 : 0;  // some pixels of the key colour's blue
        }
    return t;
}

// A 16 x 16 grid of cells on the key colour, each inked in its middle columns.
void MakeFont(cv::Font& font) {
    const int cw = font.CellWidth(), ch = font.CellHeight();
    const int w = 16 * cw, h = 16 * ch;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const int cx = x % cw;
            const bool ink = cx >= 2 && cx < cw - 2 && (y % ch) > 1;
            p[0] = ink ? 250 : 255;
            p[1] = ink ? 250 : 0;
            p[2] = ink ? 250 : 255;
        }
    font.CreateFromImage(rgb.data(), w, h);
}

bool CountOnly(const cv::ActionArgs* args) {
    static volatile size_t sink = 0;
    if (args) sink = sink + args->text.size() + static_cast<uint32_t>(args->number);
    return false;
}

cv::platform::HeadlessPlatform& World() {
    static cv::platform::HeadlessPlatform* headless = [] {
        const std::string& dir = cvfuzz::ScratchDir("gui");
        auto* h = &cvfuzz::Headless();
        cv::SetBaseDir(dir);
        cv::SetUserDir(dir);
        cv::InitNameKeys();
        cv::CVDX_InitInput(3);
        cv::InstallGuiToolkit();
        for (const char* word :
             {"CHANGEGAMEMODE", "QUIT", "OPENFILE", "OPENWEBSITE", "SELECTPROFILE", "CHANGEVOLUME"})
            cv::RegisterGuiAction(word, &CountOnly);
        auto set = std::make_unique<cv::TextureSet>();
        set->SetName("fuzzgui");
        // The pictures the installed screens name, and odd shapes for the rest.
        set->Add(Banded("button", 180, 90, 3));
        set->Add(Banded("buttonsmall", 90, 60, 3));
        set->Add(Banded("consoletop", 700, 40, 1));
        set->Add(Banded("consolebottom", 700, 40, 1));
        set->Add(Banded("queuedmarker", 30, 22, 1));
        set->Add(Banded("box", 200, 90, 3));
        set->Add(Banded("a", 1, 1, 1));
        set->Add(Banded("tall", 3, 600, 5));
        set->Add(Banded("defaultcur", 6, 6, 1));
        set->Add(Banded("bigcur", 8, 8, 1));
        set->Add(Banded("textcur", 4, 12, 1));
        cv::Textures().AddSet(std::move(set));
        for (int i = 0; i < 6; ++i) MakeFont(cv::GetFont(static_cast<cv::FontId>(i)));
        return h;
    }();
    return *headless;
}

void Step() {
    cv::CVDX_ReadMouse();
    cv::CVDX_ReadKeyboard();
    if (!cv::TheGui().Tick()) cv::TheGui().ProcessInput();
    cv::Sprites().Tick();
    cv::Texts().Tick();
    cv::CVDX_ClearPressedLatches();
}

}  // namespace gui_harness

namespace cvfuzz {

int RunGui(const uint8_t* data, size_t size) {
    cv::platform::HeadlessPlatform& h = gui_harness::World();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(cv::TheGui().LoadText(text, "brc\\fuzzed.brc"));

    // Where to click, taken before any action can change the elements.
    struct Spot {
        int x, y;
    };
    std::vector<Spot> spots;
    for (const auto& e : cv::TheGui().Elements()) {
        if (spots.size() == 6) break;
        spots.push_back({e->x + e->width / 2, e->y + e->height / 2});
    }
    std::vector<uint8_t> hotKeys;
    if (!cv::TheGui().HotKeys().empty())
        for (uint8_t k : cv::TheGui().HotKeys().front()->keys)
            if (k) hotKeys.push_back(k);

    h.SetMouse(-1, -1);
    gui_harness::Step();
    for (const Spot& s : spots) {
        h.SetMouse(s.x, s.y);
        gui_harness::Step();
        h.SetButton(0, true);
        gui_harness::Step();
        h.SetButton(0, false);
        for (int i = 0; i <= cv::kGuiPressTicks; ++i) gui_harness::Step();
    }
    for (uint8_t k : hotKeys) h.SetKey(cv::ScancodeFromDik(k), true);
    gui_harness::Step();
    for (uint8_t k : hotKeys) h.SetKey(cv::ScancodeFromDik(k), false);
    for (int i = 0; i <= cv::kGuiPressTicks; ++i) gui_harness::Step();
    for (uint8_t c : std::string_view("Sir Fuzz\b\x01\xff")) cv::CVDX_StoreTypedChar(c);
    gui_harness::Step();

    if (cv::BackBuffer) {
        cv::Sprites().Draw(*cv::BackBuffer);
        cv::Texts().Draw(*cv::BackBuffer);
        cv::Cursors().DrawCurrent(*cv::BackBuffer);
    }
    cv::TheGui().DrawCaret();
    cv::CVDX_Flip();

    cv::TheGui().Clear();
    cv::Texts().Clear();
    cv::Sprites().Clear();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunGui)
