#include <gtest/gtest.h>

#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_wav.h"
#include "cvutil/cvu_file.h"
#include "log_capture.h"
#include "sound_fixtures.h"

namespace {

using namespace soundtest;

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t n) {
    b.resize(std::min(n, b.size()));
    return b;
}

struct WavCase {
    const char* label;
    std::vector<uint8_t> file;
    const char* logged;  // the line LoadWavFile logs; empty when it loads
    size_t frames;       // frames loaded
    int rate;
};

std::vector<WavCase> Cases() {
    const std::vector<uint8_t> four16 = Pcm16({1000, -1000, 2000, -2000});
    WavLayout mono8;
    mono8.bits = 8;
    WavLayout stereo16;
    stereo16.channels = 2;
    WavLayout stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    WavLayout fmt16;
    fmt16.fmtSize = 16;
    WavLayout withList;
    withList.listBeforeData = true;
    WavLayout float32;
    float32.tag = 3;
    float32.bits = 32;
    WavLayout adpcm;
    adpcm.tag = 2;
    WavLayout noData;
    noData.dataChunk = false;
    WavLayout longData;
    longData.dataSizeDelta = 1000;  // claims more bytes than the file holds
    WavLayout threeChannels;
    threeChannels.channels = 3;
    WavLayout bits24;
    bits24.bits = 24;
    WavLayout rateTooHigh;
    rateTooHigh.rate = 200000;
    WavLayout rateZero;
    rateZero.rate = 0;
    WavLayout shortFmt;
    shortFmt.fmtSize = 14;
    const auto good = MakeWav(WavLayout(), four16);
    std::vector<uint8_t> bigFmt = good;
    bigFmt[16] = 0xF0;  // the format chunk claims far more bytes than there are
    bigFmt[17] = 0xFF;
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'A';
    return {
        {"pcm16 mono", good, "", 4, 22050},
        {"pcm8 mono", MakeWav(mono8, {0x80, 0xFF, 0x00, 0x90}), "", 4, 22050},
        {"pcm16 stereo", MakeWav(stereo16, four16), "", 2, 22050},
        {"pcm8 stereo", MakeWav(stereo8, {0x80, 0x80, 0xFF, 0x01}), "", 2, 22050},
        {"16-byte fmt chunk", MakeWav(fmt16, four16), "", 4, 22050},
        {"chunk before data", MakeWav(withList, four16), "", 4, 22050},
        {"data cut to what is there", MakeWav(longData, four16), "", 4, 22050},
        {"truncated inside data", Cut(good, good.size() - 3), "", 2, 22050},
        {"float tag", MakeWav(float32, four16),
         "RETURNING : LoadWavFile - Incorrect data format.\n", 0, 0},
        {"adpcm tag", MakeWav(adpcm, four16), "RETURNING : LoadWavFile - Incorrect data format.\n",
         0, 0},
        {"three channels", MakeWav(threeChannels, four16),
         "RETURNING : LoadWavFile - Incorrect data format.\n", 0, 0},
        {"24 bits", MakeWav(bits24, four16), "RETURNING : LoadWavFile - Incorrect data format.\n",
         0, 0},
        {"rate too high", MakeWav(rateTooHigh, four16),
         "RETURNING : LoadWavFile - Incorrect data format.\n", 0, 0},
        {"rate zero", MakeWav(rateZero, four16),
         "RETURNING : LoadWavFile - Incorrect data format.\n", 0, 0},
        {"missing data chunk", MakeWav(noData, four16),
         "RETURNING : LoadWavFile - No data chunk.\n", 0, 0},
        {"truncated before data", Cut(good, 44), "RETURNING : LoadWavFile - No data chunk.\n", 0,
         0},
        {"truncated in format", Cut(good, 30), "RETURNING : LoadWavFile - No format data.\n", 0, 0},
        {"truncated after form", Cut(good, 14), "RETURNING : LoadWavFile - No format section.\n", 0,
         0},
        {"format chunk too short", MakeWav(shortFmt, four16),
         "RETURNING : LoadWavFile - No format data.\n", 0, 0},
        {"format chunk too long", bigFmt, "RETURNING : LoadWavFile - Could not ascend.\n", 0, 0},
        {"not a wave", notWave, "RETURNING : LoadWavFile - No wave data.\n", 0, 0},
        {"a few bytes", Cut(good, 5), "RETURNING : LoadWavFile - No wave data.\n", 0, 0},
        {"empty data chunk", MakeWav(WavLayout(), {}),
         "CreateSoundBuffer failed on file 'case.wav'\n", 0, 0},
        {"empty file", {}, "RETURNING : LoadWavFile - Could not open file case.wav.\n", 0, 0},
    };
}

TEST(Wav, FixtureTableLoadsOrLogsItsMessage) {
    cv::AudioManager manager;
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.label);
        cv::FileEntry entry;
        entry.name = "case.wav";
        entry.data = c.file;
        entry.size = static_cast<int>(c.file.size());
        entry.data.push_back(0);
        cv::Sample sample(manager, "case");
        LogCapture log("wav");
        bool ok = cv::LoadWavFile(manager, sample, entry);
        EXPECT_EQ(log.Text(), c.logged);
        EXPECT_EQ(ok, std::string(c.logged).empty());
        if (ok) {
            ASSERT_NE(sample.Sound(), nullptr);
            EXPECT_EQ(sample.Sound()->samples.size(), c.frames);
            EXPECT_EQ(sample.Sound()->rate, c.rate);
        } else {
            EXPECT_EQ(sample.Sound(), nullptr);
        }
    }
}

TEST(Wav, SamplesBecomeSignedMono16) {
    cv::PcmSound pcm;
    WavLayout mono8;
    mono8.bits = 8;
    ASSERT_EQ(cv::ReadWav(MakeWav(mono8, {0x80, 0xFF, 0x00}), pcm), cv::WavStatus::Ok);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{0, 32512, -32768}));

    WavLayout stereo16;
    stereo16.channels = 2;
    stereo16.rate = 11025;
    cv::WavFormat format;
    ASSERT_EQ(cv::ReadWav(MakeWav(stereo16, Pcm16({1000, 3000, -32768, -32768})), pcm, &format),
              cv::WavStatus::Ok);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{2000, -32768}));
    EXPECT_EQ(pcm.rate, 11025);
    EXPECT_EQ(format.blockAlign, 4);
    EXPECT_EQ(format.bytesPerSecond, 44100u);
}

TEST(Wav, EveryCutOfAFileIsReadSafely) {
    // Whatever length a file is cut to, the reader stays inside it.
    const auto good = MakeWav(WavLayout(), Pcm16({1, 2, 3, 4, 5, 6, 7, 8}));
    for (size_t n = 0; n <= good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        cv::PcmSound pcm;
        cv::WavStatus status = cv::ReadWav(cut, pcm);
        if (status == cv::WavStatus::Ok) {
            EXPECT_LE(pcm.samples.size() * 2 + 44, n + 1);
        }
    }
}

}  // namespace
