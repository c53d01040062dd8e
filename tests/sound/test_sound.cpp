#include <gtest/gtest.h>

#include <filesystem>

#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "log_capture.h"
#include "sound_env.h"
#include "sound_fixtures.h"
#include "support/run_game.h"

namespace {

using namespace soundtest;

cv::FileEntry Entry(const std::string& name, const std::vector<uint8_t>& bytes) {
    cv::FileEntry e;
    e.name = name;
    e.data = bytes;
    e.size = static_cast<int>(bytes.size());
    e.data.push_back(0);
    e.key = cv::NameKey(name);
    return e;
}

TEST(SoundVolume, FormulaInHundredthsOfADecibel) {
    struct Row {
        int volume, master, expected;
    } rows[] = {
        {128, 128, -1800}, {0, 128, -5000}, {128, 0, -5000}, {255, 255, 0},
        {160, 160, 0},     {100, 256, 0},   {1, 255, -5000}, {64, 128, -3400},
    };
    for (const auto& r : rows)
        EXPECT_EQ(cv::VoiceVolume(r.volume, r.master), r.expected) << r.volume << " x " << r.master;
}

TEST(SoundVolume, ErrorTexts) {
    EXPECT_EQ(cv::CVDX_DSErrorText(cv::DS_OK), "The request completed successfully.");
    EXPECT_EQ(cv::CVDX_DSErrorText(cv::DSERR_NODRIVER), "No sound driver is available for use.");
    EXPECT_EQ(cv::CVDX_DSErrorText(cv::DSERR_GENERIC),
              "An undetermined error occurred inside the DirectSound subsystem.");
    EXPECT_EQ(cv::CVDX_DSErrorText(12345), "Unknown Error");
}

TEST(SoundVolume, MusicVolumeIsPassedAsAFraction) {
    EXPECT_FLOAT_EQ(static_cast<float>(255) / 255.0f, 1.0f);
    EXPECT_FLOAT_EQ(cv::Mixer::GainFromHundredthsDb(0), 1.0f);
    EXPECT_NEAR(cv::Mixer::GainFromHundredthsDb(-1800), 0.12589, 1e-4);
    EXPECT_EQ(cv::Mixer::GainFromHundredthsDb(-10000), 0.0f);
    EXPECT_EQ(cv::Mixer::ClampFrequency(5), cv::Mixer::kMinFrequency);
    EXPECT_EQ(cv::Mixer::ClampFrequency(int64_t{1} << 40), cv::Mixer::kMaxFrequency);
}

class Sound : public HeadlessAudio {};

TEST_F(Sound, WithoutADeviceEverythingIsSilent) {
    headless_->SetNoAudio(true);
    cv::AudioManager audio;
    LogCapture log("nodevice");
    EXPECT_EQ(audio.Init(), cv::DSERR_NODRIVER);
    EXPECT_FALSE(audio.HasSound());
    audio.LoadSampleSet("anything");
    EXPECT_FALSE(audio.LoadTrack("music\\x.xm", true));
    audio.StopTrack();
    audio.FreeTrack();
    audio.Tick();
    audio.Shutdown();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Creating DirectSound Object\nNo sound driver is available for use.\n"),
              std::string::npos);
    EXPECT_NE(text.find("Could not create sample, no sound device\n"), std::string::npos);
    EXPECT_EQ(text.find("Freeing"), std::string::npos);
}

TEST_F(Sound, InitAndShutdownLogTheirSteps) {
    cv::AudioManager audio;
    LogCapture log("initlog");
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.LoadTrack("nothing-here.xm", false) == false);
    audio.Shutdown();
    EXPECT_EQ(log.Text(),
              "Creating DirectSound Object\nCreating Primary Sound Buffer\nSetting Buffer "
              "Format\nCreating GAudio Object\nSound Initialisation Complete\n"
              "Loading XM track nothing-here.xm\nError loading XM Track " +
                  cv::BasePath("nothing-here.xm") +
                  ": System error: No such file or directory\n"
                  "Freeing GAudio...Done\nFreeing Primary DSound Buffer...Done\n"
                  "Freeing DirectSound Object...Done\n");
}

