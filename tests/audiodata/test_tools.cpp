// The sound tools: the score reader catches a musician's mistakes with their line, the
// XM writer's notes sound at their pitch in libxmp, instrument loops join without a
// seam, and the WAV writer's files read back through the game's loader.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cvdx/cvdx_wav.h"
#include "sfxgen/instruments.h"
#include "sfxgen/sounds.h"
#include "sfxgen/wav.h"
#include "xmwriter/score.h"
#include "xmwriter/xm.h"

namespace cv::audiotest {
namespace {

const char* kHead =
    "speed 6\nbpm 125\nchannels 2\nbar 4\ninstrument a lute 40\ninstrument p recorder 64\n";

struct BadScore {
    const char* body;
    const char* error;  // part of the message
};

TEST(ScoreReader, ReportsEachMistakeWithItsLine) {
    const BadScore cases[] = {
        {"pattern A 4\n 1 a: c4:2 d4:4\nend\norder A\n", "line 8: channel 1 runs past"},
        {"pattern A 4\n 1 a: c4:3\nend\norder A\n", "channel 1 has 3 rows of 4"},
        {"pattern A 8\n 1 a: c4:3 | d4:5\nend\norder A\n", "not on a bar"},
        {"pattern A 4\n 1 x: c4:4\nend\norder A\n", "unknown instrument x"},
        {"pattern A 4\n 1 a: h4:4\nend\norder A\n", "cannot read note h4"},
        {"pattern A 4\n 1 a: c4:4@65\nend\norder A\n", "bad volume"},
        {"pattern A 4\n 1 a: $tune\nend\norder A\n", "unknown phrase tune"},
        {"pattern A 4\n 3 a: c4:4\nend\norder A\n", "bad channel 3"},
        {"pattern A 4\n 1: c4:4\nend\norder A\n", "channel 1 has no instrument"},
        {"pattern A 4\nend\norder B\n", "unknown pattern B"},
        {"pattern A 4\nend\n", "no order"},
        {"restart 2\npattern A 4\nend\norder A\n", "restart outside the order"},
        {"pattern A 4\n 1 a: c4:4\n", "has no end"},
        {"define x $x\npattern A 4\n 1 a: $x\nend\norder A\n", "nested too deep"},
    };
    for (const BadScore& c : cases) {
        xm::Score s;
        std::string error;
        EXPECT_FALSE(xm::ParseScore(std::string(kHead) + c.body, s, error)) << c.body;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.body << " gave: " << error;
    }
}

TEST(ScoreReader, LaysNotesPhrasesAndEffectsIntoRows) {
    std::string text = std::string(kHead) +
                       "define up c4 f#3:1 # a comment after a sharp\n"
                       "pattern A 8\n"
                       "  1 a: $up*2 bb5:2@40 ^:2 |\n"
                       "  2 p: r:4 !F2C g4:4\n"
                       "end\n"
                       "order A A\n";
    xm::Score s;
    std::string error;
    ASSERT_TRUE(xm::ParseScore(text, s, error)) << error;
    ASSERT_EQ(s.patterns.size(), 1u);
    ASSERT_EQ(s.order, (std::vector<int>{0, 0}));
    auto cell = [&](int row, int ch) { return s.patterns[0].cells[size_t(row) * 2 + ch]; };
    EXPECT_EQ(cell(0, 0).note, 49);  // c4 = C-4
    EXPECT_EQ(cell(1, 0).note, 43);  // f#3
    EXPECT_EQ(cell(2, 0).note, 49);
    EXPECT_EQ(cell(3, 0).note, 43);
    EXPECT_EQ(cell(4, 0).note, 71);  // bb5
    EXPECT_EQ(cell(4, 0).volume, 0x10 + 40);
    EXPECT_EQ(cell(5, 0).note, 0);
    EXPECT_EQ(cell(6, 0).note, 97);  // key off
    EXPECT_EQ(cell(0, 0).instrument, 1);
    EXPECT_EQ(cell(4, 1).note, 56);  // g4
    EXPECT_EQ(cell(4, 1).instrument, 2);
    EXPECT_EQ(cell(4, 1).effect, 0xF);
    EXPECT_EQ(cell(4, 1).param, 0x2C);
    EXPECT_EQ(cell(0, 1).note, 0);
}

TEST(XmWriter, FindsSustainedNotesTheScoreForgotToRelease) {
    struct Case {
        const char* patterns;
        const char* error;  // nullptr: accepted
    } cases[] = {
        // The pipe's last note would drone on through B, where channel 1 says nothing.
        {"pattern A 4\n 1 p: c4:4\nend\npattern B 4\n 2 a: c4:4\nend\norder A B\n",
         "pattern B channel 1 still holds p"},
        // Released at B's start: fine.
        {"pattern A 4\n 1 p: c4:4\nend\npattern B 4\n 1: ^:4\nend\norder A B\n", nullptr},
        // Held on purpose by a line of the same instrument: fine.
        {"pattern A 4\n 1 p: c4:4\nend\npattern B 4\n 1 p: r:4\nend\norder A B\n", nullptr},
        // Another instrument's line that starts with a rest keeps the old note.
        {"pattern A 4\n 1 p: c4:4\nend\npattern B 4\n 1 a: r:2 c4:2\nend\norder A B\n",
         "pattern B channel 1 still holds p"},
        // A plucked note dies by itself.
        {"pattern A 4\n 1 a: c4:4\nend\npattern B 4\n 2 a: c4:4\nend\norder A B\n", nullptr},
        // Round the loop: the end of B runs into A again.
        {"pattern A 4\n 2 a: c4:4\nend\npattern B 4\n 1 p: c4:4\nend\norder A B\n",
         "pattern A channel 1 still holds p"},
    };
    for (const Case& c : cases) {
        xm::Score s;
        std::string error;
        ASSERT_TRUE(xm::ParseScore(std::string(kHead) + c.patterns, s, error)) << error;
        std::vector<synth::Instrument> ins;
        for (const auto& si : s.instruments) ins.push_back(*synth::MakeInstrument(si.recipe));
        error.clear();
        bool ok = xm::CheckHeldNotes(s, ins, error);
        if (c.error) {
            EXPECT_FALSE(ok) << c.patterns;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.patterns << " gave: " << error;
        } else {
            EXPECT_TRUE(ok) << c.patterns << " gave: " << error;
        }
    }
}

// The strongest period of x between the given lags, by autocorrelation.
double Pitch(const std::vector<int16_t>& x, size_t from, size_t n, double lo, double hi) {
    size_t minLag = size_t(22050 / hi), maxLag = size_t(22050 / lo);
    double best = -1;
    size_t bestLag = minLag;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        double s = 0;
        for (size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i + lag];
        if (s > best) {
            best = s;
            bestLag = lag;
        }
    }
    // Refine between neighbouring lags with a parabola.
    auto at = [&](size_t lag) {
        double s = 0;
        for (size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i + lag];
        return s;
    };
    double a = at(bestLag - 1), b = at(bestLag), c = at(bestLag + 1);
    double shift = (a - c) / (2 * (a - 2 * b + c));
    return 22050 / (double(bestLag) + shift);
}

std::vector<int16_t> RenderScore(const std::string& text) {
    xm::Score s;
    std::string error;
    if (!xm::ParseScore(text, s, error)) return {};
    std::vector<synth::Instrument> ins;
    for (const auto& si : s.instruments) ins.push_back(*synth::MakeInstrument(si.recipe));
    std::vector<uint8_t> bytes = xm::EncodeXm(s, ins);
    xmp_context ctx = xmp_create_context();
    std::vector<int16_t> pcm;
    if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) == 0) {
        xmp_start_player(ctx, 22050, XMP_FORMAT_MONO);
        xmp_frame_info fi;
        while (xmp_play_frame(ctx) == 0) {
            xmp_get_frame_info(ctx, &fi);
            if (fi.loop_count > 0) break;
            const int16_t* p = static_cast<const int16_t*>(fi.buffer);
            pcm.insert(pcm.end(), p, p + fi.buffer_size / 2);
        }
        xmp_end_player(ctx);
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return pcm;
}

