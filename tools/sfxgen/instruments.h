// Instrument samples for the music: each a recipe over the synthesizer, giving a
// sample, the pitch it sounds at its own rate, its loop and the tracker envelope.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sfxgen/synth.h"

namespace cv::synth {

struct Instrument {
    Buffer data;              // at kRate
    double pitch = 261.6256;  // Hz the sample sounds at kRate (percussion: middle C)
    size_t loopStart = 0;     // samples
    size_t loopLength = 0;    // 0: a one-shot sample
    // Volume envelope in ticks and 0..64; sustained while the key is held at `sustain`.
    std::vector<std::pair<int, int>> envelope;
    int sustain = -1;
    int fadeout = 0;
    int vibratoDepth = 0, vibratoRate = 0, vibratoSweep = 0;
};

// The recipes: recorder, shawm, trumpet, drone, fiddle, lute, harp, bells, tabor,
// drum, jingles. None for an unknown name.
std::optional<Instrument> MakeInstrument(const std::string& recipe);
std::vector<std::string> InstrumentNames();

}  // namespace cv::synth
