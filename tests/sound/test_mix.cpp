#include <gtest/gtest.h>

#include <filesystem>

#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "sound_env.h"
#include "sound_fixtures.h"
#include "support/run_game.h"

namespace {

using namespace soundtest;

constexpr int kRate = 22050;
size_t At(int ms) {
    return static_cast<size_t>(static_cast<int64_t>(ms) * kRate / 1000);
}

class Mix : public HeadlessAudio {
protected:
    void SetUp() override {
        HeadlessAudio::SetUp();
        base_ = cvtest::TempDir("sound_mix");
        cv::SetBaseDir(base_);
        std::filesystem::create_directories(base_ + "music");
        std::filesystem::create_directories(base_ + "sfx/test");
        WriteBytes(base_ + "music/tune.xm", MakeXm());
        // 200 ms at full scale, then the test measures it at the -18 dB of 128 x 128.
        WriteBytes(base_ + "sfx/test/beep.wav", ConstantWav(20000, 4410));
        WriteBytes(base_ + "sfx/test/loud.wav", ConstantWav(30000, 22050));
        headless_->SetAudioOutput(base_ + "mix.wav");
    }

    // Closes the device so the headless output is written, and reads it back.
    std::vector<int16_t> Finish(cv::AudioManager& audio) {
        audio.FreeSamples();
        audio.Shutdown();
        return WavSamples(ReadBytes(base_ + "mix.wav"));
    }

    std::string base_;
};

TEST_F(Mix, SampleAndMusicAppearWhereAndHowLoudTheyShould) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    audio.LoadSampleSet("test");
    ASSERT_NE(audio.FindSample("beep"), nullptr);

    // 0-500 ms silence; the sample alone at 500-700 ms; music from 1000 ms; StopTrack at
    // 2000 ms; silence to 2500 ms.
    Advance(500);
    audio.FindSample("beep")->Play(128, -1, false);
    Advance(500);
    audio.Tick();
    EXPECT_EQ(audio.VoiceCount(), 0);
    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", true));
    audio.PlayTrack();
    Advance(1000);
    audio.StopTrack();
    Advance(500);
    const std::vector<int16_t> mix = Finish(audio);
    ASSERT_EQ(mix.size(), At(2500));

    EXPECT_EQ(Rms(mix, 0, At(500)), 0.0);
    // The level: 20000 at -1800 hundredths of a decibel.
    const double expected = 20000 * 0.125893;
    EXPECT_NEAR(Rms(mix, At(505), At(695)), expected, expected * 0.01);
    EXPECT_EQ(Rms(mix, At(701), At(1000)), 0.0);
    // The start lies on the first sample after the play.
    EXPECT_EQ(mix[At(500) - 1], 0);
    EXPECT_NE(mix[At(500)], 0);

    const double music = Rms(mix, At(1000), At(2000));
    EXPECT_GT(music, 300.0);
    EXPECT_EQ(Rms(mix, At(2000), At(2500)), 0.0);  // silent after StopTrack
}

TEST_F(Mix, MusicFollowsItsVolume) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", true));
    audio.SetMusicVolume(255);
    audio.PlayTrack();
    Advance(400);
    audio.SetMusicVolume(51);  // a fifth
    Advance(400);
    audio.SetMusicVolume(0);
    Advance(400);
    const std::vector<int16_t> mix = Finish(audio);
    const double full = Rms(mix, At(50), At(350));
    const double fifth = Rms(mix, At(450), At(750));
    EXPECT_GT(full, 300.0);
    EXPECT_NEAR(fifth / full, 0.2, 0.05);
    EXPECT_EQ(Rms(mix, At(800), At(1200)), 0.0);
}

TEST_F(Mix, LoudVoicesClipInsteadOfWrapping) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    audio.LoadSampleSet("test");
    audio.SetSampleVolume(255);
    cv::Sample* loud = audio.FindSample("loud");
    for (int i = 0; i < 3; ++i) loud->Play(255, -1, false);
    Advance(100);
    const std::vector<int16_t> mix = Finish(audio);
    for (size_t i = 10; i < At(100); ++i) ASSERT_EQ(mix[i], 32767) << i;
}

TEST_F(Mix, FrequencyStepsResampleTheSample) {
    // A sample of 22050 frames played at 56 x 390 = 21840 Hz lasts a little longer than a
    // second; at 113 x 390 = 44070 Hz, about half a second.
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    audio.LoadSampleSet("test");
    audio.FindSample("loud")->Play(255, 113, false);
    Advance(600);
    audio.Tick();
    const std::vector<int16_t> mix = Finish(audio);
    EXPECT_GT(Rms(mix, At(10), At(495)), 20000.0);
    EXPECT_EQ(Rms(mix, At(505), At(600)), 0.0);
}

TEST(MixRun, HeadlessGameWritesTheMixedAudio) {
    std::string dir = cvtest::TempDir("sound_run");
    auto r = cvtest::RunHeadless("wait 30\nquit\n", dir, {"--audio-out", dir + "run.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> file = ReadBytes(dir + "run.wav");
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // 22050 Hz mono 16-bit, about one second for 30 ticks.
    EXPECT_EQ(file[22] | (file[23] << 8), 1);
    EXPECT_EQ(file[24] | (file[25] << 8) | (file[26] << 16), 22050);
    const size_t samples = (file.size() - 44) / 2;
    EXPECT_NEAR(static_cast<double>(samples), 22050.0, 22050.0 * 0.1);
    const std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_NE(log.find("Sound Initialisation Complete\n"), std::string::npos);
    EXPECT_NE(log.find("Freeing DirectSound Object...Done\n"), std::string::npos);
}

}  // namespace
