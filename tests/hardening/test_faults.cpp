// The faults the fuzzers found, each pinned by what its fix must give, so a normal build
// (where the fault passes silently) catches its return too.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_mixer.h"
#include "cvdx/cvdx_wav.h"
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

}  // namespace
