// Knight tests: a rider file and the knight's pictures of the test's own, the result of
// a match with two named players and a clock set to noon UTC.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bmp_builder.h"
#include "figure/figure_fixture.h"
#include "game/scene/player.h"
#include "cvdf/records.h"
#include "game/scene/taskman.h"
#include "support/test_clock.h"
#include "game/match/match_context.h"

namespace cv::test {

// A rider of 24 poses: the head over the body, 16 pixels square; two animations.
inline const char* kRiderFile =
    "WIDTH 16\nHEIGHT 16\nNUMANIMS 2\nANIMATION 6 7 8\nANIMATION 10\n"
    "IMAGE rider\nNUMFRAMES 24\n"
    "IMAGE head\nNUMFRAMES 24\nOFFSETS 0 0\nEND\n"
    "IMAGE body\nNUMFRAMES 24\nOFFSETS 0 4\nEND\n"
    "END\n";

inline uint32_t Grey(int f) {
    return 0x404040 + static_cast<uint32_t>(f);
}

class KnightTest : public FigureFixture {
protected:
    void SetUp() override {
        FigureFixture::SetUp();
        cvtest::WriteFile(Dir() + "player.bch", kRiderFile);
        Headless().OverrideClock(ClockAt(12));
        ResetKnightWarnings();
        MatchContext& m = Match();
        m.Result = std::make_unique<ResultRecord>();
        m.PlayerNames[0].Set("Sir Alda");
        m.PlayerNames[1].Set("Dame Brea");
        for (int i = 0; i < 2; ++i) {
            KnightEntry& e = m.Result->Knights[i];
            e.Stamina = 9;
            e.Speed = 12;
        }
        AddKnightPictures(1);
        AddPanelPictures();
    }
    void TearDown() override {
        Knight(0).Release();
        Knight(1).Release();
        Tasks.Clear();
        Match().Result.reset();
        Match().PlayerNames = {};
        FigureFixture::TearDown();
    }

    // The pictures of texture number n of every part, in the "character" set.
    static void AddKnightPictures(int n) {
        const std::string s = std::to_string(n);
        AddStrip("horse" + s, 40, 20, 21, Grey);
        AddStrip("body" + s, 16, 12, 24, Grey);
        AddStrip("head" + s, 8, 4, 24, Grey);
        AddStrip("rightarm" + s, 10, 10, 3, Grey);
        AddStrip("leftarm" + s, 10, 10, 5, Grey);
        AddStrip("lance" + s, 60, 6, 6, Grey);
        AddStrip("shield" + s, 12, 12, 8, Grey);
        AddStrip("crest" + s, 20, 20, 1, Grey);
    }
    static void AddPanelPictures() {
        AddStrip("resulticons", 20, 20, 3, Grey);
        AddStrip("textback", 120, 20, 1, Grey);
        AddStrip("stamina", 4, 6, 3, Grey);
    }

    static KnightEntry& EntryOf(int i) { return Match().Result->Knights[i]; }
    static bool BuildKnight(int i, float x) { return Knight(i).Build(EntryOf(i), x, 220, 4, i); }
    static void RunTasks(int ticks = 200) {
        for (int k = 0; k < ticks; ++k) Tasks.Run();
    }

    // A picture file of the installation: gfx\<folder><name>.bmp, 2 wide, 12 high.
    void WritePicture(const std::string& folder, const std::string& name, uint32_t colour) {
        BmpLayout layout;
        layout.width = 2;
        layout.height = 12;
        std::vector<uint8_t> bytes = MakeBmp(layout, [colour](int, int) { return colour; });
        std::string path = Dir() + "gfx/" + folder + name + ".bmp";
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        cvtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    }
    static uint32_t ColourOf(const std::string& texture) {
        const Texture* t = Textures().FindTexture(NameKey(texture));
        return t ? PixelAt(*t, 0, 0) : 0;
    }
};

}  // namespace cv::test
