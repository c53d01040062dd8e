// A WAV entry as the sample sets read it, added to the audio manager, played at its own
// rate, at a low and at a high frequency step and looping, and mixed for a few device
// buffers on the headless audio device.
#include <cstdint>
#include <memory>
#include <vector>

#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_wav.h"
#include "cvutil/cvu_file.h"
#include "fuzz/fuzz_env.h"
#include "platform/platform_headless.h"

namespace wav_harness {

cv::AudioManager& Audio() {
    static cv::AudioManager* audio = [] {
        cvfuzz::Headless();
        auto* a = new cv::AudioManager();  // lives for the process, as the game's does
        a->SetMusicEnabled(false);
        a->Init();
        return a;
    }();
    return *audio;
}

}  // namespace wav_harness

using namespace wav_harness;

namespace cvfuzz {

int RunWav(const uint8_t* data, size_t size) {
    cv::AudioManager& audio = Audio();
    FUZZ_CHECK(audio.HasSound());

    cv::PcmSound direct;
    cv::WavFormat format;
    if (cv::ReadWav({data, size}, direct, &format) == cv::WavStatus::Ok) {
        FUZZ_CHECK(direct.rate >= cv::kWavMinRate && direct.rate <= cv::kWavMaxRate);
        FUZZ_CHECK(format.channels >= 1);
    }

    cv::FileEntry entry;
    entry.data.assign(data, data + size);
    entry.data.push_back(0);
    entry.size = static_cast<int>(size);
    entry.name = "fuzzed.wav";
    if (audio.AddSample(entry)) {
        cv::Sample* s = audio.FindSample("fuzzed");
        FUZZ_CHECK(s != nullptr);
        s->Play(255, -1, false);
        s->Play(128, 1, false);
        s->Play(200, 255, true);
        std::vector<int16_t> buffer(1024);
        for (int i = 0; i < 4; ++i)
            audio.GetMixer().Mix(buffer.data(), static_cast<int>(buffer.size()));
        audio.Tick();
        s->Stop();
    }
    audio.StopAllSamples();
    audio.FreeSamples();
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunWav)
