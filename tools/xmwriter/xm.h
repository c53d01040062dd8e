// FastTracker 2 extended module (XM 1.04) output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfxgen/instruments.h"
#include "xmwriter/score.h"

namespace cv::xm {

// Relative note and finetune that make XM note C-4 sound middle C for a sample whose
// pitch at the synthesizer's rate is `pitch` Hz (linear frequency table).
void Tuning(double pitch, int& relativeNote, int& finetune);

// The whole module; instruments[i] belongs to score.instruments[i].
std::vector<uint8_t> EncodeXm(const Score& score,
                              const std::vector<synth::Instrument>& instruments);

}  // namespace cv::xm
