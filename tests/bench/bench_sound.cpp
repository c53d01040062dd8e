// The mixer's cost: voices and music for one tick of audio (735 samples at 22050 Hz).
// Items are output samples, so items per second / 22050 is the speed against real time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "cvdx/cvdx_mixer.h"
#include "cvdx/cvdx_music.h"
#include "platform/platform_headless.h"
#include "sound/sound_fixtures.h"

namespace {

constexpr int kTickSamples = 735;

struct Device {
    Device() {
        cv::platform::Install(std::make_unique<cv::platform::HeadlessPlatform>());
        std::string error;
        mixer.Open(error);
    }
    ~Device() {
        mixer.Close();
        cv::platform::Uninstall();
    }
    cv::Mixer mixer;
};

void BM_MixVoices(benchmark::State& state) {
    Device d;
    auto sound = std::make_shared<cv::PcmSound>();
    sound->rate = 22050;
    for (int i = 0; i < 22050; ++i) sound->samples.push_back(static_cast<int16_t>(i * 7));
    for (int v = 0; v < state.range(0); ++v) d.mixer.AddVoice(sound, 20000 + v * 390, -1800, true);
    int16_t out[kTickSamples];
    for (auto _ : state) {
        d.mixer.Mix(out, kTickSamples);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kTickSamples);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(64);

void BM_MixXmModule(benchmark::State& state) {
    Device d;
    const std::string path = std::filesystem::temp_directory_path() / "bench_sound.xm";
    soundtest::WriteBytes(path, soundtest::MakeXm());
    cv::CGAudio library;
    library.init(d.mixer, cv::Mixer::kRate, 0);
    std::unique_ptr<cv::MusicModule> module;
    if (!library.getSoundClass({path, true}, module)) {
        state.SkipWithError("module did not load");
        return;
    }
    module->Start();
    int16_t out[kTickSamples];
    for (auto _ : state) {
        d.mixer.Mix(out, kTickSamples);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kTickSamples);
    module.reset();
}
BENCHMARK(BM_MixXmModule);

}  // namespace

BENCHMARK_MAIN();