struct PitchCase {
    const char* recipe;
    const char* note;
    double hz;
};

TEST(XmWriter, NotesSoundAtTheirPitchInLibxmp) {
    const PitchCase cases[] = {
        {"recorder", "a4", 440.0}, {"recorder", "d5", 587.33}, {"lute", "a3", 220.0},
        {"lute", "g2", 98.0},      {"shawm", "e4", 329.63},    {"drone", "g2", 98.0},
        {"fiddle", "a3", 220.0},   {"harp", "c5", 523.25},     {"trumpet", "c5", 523.25},
    };
    for (const PitchCase& c : cases) {
        std::string text = std::string("speed 6\nbpm 125\nchannels 2\ninstrument i ") + c.recipe +
                           " 64\npattern A 16\n 1 i: " + c.note + ":16\nend\norder A\n";
        std::vector<int16_t> pcm = RenderScore(text);
        ASSERT_GT(pcm.size(), 22050u) << c.recipe;
        double f = Pitch(pcm, 22050 / 4, 4096, c.hz * 0.7, c.hz * 1.4);
        EXPECT_NEAR(1200 * std::log2(f / c.hz), 0.0, 10.0)
            << c.recipe << " " << c.note << " sounds at " << f << " Hz";
    }
}

TEST(XmWriter, TuningMakesCFourMiddleC) {
    int rel = 99, fine = 99;
    xm::Tuning(261.6256 * 22050.0 / 8363.0, rel, fine);  // middle C when played at 8363 Hz
    EXPECT_EQ(rel, 0);
    EXPECT_EQ(fine, 0);
    xm::Tuning(261.6256 * 22050.0 / 8363.0 / 2, rel, fine);  // an octave lower
    EXPECT_EQ(rel, 12);
    EXPECT_EQ(fine, 0);
}