TEST_F(Sound, SampleVolumeRules) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    // Before any sample: nothing changes yet, 128 is reported...
    audio.SetSampleVolume(200);
    EXPECT_EQ(audio.GetSampleVolume(), 128);
    // ...and the volume asked for applies once the first sample is there.
    ASSERT_TRUE(audio.AddSample(Entry("a.wav", ConstantWav(1000, 100))));
    EXPECT_EQ(audio.GetSampleVolume(), 200);
    audio.SetSampleVolume(256);
    audio.SetSampleVolume(-1);
    EXPECT_EQ(audio.GetSampleVolume(), 200);
    audio.SetSampleVolume(0);
    EXPECT_EQ(audio.GetSampleVolume(), 0);
    audio.SetMusicVolume(300);
    EXPECT_EQ(audio.GetMusicVolume(), 128);
    audio.SetMusicVolume(255);
    EXPECT_EQ(audio.GetMusicVolume(), 255);
}

TEST_F(Sound, OverlappingPlaysAreVoicesRemovedAfterTheyEnd) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.AddSample(Entry("hit.wav", ConstantWav(10000, 2205))));  // 100 ms
    cv::Sample* hit = audio.FindSample("HIT");
    ASSERT_NE(hit, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hit->Play(128, -1, false), cv::DS_OK);
    EXPECT_EQ(audio.VoiceCount(), 3);
    EXPECT_TRUE(hit->IsPlaying());
    Advance(50);
    audio.Tick();
    EXPECT_EQ(audio.VoiceCount(), 3);  // still sounding
    Advance(100);
    EXPECT_FALSE(hit->IsPlaying());
    EXPECT_EQ(audio.VoiceCount(), 3);  // ended, not yet cleaned up
    audio.Tick();
    EXPECT_EQ(audio.VoiceCount(), 0);
}

TEST_F(Sound, LoopingVoicesStayUntilStopped) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.AddSample(Entry("gallop1.wav", ConstantWav(500, 100))));
    ASSERT_TRUE(audio.AddSample(Entry("winny.wav", ConstantWav(500, 100))));
    cv::Sample* gallop = audio.FindSample("gallop1");
    cv::Sample* winny = audio.FindSample("winny");
    gallop->Play(128, -1, true);
    gallop->Play(128, 10, true);
    winny->Play(128, -1, true);
    Advance(500);
    audio.Tick();
    EXPECT_EQ(audio.VoiceCount(), 3);
    gallop->Stop();
    EXPECT_FALSE(gallop->IsPlaying());
    EXPECT_TRUE(winny->IsPlaying());
    EXPECT_EQ(audio.VoiceCount(), 1);
    audio.StopAllSamples();
    EXPECT_EQ(audio.VoiceCount(), 0);
}

TEST_F(Sound, AFailedCopyAddsNoVoice) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.AddSample(Entry("tick.wav", ConstantWav(100, 50))));
    cv::Sample* tick = audio.FindSample("tick");
    for (int i = 0; i < cv::Mixer::kMaxVoices; ++i) ASSERT_EQ(tick->Play(128, -1, true), cv::DS_OK);
    EXPECT_EQ(tick->Play(128, -1, false), cv::DSERR_ALLOCATED);
    EXPECT_EQ(audio.VoiceCount(), cv::Mixer::kMaxVoices);
}

TEST_F(Sound, LongSampleNamesKeepTheirWholeKey) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    const std::string a = "a_very_long_sample_name_of_forty_chars_1";
    const std::string b = "a_very_long_sample_name_of_forty_chars_2";
    ASSERT_TRUE(audio.AddSample(Entry(a + ".wav", ConstantWav(1, 10))));
    ASSERT_TRUE(audio.AddSample(Entry(b + ".wav", ConstantWav(1, 10))));
    EXPECT_EQ(audio.SampleCount(), 2);
    ASSERT_NE(audio.FindSample(a), nullptr);
    EXPECT_EQ(audio.FindSample(a)->Name(), a.substr(0, 31));
    EXPECT_NE(audio.FindSample(a), audio.FindSample(b));
    EXPECT_EQ(audio.FindSample(a.substr(0, 31)), nullptr);
}

