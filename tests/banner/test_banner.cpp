#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "game/services/banner.h"
#include "mnggen/mng.h"
#include "platform/platform_headless.h"
#include "support/run_game.h"

namespace {

using cv::mng::Frame;
using cv::mng::Layer;

Frame Solid(int w, int h, uint32_t rgb) {
    Frame f;
    f.width = w;
    f.height = h;
    for (int i = 0; i < w * h; ++i) {
        f.rgb.push_back(static_cast<uint8_t>(rgb >> 16));
        f.rgb.push_back(static_cast<uint8_t>(rgb >> 8));
        f.rgb.push_back(static_cast<uint8_t>(rgb));
    }
    return f;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(cv::WriteWholeFile(bytes, path), static_cast<int>(bytes.size()));
}

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        cv::platform::Install(std::make_unique<cv::platform::HeadlessPlatform>());
        cv::platform::Get().CreateGameWindow("test", 700, 300);
        ASSERT_EQ(cv::CVDX_InitDDraw(700, 300, cv::platform::PixelLayout::RGB32, 1), 0);
        dir = cvtest::TempDir("banner");
        cv::OpenLogFile(LogPath());
    }
    void TearDown() override {
        cv::Sprites().Clear();
        cv::CloseLogFile();
        cv::CVDX_FreeDDraw();
        cv::platform::Uninstall();
    }
    // One tick of the main loop: the clock moves on, sprites tick, the frame is drawn.
    void Tick() {
        auto& p = cv::platform::Get();
        p.WaitEventUntil(p.PerfCounter() + p.PerfFrequency() / 30);
        cv::Sprites().Tick();
        cv::Sprites().Draw(*cv::BackBuffer);
    }
    uint32_t CentreColour() {
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(cv::CVDX_BackBufferToRgb(rgb));
        const size_t i = (150 * 700 + 350) * 3;
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
    cv::AdvertSprite* Make(const std::string& stem) {
        auto s = std::make_unique<cv::AdvertSprite>();
        if (!s->Create(350, 150, 0, cv::kSpriteScreenFixed, dir + stem)) return nullptr;
        return static_cast<cv::AdvertSprite*>(cv::Sprites().Add(std::move(s)));
    }
    std::string LogPath() const { return dir + "log" + std::to_string(logs) + ".txt"; }
    // What was logged since the last call.
    std::string Log() {
        cv::CloseLogFile();
        std::string text = cvtest::ReadFile(LogPath());
        ++logs;
        cv::OpenLogFile(LogPath());
        return text;
    }
    std::string dir;
    int logs = 0;
};

// 100 ms frames are three ticks each, and the animation loops.
TEST_F(BannerTest, FramesOfOneHundredMillisecondsAdvanceEveryThreeTicks) {
    const uint32_t colours[] = {0xC02020, 0x20C020, 0x2020C0};
    std::vector<Layer> layers;
    for (uint32_t c : colours) layers.push_back({Solid(40, 20, c), 0, 0});
    Save(dir + "anim.mng", cv::mng::EncodeMng(layers, 40, 20, 100));
    cv::AdvertSprite* banner = Make("anim");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->width, 40);
    EXPECT_EQ(banner->frameHeight, 20);

    std::vector<int> changes;  // ticks at which a new frame was shown
    std::vector<uint32_t> shown;
    int last = 0;
    for (int tick = 0; tick < 30; ++tick) {
        Tick();
        if (banner->Refreshes() != last) {
            last = banner->Refreshes();
            changes.push_back(tick);
            shown.push_back(CentreColour());
        }
    }
    ASSERT_GE(changes.size(), 8u);
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 3) << i;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], colours[i % 3]) << i;
    EXPECT_EQ(banner->DisplayStatus(), 15);
}

// A plain picture is drawn once and then stays as it is.
TEST_F(BannerTest, SinglePictureIsDrawnOnceAndKept) {
    Save(dir + "still.mng", cv::mng::EncodePng(Solid(30, 10, 0x808040)));
    cv::AdvertSprite* banner = Make("still");
    ASSERT_NE(banner, nullptr);
    for (int tick = 0; tick < 20; ++tick) Tick();
    EXPECT_EQ(banner->Refreshes(), 1);
    EXPECT_EQ(CentreColour(), 0x808040u);
    EXPECT_EQ(Log().find("Error code"), std::string::npos);
}

