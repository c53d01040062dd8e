// The installed music: each module plays whole in libxmp at the game's rate, for as
// long as its screen wants, audibly and without clipping; looping tracks run on into
// their loop, the others end in silence rather than in the middle of a note.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio_data.h"

namespace cv::audiotest {
namespace {

struct TrackCase {
    const char* name;
    bool loops;
    double minSeconds, maxSeconds;  // one pass
};

const TrackCase kTracks[] = {
    {"jolly4_1", true, 60, 150}, {"menu2001", false, 120, 180}, {"tiltmatch2", true, 75, 100},
    {"unfin", false, 2, 10},     {"tourn1_2", false, 5, 20},    {"tourn2", false, 15, 45},
};

struct Render {
    std::vector<int16_t> pcm;      // one pass, until the song first wraps
    std::vector<int16_t> after;    // two seconds more, past the wrap
    double loopStartSeconds = -1;  // when the restart position was first played
    int restart = -1;
    int length = 0;
};

bool RenderTrack(const std::string& path, Render& r) {
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, const_cast<char*>(path.c_str())) != 0) {
        xmp_free_context(ctx);
        return false;
    }
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    r.restart = mi.mod->rst;
    r.length = mi.mod->len;
    bool ok = xmp_start_player(ctx, 22050, XMP_FORMAT_MONO) == 0;
    xmp_frame_info fi;
    const size_t afterSamples = 2 * 22050;
    while (ok && xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        const int16_t* s = static_cast<const int16_t*>(fi.buffer);
        size_t n = static_cast<size_t>(fi.buffer_size) / 2;
        if (fi.loop_count == 0) {
            if (r.loopStartSeconds < 0 && fi.pos == r.restart)
                r.loopStartSeconds = r.pcm.size() / 22050.0;
            r.pcm.insert(r.pcm.end(), s, s + n);
        } else {
            r.after.insert(r.after.end(), s, s + n);
            if (r.after.size() >= afterSamples) break;
        }
        if (r.pcm.size() > 22050u * 400) break;  // no track is this long
    }
    if (ok) xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return ok;
}

double Rms(const std::vector<int16_t>& x, size_t from, size_t n) {
    double s = 0;
    n = std::min(n, x.size() - std::min(from, x.size()));
    for (size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i];
    return n ? std::sqrt(s / n) / 32767.0 : 0;
}

void PrintTo(const TrackCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, PlaysWholeAtTheGamesRate) {
    const TrackCase& c = GetParam();
    Render r;
    ASSERT_TRUE(RenderTrack(BaseDir() + "/music/" + c.name + ".xm", r)) << "libxmp cannot load it";
    Levels l = Measure(r.pcm);
    EXPECT_GE(l.seconds, c.minSeconds);
    EXPECT_LE(l.seconds, c.maxSeconds);
    EXPECT_EQ(l.clipped, 0);
    EXPECT_LT(l.peak, 30000);
    EXPECT_GT(l.rms, 0.04) << "too quiet";

    // No silent hole anywhere in the music itself (the last seconds may be its tail).
    for (size_t at = 0; at + 4 * 22050 < r.pcm.size(); at += 22050)
        EXPECT_GT(Rms(r.pcm, at, 22050), 0.005) << "silence at " << at / 22050 << " s";

    const size_t tail = 22050 / 4;
    ASSERT_GT(r.pcm.size(), tail);
    if (c.loops) {
        // The music runs on through the wrap into the loop.
        EXPECT_GT(Rms(r.pcm, r.pcm.size() - tail, tail), 0.01);
        EXPECT_GT(Rms(r.after, 0, tail), 0.01);
        EXPECT_GE(r.loopStartSeconds, 0);
    } else {
        // Played once, it dies away at its end instead of stopping on a sounding note.
        EXPECT_LT(Rms(r.pcm, r.pcm.size() - tail, tail), 0.25 * l.rms);
    }
}

INSTANTIATE_TEST_SUITE_P(Installed, TrackTest, ::testing::ValuesIn(kTracks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tracks, TheCreditsLoopLastsOneCycleOfTheCredits) {
    // The credits roll over 2500 ticks of 30 a second.
    Render r;
    ASSERT_TRUE(RenderTrack(BaseDir() + "/music/tiltmatch2.xm", r));
    double loop = r.pcm.size() / 22050.0 - r.loopStartSeconds;
    EXPECT_NEAR(loop, 2500 / 30.0, 2.0);
}

TEST(Tracks, TheMainThemeLoopsFromItsFirstVerseNotItsIntroduction) {
    Render r;
    ASSERT_TRUE(RenderTrack(BaseDir() + "/music/jolly4_1.xm", r));
    EXPECT_GT(r.restart, 0);
    EXPECT_LT(r.restart, r.length);
    EXPECT_GT(r.loopStartSeconds, 1.0);
}

}  // namespace
}  // namespace cv::audiotest
