// A headless run from launch through the splash into the titles, listened to: the
// chime mel_tones1 sounds once the maker's picture has faded half in (8 ticks), and
// the main theme jolly4_1 starts when the logo is up (the splash's phase 3), each
// heard as itself in the mixed output.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "audio_data.h"
#include "support/run_game.h"

namespace cv::audiotest {
namespace {

std::vector<int16_t> ReadPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    return Pcm16(wav);
}

std::vector<int16_t> RenderTheme() {
    std::vector<int16_t> pcm;
    xmp_context ctx = xmp_create_context();
    std::string path = BaseDir() + "/music/jolly4_1.xm";
    if (xmp_load_module(ctx, const_cast<char*>(path.c_str())) == 0) {
        xmp_start_player(ctx, 22050, XMP_FORMAT_MONO);
        xmp_frame_info fi;
        while (pcm.size() < 22050u * 6 && xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            const int16_t* s = static_cast<const int16_t*>(fi.buffer);
            pcm.insert(pcm.end(), s, s + fi.buffer_size / 2);
        }
        xmp_end_player(ctx);
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return pcm;
}

// How alike two stretches are, whatever their levels: 1 for the same shape.
double Likeness(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

size_t FirstAbove(const std::vector<double>& x, size_t from, double level) {
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > level) return i;
    return x.size();
}

TEST(SplashAudio, TheChimeThenTheMainThemeAtTheScriptsTimes) {
    std::string dir = cvtest::TempDir("audiodata_splash");
    auto r = cvtest::RunHeadless("wait 240\nquit\n", dir, {"--audio-out", dir + "run.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int16_t> raw = ReadPcm(dir + "run.wav");
    ASSERT_GT(raw.size(), 22050u * 7);
    std::vector<double> run(raw.begin(), raw.end());

    auto generic = LoadSampleSet("generic");
    std::vector<int16_t> chimePcm = Pcm16(generic["mel_tones1.wav"]);
    ASSERT_FALSE(chimePcm.empty());
    std::vector<double> chime(chimePcm.begin(), chimePcm.end());

    // The chime: the first sound of the run, a quarter of a second in (tick 8 of 30 a
    // second, give or take the tick the sample starts in).
    size_t t1 = FirstAbove(run, 0, 200);
    ASSERT_LT(t1, run.size()) << "the run is silent";
    EXPECT_NEAR(t1 / 22050.0, 8 / 30.0, 2 / 30.0);
    // Align on the chime's own first loud sample, then compare shapes.
    size_t c1 = FirstAbove(chime, 0, 200 * 8.0);  // played 18 dB down
    size_t start = t1 >= c1 ? t1 - c1 : 0;
    double best = 0, gain = 0;
    size_t at = start;
    for (size_t s = start > 40 ? start - 40 : 0; s < start + 40; ++s) {
        std::vector<double> seg(run.begin() + s, run.begin() + s + 22050);
        double l = Likeness(seg, chime);
        if (l > best) {
            best = l;
            at = s;
        }
    }
    EXPECT_GT(best, 0.95) << "what sounds first is not mel_tones1";
    {
        double ab = 0, bb = 0;
        for (size_t i = 0; i < 22050; ++i) {
            ab += run[at + i] * chime[i];
            bb += chime[i] * chime[i];
        }
        gain = ab / bb;
    }
    // Volume 128 at master 128: -18 dB.
    EXPECT_NEAR(20 * std::log10(gain), -18.0, 1.0);

    // Take the chime out; what remains begins with the theme, at phase 3 of the splash
    // (the logo faded in and the second load held), before two and a half seconds.
    std::vector<double> rest = run;
    for (size_t i = 0; i < chime.size() && at + i < rest.size(); ++i)
        rest[at + i] -= gain * chime[i];
    size_t t2 = FirstAbove(rest, at + 2205, 200);
    ASSERT_LT(t2, rest.size()) << "no music after the chime";
    EXPECT_GT(t2 / 22050.0, 1.5);
    EXPECT_LT(t2 / 22050.0, 2.6);
    std::vector<int16_t> themePcm = RenderTheme();
    ASSERT_GT(themePcm.size(), 22050u * 5);
    std::vector<double> theme(themePcm.begin(), themePcm.end());
    size_t m1 = FirstAbove(theme, 0, 200 * 2.0);
    double bestTheme = 0;
    size_t from = t2 >= m1 ? t2 - m1 : 0;
    for (size_t s = from > 400 ? from - 400 : 0; s < from + 400 && s + 4 * 22050 < rest.size();
         ++s) {
        std::vector<double> seg(rest.begin() + s, rest.begin() + s + 4 * 22050);
        bestTheme = std::max(bestTheme, Likeness(seg, theme));
    }
    EXPECT_GT(bestTheme, 0.9) << "what follows the chime is not jolly4_1";
}

}  // namespace
}  // namespace cv::audiotest
