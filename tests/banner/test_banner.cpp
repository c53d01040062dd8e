#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvdx/cvdx_advert.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "game/services/banner.h"
#include "mnggen/banner.h"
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
        {"empty", {}, true, "refused: not an MNG or PNG file"},
        {"garbage", std::vector<uint8_t>(500, 0x5A), true, "refused: not an MNG or PNG file"},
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

namespace {

// The banner's frames and their timing, as libmng showed them before the banner had a
// decoder of its own: the golden traces below were recorded from libmng and the decoder
// must give the very same. A trace lists the tick of each new frame with the frame
// shown (its index among the expected pictures, or a hash of a picture not among them),
// then the display status at the end.

void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An MNG put together chunk by chunk, for the framings the banner tool does not write.
struct MngBuilder {
    std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    MngBuilder& Chunk(const char* type, const std::vector<uint8_t>& data) {
        PutBe32(out, static_cast<uint32_t>(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        PutBe32(out, static_cast<uint32_t>(
                         crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
        return *this;
    }
    MngBuilder& Header(int w, int h, uint32_t ticksPerSecond = 1000) {
        std::vector<uint8_t> d;
        for (uint32_t v : {uint32_t(w), uint32_t(h), ticksPerSecond, 0u, 0u, 0u, 1u | 2u | 64u})
            PutBe32(d, v);
        return Chunk("MHDR", d);
    }
    MngBuilder& Term(uint8_t action, uint8_t after, uint32_t delay, uint32_t iterations) {
        std::vector<uint8_t> d = {action, after};
        PutBe32(d, delay);
        PutBe32(d, iterations);
        return Chunk("TERM", action == 3 ? d : std::vector<uint8_t>{action});
    }
    // change: 0 keeps the delay, 1 sets it for the next frame, 2 from now on.
    MngBuilder& Fram(uint8_t mode, uint8_t change = 0, uint32_t delay = 0) {
        std::vector<uint8_t> d = {mode};
        if (change) {
            d.insert(d.end(), {0, change, 0, 0, 0});
            PutBe32(d, delay);
        }
        return Chunk("FRAM", d);
    }
    MngBuilder& Back(uint16_t r, uint16_t g, uint16_t b) {
        return Chunk("BACK", {uint8_t(r >> 8), uint8_t(r), uint8_t(g >> 8), uint8_t(g),
                              uint8_t(b >> 8), uint8_t(b)});
    }
    MngBuilder& Image(const Frame& f, int32_t x = 0, int32_t y = 0, bool hidden = false) {
        std::vector<uint8_t> d = {0, 0, uint8_t(hidden ? 1 : 0), 0};
        PutBe32(d, static_cast<uint32_t>(x));
        PutBe32(d, static_cast<uint32_t>(y));
        Chunk("DEFI", d);
        const std::vector<uint8_t> png = cv::mng::EncodePng(f);
        out.insert(out.end(), png.begin() + 8, png.end());
        return *this;
    }
    std::vector<uint8_t> End() {
        Chunk("MEND", {});
        return out;
    }
};

// The pictures the layers make, each put over the last.
std::vector<Frame> Composed(const std::vector<Layer>& layers) {
    std::vector<Frame> frames;
    for (const Layer& l : layers) {
        Frame f = frames.empty() ? l.image : frames.back();
        for (int y = 0; y < l.image.height; ++y)
            for (int x = 0; x < l.image.width; ++x)
                for (int c = 0; c < 3; ++c)
                    f.rgb[((static_cast<size_t>(l.y + y) * f.width) + l.x + x) * 3 + c] =
                        l.image.rgb[(static_cast<size_t>(y) * l.image.width + x) * 3 + c];
        frames.push_back(std::move(f));
    }
    return frames;
}

Frame Pattern(int w, int h, int shade) {
    Frame f;
    f.width = w;
    f.height = h;
    f.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < f.rgb.size(); ++i)
        f.rgb[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(shade) * 31);
    return f;
}

std::vector<Layer> SolidLayers(int n, int w, int h) {
    std::vector<Layer> layers;
    for (int i = 0; i < n; ++i)
        layers.push_back({Solid(w, h, 0x102030u * static_cast<uint32_t>(i + 1)), 0, 0});
    return layers;
}

std::vector<Layer> PatchLayers() {
    std::vector<Layer> layers = {{Pattern(16, 8, 0), 0, 0}};
    for (int i = 1; i < 4; ++i) layers.push_back({Pattern(4, 3, i), i * 3, i});
    return layers;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Golden {
    const char* name;
    std::vector<uint8_t> mng;
    std::vector<Frame> frames;  // the pictures expected, by index
    int ticks;
    const char* trace;
};

std::string Label(std::span<const uint8_t> canvas, const std::vector<Frame>& frames) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (std::equal(canvas.begin(), canvas.end(), frames[i].rgb.begin(), frames[i].rgb.end()))
            return std::to_string(i);
    uint32_t h = 2166136261u;
    for (uint8_t b : canvas) h = (h ^ b) * 16777619u;
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%08x", h);
    return hex;
}

TEST_F(BannerTest, FramesAndTimingMatchTheRecordedOnes) {
    const Frame red = Solid(6, 4, 0xC02020), green = Solid(6, 4, 0x20C020),
                blue = Solid(6, 4, 0x2020C0), dot = Solid(2, 2, 0xFFFFFF);
    std::vector<Frame> shipped = cv::mng::DrawBanner();
    ASSERT_FALSE(shipped.empty());
    auto encoded = [](const std::vector<Layer>& layers, int w, int h, uint32_t delay) {
        return cv::mng::EncodeMng(layers, w, h, delay);
    };
    const std::vector<Golden> cases = {
        {"three_colours", encoded(SolidLayers(3, 40, 20), 40, 20, 100),
         Composed(SolidLayers(3, 40, 20)), 30,
         "0:0 3:1 6:2 9:0 12:1 15:2 18:0 21:1 24:2 27:0 status 15"},
        {"patches", encoded(PatchLayers(), 16, 8, 100), Composed(PatchLayers()), 40,
         "0:0 3:1 6:2 9:3 12:0 15:1 18:2 21:3 24:0 27:1 30:2 33:3 36:0 39:1 status 15"},
        {"odd_delay", encoded(SolidLayers(3, 5, 5), 5, 5, 45), Composed(SolidLayers(3, 5, 5)), 30,
         "0:0 1:1 2:2 3:0 4:1 5:2 6:0 7:1 8:2 9:0 10:1 11:2 12:0 13:1 14:2 15:0 16:1 17:2 18:0 "
         "19:1 20:2 21:0 22:1 23:2 24:0 25:1 26:2 27:0 28:1 29:2 status 15"},
        {"fast", encoded(SolidLayers(10, 4, 4), 4, 4, 1), Composed(SolidLayers(10, 4, 4)), 30,
         "0:0 1:1 2:2 3:3 4:4 5:5 6:6 7:7 8:8 9:9 10:0 11:1 12:2 13:3 14:4 15:5 16:6 17:7 18:8 "
         "19:9 20:0 21:1 22:2 23:3 24:4 25:5 26:6 27:7 28:8 29:9 status 15"},
        {"slow", encoded(SolidLayers(2, 4, 4), 4, 4, 1000), Composed(SolidLayers(2, 4, 4)), 150,
         "0:0 33:1 66:0 99:1 132:0 status 15"},
        {"one_layer", encoded(SolidLayers(1, 4, 4), 4, 4, 100), Composed(SolidLayers(1, 4, 4)), 20,
         "0:0 3:0 6:0 9:0 12:0 15:0 18:0 status 15"},
        {"still_png", cv::mng::EncodePng(red), {red}, 20, "0:0 status 0"},
        {"shipped", Bytes(cvtest::ReadFile(std::string(CV_BASE_DIR) + "/gfx/banner/default.mng")),
         shipped, 150,
         "0:0 3:1 6:2 9:3 12:4 15:5 18:6 21:7 24:8 27:9 30:10 33:11 36:0 39:1 42:2 45:3 48:4 51:5 "
         "54:6 57:7 60:8 63:9 66:10 69:11 72:0 75:1 78:2 81:3 84:4 87:5 90:6 93:7 96:8 99:9 102:10 "
         "105:11 108:0 111:1 114:2 117:3 120:4 123:5 126:6 129:7 132:8 135:9 138:10 141:11 144:0 "
         "147:1 status 15"},
        {"term_show_last",
         MngBuilder()
             .Header(6, 4)
             .Term(0, 0, 0, 0)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         30,
         "0:0 3:1 6:2 status 0"},
        {"term_repeat_twice",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 2)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         40,
         "0:0 3:1 6:2 9:0 12:1 15:2 status 0"},
        {"term_repeat_then_first",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 2, 200, 2)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         40,
         "0:0 3:1 6:2 12:0 15:1 18:2 24:0 status 0"},
        {"term_cease",
         MngBuilder()
             .Header(6, 4)
             .Term(1, 0, 0, 0)
             .Fram(1, 2, 60)
             .Image(red)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         30,
         "0:0 2:1 4:2 6:#6aefde65 status 0"},
        {"term_repeat_once",
         MngBuilder().Header(6, 4).Term(3, 1, 0, 1).Fram(1, 2, 100).Image(red).Image(green).End(),
         {red, green, blue},
         30,
         "0:0 3:1 6:#6aefde65 status 0"},
        {"term_first",
         MngBuilder()
             .Header(6, 4)
             .Term(2, 0, 0, 0)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         30,
         "0:0 3:1 6:2 9:0 status 0"},
        {"no_term",
         MngBuilder().Header(6, 4).Fram(1, 2, 100).Image(red).Image(green).Image(blue).End(),
         {red, green, blue},
         30,
         "0:0 3:1 6:2 status 0"},
        {"next_frame_delays",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(red)
             .Fram(1, 1, 300)
             .Image(green)
             .Image(blue)
             .End(),
         {red, green, blue},
         60,
         "0:0 3:1 13:2 23:0 26:1 36:2 46:0 49:1 59:2 status 15"},
        {"background_each_layer",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Back(0xFFFF, 0x8080, 0)
             .Fram(3, 2, 100)
             .Image(red)
             .Image(dot, 2, 1)
             .Image(dot, 4, 2)
             .End(),
         {red},
         30,
         "0:0 3:#d6ff3159 6:#d5f5c3d9 9:0 12:#d6ff3159 15:#d5f5c3d9 18:0 21:#d6ff3159 24:#d5f5c3d9 "
         "27:0 status 15"},
        {"no_background_between",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Back(0xFFFF, 0x8080, 0)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(dot, 2, 1)
             .Image(dot, 4, 2)
             .End(),
         {red},
         30,
         "0:0 3:#e0018b99 6:#83514c0d 9:0 12:#e0018b99 15:#83514c0d 18:0 21:#e0018b99 24:#83514c0d "
         "27:0 status 15"},
        {"layers_of_one_frame",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(2, 2, 100)
             .Image(red)
             .Image(dot, 2, 1)
             .Fram(2)
             .Image(green)
             .Image(dot, 4, 2)
             .End(),
         {red, green},
         30,
         "0:#e0018b99 3:#f0709a99 6:#e0018b99 9:#f0709a99 12:#e0018b99 15:#f0709a99 18:#e0018b99 "
         "21:#f0709a99 24:#e0018b99 27:#f0709a99 status 15"},
        {"background_each_frame",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Back(0, 0, 0xFFFF)
             .Fram(4, 2, 100)
             .Image(dot, 0, 0)
             .Image(dot, 2, 1)
             .Fram(4)
             .Image(dot, 4, 2)
             .End(),
         {},
         30,
         "0:#83d6b5cd 3:#d5f5c3d9 6:#83d6b5cd 9:#d5f5c3d9 12:#83d6b5cd 15:#d5f5c3d9 18:#83d6b5cd "
         "21:#d5f5c3d9 24:#83d6b5cd 27:#d5f5c3d9 status 15"},
        {"short_repeat_delay",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 50, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .End(),
         {red, green},
         30,
         "0:0 3:1 6:0 9:1 12:0 15:1 18:0 21:1 24:0 27:1 status 15"},
        {"long_repeat_delay",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 300, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green)
             .End(),
         {red, green},
         40,
         "0:0 3:1 13:0 16:1 26:0 29:1 39:0 status 15"},
        {"repeat_of_patches",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(dot, 1, 1)
             .Image(dot, 3, 1)
             .End(),
         {},
         30,
         "0:#d2014be1 3:#99845a3d 6:#99845a3d 9:#99845a3d 12:#99845a3d 15:#99845a3d 18:#99845a3d "
         "21:#99845a3d 24:#99845a3d 27:#99845a3d status 15"},
        {"ticks_of_ten_ms",
         MngBuilder()
             .Header(6, 4, 100)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(1, 2, 6)
             .Image(red)
             .Image(green)
             .End(),
         {red, green},
         30,
         "0:0 2:1 4:0 6:1 8:0 10:1 12:0 14:1 16:0 18:1 20:0 22:1 24:0 26:1 28:0 status 15"},
        {"default_delay",
         MngBuilder().Header(6, 4, 10).Term(3, 0, 0, 0x7FFFFFFF).Image(red).Image(green).End(),
         {red, green},
         30,
         "0:0 3:1 6:0 9:1 12:0 15:1 18:0 21:1 24:0 27:1 status 15"},
        {"do_not_show",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green, 0, 0, true)
             .Image(blue)
             .End(),
         {red, green, blue},
         30,
         "0:0 3:1 6:2 9:0 12:1 15:2 18:0 21:1 24:2 27:0 status 15"},
        {"clipped_and_outside",
         MngBuilder()
             .Header(6, 4)
             .Term(3, 0, 0, 0x7FFFFFFF)
             .Fram(1, 2, 100)
             .Image(red)
             .Image(green, 4, 3)
             .Image(blue, -3, -2)
             .Image(dot, 10, 10)
             .End(),
         {red},
         30,
         "0:0 3:#dc175365 6:#f27c8ca5 12:0 15:#dc175365 18:#f27c8ca5 24:0 27:#dc175365 status 15"},
    };
    for (const Golden& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.mng.empty());
        Save(dir + c.name + ".mng", c.mng);
        cv::AdvertSprite* banner = Make(c.name);
        ASSERT_NE(banner, nullptr) << Log();
        std::string trace;
        int last = 0;
        for (int tick = 0; tick < c.ticks; ++tick) {
            Tick();
            if (banner->Refreshes() == last) continue;
            last = banner->Refreshes();
            trace += std::to_string(tick) + ":" + Label(banner->Canvas(), c.frames) + " ";
        }
        trace += "status " + std::to_string(banner->DisplayStatus());
        EXPECT_EQ(trace, c.trace);
        cv::Sprites().Clear();
    }
    EXPECT_EQ(Log().find("Error code"), std::string::npos);
}

