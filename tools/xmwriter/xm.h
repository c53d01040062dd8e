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

// A sustained (looped) note sounds until its channel's next note or release. False,
// with the pattern and channel in error, when such a note runs on into a pattern
// whose line for that channel is missing or names another instrument without first
// playing or releasing a note: a voice the score forgot to silence. The song is
// followed through its order and round from its end to its restart position.
bool CheckHeldNotes(const Score& score, const std::vector<synth::Instrument>& instruments,
                    std::string& error);

// The whole module; instruments[i] belongs to score.instruments[i].
std::vector<uint8_t> EncodeXm(const Score& score,
                              const std::vector<synth::Instrument>& instruments);

}  // namespace cv::xm