TEST(Instruments, SustainedLoopsJoinWithoutASeam) {
    for (const std::string& name : synth::InstrumentNames()) {
        synth::Instrument ins = *synth::MakeInstrument(name);
        EXPECT_FALSE(ins.data.empty()) << name;
        EXPECT_LE(synth::Peak(ins.data), 1.0f) << name;
        if (ins.loopLength == 0) continue;
        ASSERT_LE(ins.loopStart + ins.loopLength, ins.data.size()) << name;
        std::vector<float> steps;
        for (size_t i = ins.loopStart + 1; i < ins.loopStart + ins.loopLength; ++i)
            steps.push_back(std::fabs(ins.data[i] - ins.data[i - 1]));
        float largest = *std::max_element(steps.begin(), steps.end());
        float seam =
            std::fabs(ins.data[ins.loopStart] - ins.data[ins.loopStart + ins.loopLength - 1]);
        EXPECT_LE(seam, largest) << name;
    }
}

TEST(Sounds, EveryRecipeGivesTheSameSamplesEachTime) {
    // The build is deterministic only if no recipe draws on state left by another.
    for (const synth::SampleSet& set : synth::SampleSets())
        for (const synth::SoundRecipe& r : set.sounds)
            EXPECT_TRUE(r.make() == r.make()) << set.name << "/" << r.name;
}

TEST(WavWriter, FilesReadBackThroughTheGamesLoader) {
    synth::Buffer b = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f};
    std::vector<int16_t> pcm = synth::ToPcm16(b);
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767}));
    std::vector<uint8_t> wav = synth::EncodeWav(pcm);
    EXPECT_EQ(std::string(wav.begin() + 12, wav.begin() + 16), "fmt ");
    PcmSound sound;
    WavFormat format;
    ASSERT_EQ(ReadWav(wav, sound, &format), WavStatus::Ok);
    EXPECT_EQ(sound.samples, pcm);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(format.tag, 1);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bits, 16);
}

}  // namespace
}  // namespace cv::audiotest