// Every hostile shape the player bounds is refused whole, with what is wrong.
TEST(MngPlayerLimits, HostileAnimationsAreRefusedWithTheirReason) {
    const Frame dot = Solid(1, 1, 0xFFFFFF), red = Solid(6, 4, 0xC02020);
    const std::vector<uint8_t> good =
        MngBuilder().Header(6, 4).Fram(1, 2, 100).Image(red).Image(dot, 2, 2).End();
    auto changed = [&](size_t at, uint8_t x) {
        auto b = good;
        b[at] ^= x;
        return b;
    };
    // The first n bytes: the signature and MHDR are 48.
    auto first = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    MngBuilder many;
    many.Header(4, 4);
    for (int i = 0; i <= cv::kMngMaxImages; ++i) many.Image(dot);
    MngBuilder wiped;  // a background before each of many tiny layers on a big canvas
    wiped.Header(1024, 1024).Fram(3, 2, 100);
    for (int i = 0; i < 9; ++i) wiped.Image(dot);
    const std::vector<uint8_t> ihdr = {0, 0, 0, 4, 0, 0, 0, 4, 8, 2, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"not an animation", std::vector<uint8_t>(40, 'x'), "not an MNG or PNG file"},
        {"huge canvas", MngBuilder().Header(4096, 1).Image(dot).End(), "a canvas of 4096x1 pixels"},
        {"a canvas of too many pixels", MngBuilder().Header(2048, 1024).Image(dot).End(),
         "a canvas of 2048x1024 pixels"},
        {"a picture of too many pixels", cv::mng::EncodePng(Solid(1100, 1000, 0)),
         "a canvas of 1100x1000 pixels"},
        {"zero canvas", MngBuilder().Header(0, 4).Image(dot).End(), "a canvas of 0x4 pixels"},
        {"bad CRC", changed(8 + 8 + 28, 0x40), "a bad CRC in chunk MHDR"},
        {"bad CRC inside an image", changed(good.size() - 30, 0x01), "a bad CRC in chunk"},
        {"cut inside a chunk", first(48 + 20), "a chunk longer than the file"},
        {"cut inside a chunk's length", first(48 + 6), "a chunk cut short"},
        {"no MEND", first(good.size() - 12), "no MEND chunk"},
        {"a loop", MngBuilder().Header(4, 4).Chunk("LOOP", {0, 0, 0, 0, 9}).Image(dot).End(),
         "an unsupported chunk (LOOP)"},
        {"a stored object", MngBuilder().Header(4, 4).Chunk("DEFI", {0, 1, 0, 0}).Image(dot).End(),
         "a stored object"},
        {"a TERM after an image", MngBuilder().Header(4, 4).Image(dot).Term(0, 0, 0, 0).End(),
         "a TERM chunk out of place"},
        {"an image too wide", MngBuilder().Header(4, 4).Image(Solid(2049, 1, 0)).End(),
         "an image of 2049x1 pixels"},
        {"too many images", many.End(), "too many images"},
        {"too much to draw", wiped.End(), "too much to draw"},
        {"a damaged image",
         MngBuilder()
             .Header(4, 4)
             .Chunk("IHDR", ihdr)
             .Chunk("IDAT", {1, 2, 3, 4, 5})
             .Chunk("IEND", {})
             .End(),
         "a damaged image ("},
        {"an image cut short", MngBuilder().Header(4, 4).Chunk("IHDR", ihdr).End(),
         "an image cut short"},
        {"no image", MngBuilder().Header(4, 4).End(), "no image"},
        {"a zero delay", MngBuilder().Header(4, 4).Fram(1, 2, 0).Image(dot).End(),
         "a frame delay of zero"},
    };
    for (const Case& c : cases) {
        cv::MngPlayer player;
        const std::string why = player.Load(c.file);
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.name << ": " << why;
        EXPECT_TRUE(player.Canvas().empty()) << c.name;
        EXPECT_FALSE(player.Next().waitMs) << c.name;
    }
    cv::MngPlayer player;
    EXPECT_EQ(player.Load(good), "");
}

}  // namespace
