// The installed sample sets: every sample the game plays is in its set, in the exact
// WAV form the loader reads, at a level that neither clips nor vanishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>

#include "audio_data.h"
#include "cvutil/cvu_bytes.h"

#if __has_include("cvdx/cvdx_wav.h")
#include "cvdx/cvdx_wav.h"
#define CV_HAVE_WAV_LOADER 1
#endif

namespace cv::audiotest {
namespace {

struct SampleCase {
    const char* set;
    const char* name;
    double minSeconds, maxSeconds;
};

// Every sample the screens and the GUI files name, and how long each may be.
const SampleCase kSamples[] = {
    {"generic", "mel_tones1", 0.8, 3.0},  {"generic", "thunder", 3.0, 10.0},
    {"generic", "click", 0.02, 0.3},      {"generic", "select", 0.05, 0.6},
    {"generic", "menuopen", 0.1, 1.2},    {"weather", "thunder", 3.0, 10.0},
    {"combat", "gallop1", 1.0, 4.0},      {"combat", "winny", 0.8, 2.5},
    {"combat", "shieldhit", 0.3, 1.5},    {"combat", "malefall", 0.3, 1.2},
    {"combat", "femaleimpale", 0.5, 1.8}, {"combat", "malefloor", 0.4, 1.5},
};

void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.set << "/" << c.name;
}

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, IsInItsSetInTheLoadersFormat) {
    const SampleCase& c = GetParam();
    auto set = LoadSampleSet(c.set);
    auto it = set.find(std::string(c.name) + ".wav");
    ASSERT_NE(it, set.end()) << c.set << " lacks " << c.name;
    const std::vector<uint8_t>& w = it->second;
    std::span<const uint8_t> b(w);
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(0, std::memcmp(w.data(), "RIFF", 4));
    EXPECT_EQ(GetU32(b, 4), w.size() - 8);
    EXPECT_EQ(0, std::memcmp(w.data() + 8, "WAVE", 4));
    // The loader takes the chunk right after the form type as the format.
    EXPECT_EQ(0, std::memcmp(w.data() + 12, "fmt ", 4));
    EXPECT_GE(GetU32(b, 16), 16u);
    EXPECT_EQ(GetU16(b, 20), 1) << "PCM";
    EXPECT_EQ(GetU16(b, 22), 1) << "mono";
    EXPECT_EQ(GetU32(b, 24), 22050u);
    EXPECT_EQ(GetU32(b, 28), 44100u);
    EXPECT_EQ(GetU16(b, 32), 2);
    EXPECT_EQ(GetU16(b, 34), 16);

    std::vector<int16_t> pcm = Pcm16(w);
    ASSERT_FALSE(pcm.empty()) << "no data chunk";
    Levels l = Measure(pcm);
    EXPECT_GE(l.seconds, c.minSeconds);
    EXPECT_LE(l.seconds, c.maxSeconds);
    EXPECT_EQ(l.clipped, 0);
    // Normalised near full scale, with head room: the mixer adds voices together.
    EXPECT_LE(l.peak, 30000);
    EXPECT_GE(l.peak, 16000);
    EXPECT_GE(l.rms, 0.02) << "too quiet to hear at the game's volumes";

#ifdef CV_HAVE_WAV_LOADER
    PcmSound sound;
    WavFormat format;
    ASSERT_EQ(ReadWav(b, sound, &format), WavStatus::Ok);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.samples.size(), pcm.size());
#endif
}

INSTANTIATE_TEST_SUITE_P(Installed, SampleTest, ::testing::ValuesIn(kSamples),
                         [](const auto& info) {
                             return std::string(info.param.set) + "_" + info.param.name;
                         });

TEST(SampleSets, EntryNamesAreLowerCaseAndShortEnough) {
    for (const char* setName : {"generic", "weather", "combat"}) {
        auto set = LoadSampleSet(setName);
        EXPECT_FALSE(set.empty()) << setName;
        for (const auto& [name, bytes] : set) {
            std::string sample = name.substr(0, name.rfind('.'));
            EXPECT_LE(sample.size(), 31u) << name;
            EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char ch) {
                return std::isupper(static_cast<unsigned char>(ch));
            })) << name;
            EXPECT_EQ(name.substr(name.rfind('.')), ".wav") << name;
        }
    }
}

TEST(SampleSets, TheSoundPagesThunderIsTheWeathersThunder) {
    auto generic = LoadSampleSet("generic");
    auto weather = LoadSampleSet("weather");
    ASSERT_TRUE(generic.count("thunder.wav") && weather.count("thunder.wav"));
    EXPECT_EQ(generic["thunder.wav"], weather["thunder.wav"]);
}

std::vector<int16_t> Gallop() {
    auto combat = LoadSampleSet("combat");
    return Pcm16(combat["gallop1.wav"]);
}

TEST(Gallop, LoopsWithoutAClick) {
    std::vector<int16_t> x = Gallop();
    ASSERT_GT(x.size(), 1000u);
    // The step across the seam must look like any step inside the loop.
    std::vector<int> steps;
    for (size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
    std::sort(steps.begin(), steps.end());
    int p99 = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(x.front() - x.back()), p99);
    // The seam lies in the quiet moment of a stride, when all four hooves are off
    // the ground, so even a player that restarts the loop late does not cut a beat.
    auto rms = [&](size_t from, size_t n) {
        double s = 0;
        for (size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i];
        return std::sqrt(s / n);
    };
    int peak = 0;
    for (int16_t s : x) peak = std::max(peak, std::abs(int(s)));
    EXPECT_LT(rms(0, 220), 0.1 * peak);
    EXPECT_LT(rms(x.size() - 220, 220), 0.1 * peak);
}

TEST(Gallop, HoofbeatsComeFourToAStrideInARegularRhythm) {
    std::vector<int16_t> x = Gallop();
    // Envelope in 5 ms frames; an onset is a frame well above the one before it.
    const size_t frame = 110;
    std::vector<double> env;
    for (size_t i = 0; i + frame <= x.size(); i += frame) {
        double m = 0;
        for (size_t k = i; k < i + frame; ++k) m = std::max(m, std::fabs(double(x[k])));
        env.push_back(m);
    }
    double top = *std::max_element(env.begin(), env.end());
    std::vector<size_t> onsets;
    for (size_t i = 1; i < env.size(); ++i)
        if (env[i] > 0.35 * top && env[i] > 2.0 * env[i - 1] &&
            (onsets.empty() || i - onsets.back() >= 8))
            onsets.push_back(i);
    double seconds = x.size() / 22050.0;
    // 4 hoofbeats a stride of half a second.
    EXPECT_NEAR(onsets.size() / seconds, 8.0, 1.5);
    // Strides repeat: the envelope matches itself half a second later.
    size_t lag = 100;  // 0.5 s in 5 ms frames
    double num = 0, den = 0;
    for (size_t i = 0; i < env.size(); ++i) {
        num += env[i] * env[(i + lag) % env.size()];
        den += env[i] * env[i];
    }
    EXPECT_GT(num / den, 0.7);
}

}  // namespace
}  // namespace cv::audiotest
