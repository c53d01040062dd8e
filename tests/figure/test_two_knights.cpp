// Two knights of the installed data facing each other in the tiltyard at noon, drawn
// headless and written as test-output/figure/two_knights.png for review.
#include <filesystem>

#include "cvdx/cvdx_random.h"
#include "cvutil/cvu_png.h"
#include "figure/knight_fixture.h"
#include "game/scene/scenery.h"
#include "game/scene/weather.h"
#include "game/match/match_context.h"

namespace cv::test {
namespace {

// The result ends in a slash so that a file name can be appended directly; a folder that already
// exists is no error.
std::string OutputDir() {
    const std::filesystem::path dir =
        std::filesystem::path(CV_TEST_TMP).parent_path() / "test-output" / "figure";
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

class TwoKnightsTest : public FigureFixture {
protected:
    // The clock and the random seed are pinned so that time and chance do not vary the frame. Hour
    // 13 lies outside the night hours, so lances and shields keep their day pictures.
    void SetUp() override {
        FigureFixture::SetUp();
        SetBaseDir(CV_BASE_DIR);
        Headless().OverrideClock(ClockAt(13));
        CVDX_SeedRandom(kFixedRandomSeed);
        ResetKnightWarnings();
    }
    // Knights, sprites, fonts and the match outlive a single test, so what this one put there is
    // emptied before the base fixture's own clean-up.
    void TearDown() override {
        Knight(0).Release();
        Knight(1).Release();
        Tasks.Clear();
        ClearSpritesAndEffects();
        DeleteFonts();
        Match().Result.reset();
        Match().PlayerNames = {};
        FigureFixture::TearDown();
    }
};

TEST_F(TwoKnightsTest, FacingEachOtherFromTheInstalledData) {
    ASSERT_TRUE(CreateCharacterSet());
    // The sets come before CreateFonts, which takes its pictures from the "font" set; a font
    // created without it has no surface.
    for (const char* set : {"crests", "menu", "font", "level", "specfx"})
        ASSERT_TRUE(Textures().LoadSet(set)) << set;
    CreateFonts();
    MatchContext& m = Match();
    m.Result = std::make_unique<ResultRecord>();
    m.PlayerNames[0].Set("Sir Alda of Corvane");
    m.PlayerNames[1].Set("Dame Brea");
    // a and b refer into the result record, so they last only until it is reset.
    // LoadResultKnightTextures reads the same entries and needs their item numbers filled in
    // first.
    KnightEntry& a = m.Result->Knights[0];
    a.Character = 0;
    a.Armour = 3;
    a.Lance = 4;
    a.Shield = 10;
    a.Horse = 2;
    a.Stamina = 9;
    // The first stance, 2 here and 0 for the other knight, equals the rider frame expected after
    // the loop; the later ones are 1 for both, so a wrong index would show.
    a.Stance = {2, 1, 1, 1};
    a.LanceAim = {9, 0, 0, 0};
    a.ShieldCell = {1, 0, 0, 0};
    KnightEntry& b = m.Result->Knights[1];
    b.Character = 3;
    b.Armour = 20;
    b.Lance = 30;
    b.Shield = 41;
    b.Horse = 7;
    b.Stamina = 12;
    b.Stance = {0, 1, 1, 1};
    b.LanceAim = {2, 0, 0, 0};
    b.ShieldCell = {9, 0, 0, 0};
    LoadResultKnightTextures(0);
    LoadResultKnightTextures(1);

    Sprites().ViewX = Sprites().PreviousViewX = -350;  // the meeting point centred
    Weather w;
    w.Create(kDefaultWeatherFlags);
    ASSERT_TRUE(Knight(0).Build(a, -300, 220, 4, 0));
    ASSERT_TRUE(Knight(1).Build(b, 300, 220, 4, 1));
    EXPECT_FALSE(Knight(0).FacingLeft);
    EXPECT_TRUE(Knight(1).FacingLeft);
    for (int i = 0; i < 2; ++i) {
        Knight(i).SlidePanelIn();
        Knight(i).PoseStep = 1;
    }
    for (int t = 0; t < 60; ++t) {
        if (t == 30) {  // the panels are in: the first pass's icons drop
            Knight(0).ShowResultIcon(0, 2);
            Knight(1).ShowResultIcon(0, 0);
        }
        Tasks.Run();
        for (int i = 0; i < 2; ++i) Knight(i).Update(PassState{1, false}, &Knight(1 - i));
        w.Tick();
        TickScenery();
        Sprites().Tick();
        Texts().Tick();
    }
    EXPECT_EQ(Knight(0).Rider()->GetFrame(), 2);
    EXPECT_EQ(Knight(1).Rider()->GetFrame(), 0);
    // The crests mirror each other across the 700-pixel frame: 35 + 665 = 700.
    EXPECT_EQ(Knight(0).Crest()->x, 35);
    EXPECT_EQ(Knight(1).Crest()->x, 665);
    EXPECT_EQ(Knight(0).ResultIcon(0)->y, 110);
    EXPECT_EQ(Knight(0).ResultIcon(0)->GetFrame(), 2);

    // Background first, texts last, as each layer covers the one before. The flip has to come
    // before the frame is read back.
    CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    Sprites().Draw(*BackBuffer);
    Texts().Draw(*BackBuffer);
    CVDX_Flip();
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(Headless().LastFrameRgb(rgb, width, height));
    ASSERT_EQ(width, 700);
    ASSERT_EQ(height, 300);
    EXPECT_TRUE(WritePngRgb(OutputDir() + "two_knights.png", width, height, rgb.data()));

    // The horses stand where the view puts them, and no key colour shows anywhere.
    for (int i = 0; i < 2; ++i) {
        const Rect r = Knight(i).Horse()->ScreenRect();
        EXPECT_NEAR((r.left + r.right) / 2, i == 0 ? 200 : 500, 1);
    }
    int keyed = 0;
    for (size_t p = 0; p < rgb.size(); p += 3)
        keyed += rgb[p] == 255 && rgb[p + 1] == 0 && rgb[p + 2] == 255;
    EXPECT_EQ(keyed, 0);
    // A fallback to another picture logs a line with "missing", so this catches a replaced part
    // even when the frame looks complete.
    EXPECT_EQ(Count(Log(), "missing"), 0) << Log();
}

}  // namespace
}  // namespace cv::test
