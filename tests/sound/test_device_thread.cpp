// The real audio device's thread (SDL's dummy driver, so no sound card is needed) mixes
// while the main thread keeps changing voices and the module under the device lock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_paths.h"
#include "platform/platform.h"
#include "sound_fixtures.h"
#include "support/run_game.h"

namespace {

using namespace soundtest;

TEST(DeviceThread, MainThreadChangesWhileTheDeviceMixes) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    cv::platform::Install(cv::platform::CreateDesktopPlatform());
    std::string base = cvtest::TempDir("sound_thread");
    cv::SetBaseDir(base);
    std::filesystem::create_directories(base + "music");
    WriteBytes(base + "music/tune.xm", MakeXm());
    {
        cv::AudioManager audio;
        if (audio.Init() != cv::DS_OK) {
            cv::platform::Uninstall();
            GTEST_SKIP() << "no audio device, not even the dummy one";
        }
        cv::FileEntry e;
        e.name = "blip.wav";
        e.data = ConstantWav(8000, 300);
        e.size = static_cast<int>(e.data.size());
        e.data.push_back(0);
        ASSERT_TRUE(audio.AddSample(e));
        cv::Sample* blip = audio.FindSample("blip");
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 8; ++i) blip->Play(128 + i, i % 3 == 0 ? -1 : 40 + i, i == 0);
            if (round % 20 == 0) {
                ASSERT_TRUE(audio.LoadTrack("music\\tune.xm", round % 40 == 0));
                audio.PlayTrack();
            }
            audio.SetMusicVolume(round % 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            audio.Tick();
            if (round % 7 == 0) blip->Stop();
            if (round % 50 == 49) audio.FreeTrack();
        }
        audio.ReleaseAllSound();
        EXPECT_EQ(audio.VoiceCount(), 0);
        audio.Shutdown();
    }
    cv::platform::Uninstall();
}

}  // namespace
