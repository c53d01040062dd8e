// The faults the fuzzers found, each pinned by what its fix must give, so a normal build
// (where the fault passes silently) catches its return too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_mixer.h"
#include "cvdx/cvdx_wav.h"
#include "game/services/script.h"
#include "platform/platform_headless.h"

namespace {

void EnsurePlatform() {
    // Kept for the whole program: the replayed WAV target keeps its device open.
    if (!cv::platform::Installed())
        cv::platform::Install(std::make_unique<cv::platform::HeadlessPlatform>());
}

// Interpolating between full-scale neighbours (a square wave played off its rate) once
// overflowed 32 bits and mixed noise.
TEST(MixerFault, FullScaleStepsInterpolateBetweenTheirNeighbours) {
    EnsurePlatform();
    struct Row {
        int frequency;
    };
    for (Row row : {Row{16537}, Row{7000}, Row{30011}}) {
        SCOPED_TRACE(row.frequency);
        cv::Mixer mixer;
        std::string error;
        ASSERT_TRUE(mixer.Open(error)) << error;
        auto sound = std::make_shared<cv::PcmSound>();
        for (int i = 0; i < 64; ++i) sound->samples.push_back(i % 2 ? -32768 : 32767);
        ASSERT_NE(mixer.AddVoice(sound, row.frequency, 0, false), 0u);
        std::vector<int16_t> out(40);
        mixer.Mix(out.data(), static_cast<int>(out.size()));
        for (size_t i = 0; i < out.size(); ++i) {
            double pos = static_cast<double>(i) * row.frequency / cv::Mixer::kRate;
            size_t at = static_cast<size_t>(pos);
            double a = sound->samples[at], b = sound->samples[at + 1];
            double want = a + (b - a) * (pos - static_cast<double>(at));
            EXPECT_NEAR(out[i], want, 8.0) << "output " << i;
        }
        mixer.Close();
    }
}

struct NoEvents : cv::platform::WindowEvents {
    void OnCloseBox() override {}
    void OnWindowGone() override {}
    void OnFunctionKey(int) override {}
    void OnTypedChar(uint8_t) override {}
    void OnMinimised(bool) override {}
    void OnFocus(bool) override {}
};

// The soak's scripts click hundreds of thousands of times: each click and key once
// stayed in the script as the lines it expanded into, shifting every later line, so a
// long run grew without end.
TEST(ScriptFault, ExpandedCommandsDoNotPileUpInTheScript) {
    EnsurePlatform();
    auto& headless = dynamic_cast<cv::platform::HeadlessPlatform&>(cv::platform::Get());
    std::string text;
    for (int i = 0; i < 500; ++i) text += "click left 10 20\nkey A\n";
    text += "move 30 40\n";
    cv::ScriptRunner runner;
    std::string error;
    ASSERT_TRUE(runner.LoadText(text, error)) << error;
    NoEvents events;
    const size_t loaded = runner.HeldLines();
    size_t most = loaded;
    int ticks = 0, x = 0, y = 0;
    while (runner.BeforeTick(headless, events)) {
        most = std::max(most, runner.HeldLines());
        if (++ticks == 1) {
            headless.MouseState(x, y);
            EXPECT_EQ(x, 10);  // the click's own move came first
        }
    }
    EXPECT_EQ(runner.FailureCode(), 0) << runner.FailureMessage();
    EXPECT_EQ(ticks, 1000);  // one for each click and each key
    EXPECT_LE(most, loaded + 4);
    headless.MouseState(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

}  // namespace