TEST_F(BannerTest, UnreadableBannersShowNothingAndAreLogged) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool write;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"missing", {}, false, "Unable to open '"},
        {"empty", {}, true, "Could not read from mng file "},
        {"garbage", std::vector<uint8_t>(500, 0x5A), true, "Could not read from mng file "},
        {"huge", cv::mng::EncodePng(Solid(cv::kAdvertMaxSide + 1, 1, 0)), true, "refused"},
        // libmng would show its frames without a pause for ever.
        {"no_delay", cv::mng::EncodeMng({{Solid(4, 4, 0), 0, 0}, {Solid(2, 2, 9), 1, 1}}, 4, 4, 0),
         true, "refused: a frame delay of zero"},
    };
    for (const Case& c : cases) {
        if (c.write) Save(dir + c.name + ".mng", c.bytes);
        EXPECT_EQ(Make(c.name), nullptr) << c.name;
        const std::string log = Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
    EXPECT_EQ(cv::Sprites().Count(), 0);
}

// Only the banner's own name is lower-cased; the folders stay as they are.
TEST_F(BannerTest, FileNameIsLowerCasedButNotItsFolders) {
    const std::string sub = dir + "Gfx/";
    cvtest::WriteFile(sub + "placeholder", "");
    Save(sub + "advert.mng", cv::mng::EncodePng(Solid(8, 8, 0xFFFFFF)));
    auto s = std::make_unique<cv::AdvertSprite>();
    ASSERT_TRUE(s->Create(10, 10, 0, cv::kSpriteScreenFixed, sub + "ADVERT"));
    EXPECT_EQ(s->FileName(), sub + "advert.mng");
}

// A banner the game received lives in the user directory and wins over the installed one;
// before one is written, the installation's default banner stands in for it.
TEST_F(BannerTest, ReceivedCopyInTheUserDirectoryIsPreferred) {
    const std::string base = dir + "base/", user = dir + "user/";
    cv::SetBaseDir(base);
    cv::SetUserDir(user);
    const std::string advert = "gfx\\banner\\advert";
    EXPECT_EQ(cv::ResolveAdvertPath(advert), base + "gfx/banner/default");
    cvtest::WriteFile(base + "gfx/banner/advert.mng", "x");
    EXPECT_EQ(cv::ResolveAdvertPath(advert), base + "gfx/banner/advert");
    cvtest::WriteFile(user + "gfx/banner/advert.mng", "x");
    EXPECT_EQ(cv::ResolveAdvertPath(advert), user + "gfx/banner/advert");
    EXPECT_EQ(cv::ResolveAdvertPath("gfx\\banner\\other"), base + "gfx/banner/other");
    cv::SetBaseDir(CV_BASE_DIR);
    cv::SetUserDir(CV_BASE_DIR);
}

}  // namespace

namespace {

// The shipped banner fits the console's banner rectangle and keeps animating.
TEST_F(BannerTest, InstalledDefaultBannerPlaysAndLoops) {
    auto s = std::make_unique<cv::AdvertSprite>();
    ASSERT_TRUE(s->Create(350, 32, 0, cv::kSpriteScreenFixed,
                          std::string(CV_BASE_DIR) + "/gfx/banner/default"));
    cv::AdvertSprite* banner = static_cast<cv::AdvertSprite*>(cv::Sprites().Add(std::move(s)));
    EXPECT_EQ(banner->width, 468);
    EXPECT_EQ(banner->frameHeight, 60);
    for (int tick = 0; tick < 30 * 60; ++tick) Tick();
    EXPECT_GT(banner->Refreshes(), 10);
    EXPECT_EQ(banner->DisplayStatus(), 15) << "a looping banner is still waiting for its timer";
    EXPECT_EQ(Log().find("Error code"), std::string::npos);
}

}  // namespace
