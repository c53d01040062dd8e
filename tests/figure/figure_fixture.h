// Shared set-up of the figure and knight tests: a headless display, a fresh log, a
// "character" set of pictures made in code and a base folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_figure.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "engine/engine_fixture.h"
#include "engine/sprite_scene.h"
#include "support/run_game.h"

namespace cv::test {

class FigureFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InitNameKeys();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = cvtest::TempDir("figure_" + Sanitized(name));
        logPath_ = dir_ + "capture.log";
        OpenLogFile(logPath_);
        display_ = std::make_unique<HeadlessDisplay>();
        ASSERT_EQ(display_->Result(), 0);
        SetBaseDir(dir_);
        Sprites().ViewX = Sprites().PreviousViewX = 0;
    }
    void TearDown() override {
        Texts().Clear();
        Sprites().Clear();
        Textures().FreeAll();
        display_.reset();
        CloseLogFile();
    }

    // Everything logged so far.
    std::string Log() const { return cvtest::ReadFile(logPath_); }
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    const std::string& Dir() const { return dir_; }
    platform::HeadlessPlatform& Headless() { return display_->Headless(); }

    // A "character" set made in code (tests add their pictures to it).
    static TextureSet& CharacterSet() {
        if (TextureSet* s = Textures().FindSet("character")) return *s;
        return MakeTestSet("character");
    }
    // A strip of frames, each one colour: colour(frame).
    static void AddStrip(const std::string& name, int width, int frameHeight, int frames,
                         uint32_t (*colour)(int frame)) {
        CharacterSet().Add(MakeStrip(name, width, frameHeight, frames,
                                     [colour](int, int, int f) { return colour(f); }));
    }

private:
    static std::string Sanitized(std::string s) {
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    }

    std::unique_ptr<HeadlessDisplay> display_;
    std::string dir_;
    std::string logPath_;
};

// The RGB of pixel (x, y) of a texture.
inline uint32_t PixelAt(const Texture& t, int x, int y) {
    const uint8_t* p = &t.pixels[(static_cast<size_t>(y) * t.width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

}  // namespace cv::test
