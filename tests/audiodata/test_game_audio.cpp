// The installed sounds through the game's own audio manager and mixer: every set and
// track loads, and the loudest moment of a match (the music, the gallop and both
// knights struck at once) mixes without clipping at the volumes the game uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "audio_data.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_paths.h"
#include "platform/platform_headless.h"

namespace cv::audiotest {
namespace {

class GameAudio : public ::testing::Test {
protected:
    void SetUp() override {
        auto p = std::make_unique<platform::HeadlessPlatform>();
        headless_ = p.get();
        platform::Install(std::move(p));
        SetBaseDir(BaseDir() + "/");
    }
    void TearDown() override { platform::Uninstall(); }
    void Advance(int ms) {
        headless_->WaitEventUntil(headless_->PerfCounter() + static_cast<uint64_t>(ms) * 1000);
    }
    platform::HeadlessPlatform* headless_ = nullptr;
};

TEST_F(GameAudio, LoadsEverySampleAndTrack) {
    AudioManager audio;
    ASSERT_EQ(audio.Init(), DS_OK);
    for (const char* set : {"generic", "weather", "combat"}) audio.LoadSampleSet(set);
    for (const char* name : {"mel_tones1", "thunder", "click", "select", "menuopen", "gallop1",
                             "winny", "shieldhit", "malefall", "femaleimpale", "malefloor"}) {
        Sample* s = audio.FindSample(name);
        ASSERT_NE(s, nullptr) << name;
        ASSERT_NE(s->Sound(), nullptr) << name;
        EXPECT_EQ(s->Sound()->rate, 22050) << name;
        EXPECT_GT(s->Sound()->samples.size(), 400u) << name;
    }
    EXPECT_EQ(audio.SampleCount(), 11);  // thunder once: the second set's copy is skipped
    for (const char* track :
         {"jolly4_1", "menu2001", "tiltmatch2", "unfin", "tourn1_2", "tourn2"}) {
        EXPECT_TRUE(audio.LoadTrack(std::string("music\\") + track + ".xm", false)) << track;
        audio.FreeTrack();
    }
    audio.Shutdown();
}

TEST_F(GameAudio, TheLoudestMomentOfAMatchDoesNotClip) {
    const std::string out = std::string(CV_TEST_TMP) + "/audiodata_mix.wav";
    std::filesystem::create_directories(CV_TEST_TMP);
    headless_->SetAudioOutput(out);
    {
        AudioManager audio;
        ASSERT_EQ(audio.Init(), DS_OK);
        audio.LoadSampleSet("combat");
        ASSERT_TRUE(audio.LoadTrack("music\\menu2001.xm", false));
        audio.SetMusicVolume(240);  // the sound page's loudest step
        audio.PlayTrack();
        // Into the last, fullest variation of the match music.
        Advance(127500);
        audio.FindSample("gallop1")->Play(128, -1, true);
        Advance(600);
        // Both knights struck in the same tick: one on the shield, one on the body.
        audio.FindSample("shieldhit")->Play(160, -1, false);
        audio.FindSample("malefall")->Play(160, -1, false);
        Advance(300);
        audio.FindSample("malefloor")->Play(160, -1, false);
        audio.FindSample("femaleimpale")->Play(160, -1, false);
        Advance(1500);
        audio.Shutdown();
    }
    headless_->CloseAudio();
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm = Pcm16(wav);
    ASSERT_GT(pcm.size(), 22050u * 3);
    Levels l = Measure(pcm);
    EXPECT_EQ(l.clipped, 0);
    EXPECT_LT(l.peak, 32000);
    EXPECT_GT(l.rms, 0.03);
}

}  // namespace
}  // namespace cv::audiotest