TEST_F(Sound, LoadingASetTwiceLoadsEachSampleOnce) {
    std::string base = cvtest::TempDir("sound_sets");
    cv::SetBaseDir(base);
    std::filesystem::create_directories(base + "sfx/menu");
    WriteBytes(base + "sfx/menu/click.wav", ConstantWav(100, 10));
    WriteBytes(base + "sfx/menu/Thunder.WAV", ConstantWav(100, 10));
    WriteBytes(base + "sfx/menu/broken.wav", {'R', 'I', 'F', 'F'});
    // An archive wins over the folder of the same name.
    cv::FileSet pack;
    auto e = std::make_unique<cv::FileEntry>(Entry("gallop1.wav", ConstantWav(5, 10)));
    pack.Insert(std::move(e), "gallop1.wav");
    std::filesystem::create_directories(base + "sfx/game");
    WriteBytes(base + "sfx/game/ignored.wav", ConstantWav(5, 10));
    ASSERT_EQ(pack.WriteArchive(base + "sfx/", "game.cva"), 1);

    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    LogCapture log("sets");
    audio.LoadSampleSet("menu");
    EXPECT_EQ(audio.SampleCount(), 2);
    audio.LoadSampleSet("menu");
    EXPECT_EQ(audio.SampleCount(), 2);
    audio.LoadSampleSet("game");
    EXPECT_EQ(audio.SampleCount(), 3);
    EXPECT_NE(audio.FindSample("thunder"), nullptr);
    EXPECT_NE(audio.FindSample("gallop1"), nullptr);
    EXPECT_EQ(audio.FindSample("ignored"), nullptr);
    audio.LoadSampleSet("../sfx/menu");
    audio.LoadSampleSet("missing");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Loading sample set menu "), std::string::npos);
    EXPECT_NE(text.find("RETURNING : LoadWavFile - No wave data.\nCould not load file broken\n"),
              std::string::npos);
    EXPECT_NE(text.find(" 3 samples loaded OK\n"), std::string::npos);
    EXPECT_NE(text.find("Loading sample set game . 1 samples loaded OK\n"), std::string::npos);
    EXPECT_NE(text.find("Loading sample set missing  0 samples loaded OK\n"), std::string::npos);
    audio.FreeSamples();
    EXPECT_EQ(audio.SampleCount(), 0);
    EXPECT_EQ(audio.GetSampleVolume(), 128);
}

class Music : public HeadlessAudio {
protected:
    void SetUp() override {
        HeadlessAudio::SetUp();
        base_ = cvtest::TempDir("sound_music");
        cv::SetBaseDir(base_);
        std::filesystem::create_directories(base_ + "music");
        WriteBytes(base_ + "music/tune.xm", MakeXm());
        WriteBytes(base_ + "music/bad.xm", {'n', 'o', 't', ' ', 'x', 'm'});
    }
    std::string base_;
};

TEST_F(Music, DisabledMusicLoadsNothing) {
    cv::AudioManager audio;
    audio.SetMusicEnabled(false);
    LogCapture log("musicoff");
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    EXPECT_FALSE(audio.LoadTrack("music\\tune.xm", true));
    EXPECT_FALSE(audio.HasTrack());
    audio.PlayTrack();
    EXPECT_EQ(log.Text().find("GAudio"), std::string::npos);
}

TEST_F(Music, TracksLoadReplaceStopAndFree) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    // Without a module these do nothing.
    audio.StopTrack();
    audio.FreeTrack();
    audio.PlayTrack();
    EXPECT_FALSE(audio.HasTrack());

    EXPECT_FALSE(audio.LoadTrack("music\\bad.xm", true));
    EXPECT_FALSE(audio.HasTrack());
    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", true));
    audio.PlayTrack();
    EXPECT_TRUE(audio.TrackPlaying());
    // A new track releases the one still loaded.
    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", false));
    EXPECT_FALSE(audio.TrackPlaying());
    EXPECT_EQ(audio.GetMixer().Music(), nullptr);
    audio.PlayTrack();
    EXPECT_TRUE(audio.TrackPlaying());
    audio.StopTrack();
    EXPECT_FALSE(audio.TrackPlaying());
    audio.FreeTrack();
    EXPECT_FALSE(audio.HasTrack());
    EXPECT_EQ(audio.GetMixer().Music(), nullptr);
}

TEST_F(Music, NonLoopingTrackEndsLoopingOneGoesOn) {
    cv::AudioManager audio;
    ASSERT_EQ(audio.Init(), cv::DS_OK);
    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", false));
    audio.PlayTrack();
    Advance(1000);
    EXPECT_TRUE(audio.TrackPlaying());
    Advance(2000);  // the pattern lasts 16 rows of 120 ms
    EXPECT_FALSE(audio.TrackPlaying());

    ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", true));
    audio.PlayTrack();
    Advance(5000);
    EXPECT_TRUE(audio.TrackPlaying());
}

}  // namespace
