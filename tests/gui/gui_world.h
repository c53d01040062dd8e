// A headless world for GUI tests: display, input, small pictures of our own (a 3-frame
// button, the three cursors), a base directory of fixture files, and a tick loop that
// runs the game's own RunTick and DrawFrame with a test screen installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_keys.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "game/screens/kit/gamestate.h"
#include "game/shell/guitools.h"
#include "game/services/script.h"
#include "game/shell/tiltmatch.h"
#include "game/shell/world.h"
#include "platform/platform_headless.h"
#include "support/hooked_screen.h"
#include "support/run_game.h"

namespace cv::test {

// Colours of the pictures, as 0xRRGGBB.
constexpr uint32_t kDefaultCurColour = 0x2040FF;
constexpr uint32_t kBigCurColour = 0xFF2020;
constexpr uint32_t kTextCurColour = 0x20C020;
constexpr uint32_t kBackground = 0x505050;
constexpr int kCursorSize = 6;
constexpr int kTestState = kStateSendToFriend;

inline std::unique_ptr<Texture> SolidTexture(const std::string& name, int w, int h,
                                             const std::vector<uint32_t>& bands) {
    auto t = std::make_unique<Texture>();
    t->width = static_cast<int16_t>(w);
    t->height = static_cast<int16_t>(h);
    t->key = NameKey(name);
    t->pixels.resize(static_cast<size_t>(w) * h * 3);
    const int bandHeight = h / static_cast<int>(bands.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = bands[std::min<size_t>(y / bandHeight, bands.size() - 1)];
            uint8_t* p = &t->pixels[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    return t;
}

class TypedSink : public platform::WindowEvents {
public:
    void OnCloseBox() override {}
    void OnWindowGone() override {}
    void OnFunctionKey(int) override {}
    void OnTypedChar(uint8_t c) override { CVDX_StoreTypedChar(c); }
    void OnMinimised(bool) override {}
    void OnFocus(bool) override {}
};

class GuiWorld {
public:
    explicit GuiWorld(const std::string& name) {
        base_ = cvtest::TempDir("gui_" + name);
        auto p = std::make_unique<platform::HeadlessPlatform>();
        headless_ = p.get();
        platform::Install(std::move(p));
        platform::Get().CreateGameWindow("gui test", 700, 300);
        SetBaseDir(base_);
        SetUserDir(base_);
        InitNameKeys();
        CVDX_InitDDraw(700, 300, platform::PixelLayout::RGB32, 1);
        CVDX_InitInput(3);
        InstallGuiToolkit();
        auto set = std::make_unique<TextureSet>();
        set->SetName("guitest");
        // 3 frames of 30 rows: normal, pressed, highlighted.
        set->Add(SolidTexture("button", 80, 90, {0x808080, 0xC0C000, 0x00C0C0}));
        set->Add(SolidTexture("box", 200, 90, {0xFFFFFF, 0xE0E0E0, 0xF0F0FF}));
        set->Add(SolidTexture("defaultcur", kCursorSize, kCursorSize, {kDefaultCurColour}));
        set->Add(SolidTexture("bigcur", kCursorSize, kCursorSize, {kBigCurColour}));
        set->Add(SolidTexture("textcur", kCursorSize, kCursorSize, {kTextCurColour}));
        Textures().AddSet(std::move(set));
        std::filesystem::create_directories(base_ + "brc");
    }
    ~GuiWorld() {
        ResetGameWorld();
        CVDX_FreeInput();
        CVDX_FreeDDraw();
        platform::Get().DestroyGameWindow();
        platform::Uninstall();
    }

    platform::HeadlessPlatform& Headless() { return *headless_; }
    const std::string& Base() const { return base_; }
    void WriteGui(const std::string& file, const std::string& text) {
        cvtest::WriteFile(base_ + "brc/" + file, text);
    }

    // Installs a test screen that loads brc/<file>, ticks the GUI in HandleInput, paints
    // the background and calls update in Update, and clears everything in Leave.
    static std::function<void()>& UpdateHook() {
        static std::function<void()> hook;
        return hook;
    }
    static std::string& ScreenFile() {
        static std::string file;
        return file;
    }
    bool EnterScreen(const std::string& file, std::function<void()> update = {}) {
        ScreenFile() = "brc\\" + file;
        UpdateHook() = std::move(update);
        cvtest::ScreenHooks h;
        h.enter = [] { return TheGui().Load(ScreenFile()); };
        h.leave = [] {
            TheGui().Clear();
            Texts().Clear();
            Sprites().Clear();
        };
        h.input = [] {
            CVDX_ReadKeyboard();
            if (!TheGui().Tick()) TheGui().ProcessInput();
        };
        h.update = [] {
            if (BackBuffer)
                CVDX_FillSurface(*BackBuffer, kBackground >> 16, (kBackground >> 8) & 0xFF,
                                 kBackground & 0xFF);
            if (UpdateHook()) UpdateHook()();
        };
        cvtest::RegisterHookedScreen<kTestState>(h);
        return SetGameState(kTestState);
    }

    // One tick and one frame as the main loop runs them.
    void Step() {
        RunTick();
        DrawFrame();
        CVDX_ClearPressedLatches();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // Runs a headless script to its end (or failure); returns the failure code.
    int RunScript(const std::string& text, std::string* failure = nullptr) {
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.LoadText(text, error)) << error;
        TypedSink sink;
        for (int guard = 0; guard < 100000; ++guard) {
            if (!runner.BeforeTick(*headless_, sink)) break;
            Step();
        }
        if (failure) *failure = runner.FailureMessage();
        return runner.FailureCode();
    }

    // The colour of a pixel of the last presented frame, as 0xRRGGBB.
    uint32_t FramePixel(int x, int y) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        if (!headless_->LastFrameRgb(rgb, w, h) || x < 0 || y < 0 || x >= w || y >= h)
            return 0xDEAD;
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }

    void Key(const char* name, bool down) {
        headless_->SetKey(ScancodeFromDik(*KeyCodeByName(name)), down);
    }

private:
    std::string base_;
    platform::HeadlessPlatform* headless_ = nullptr;
};

}  // namespace cv::test
