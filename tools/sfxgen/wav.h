// RIFF WAVE output exactly as the game's loader reads it: "fmt " directly after
// "WAVE", PCM, mono, 16-bit, then "data" and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfxgen/synth.h"

namespace cv::synth {

// Converts to 16-bit with rounding; values beyond full scale are clamped (the
// generators normalise first, so this only guards against rounding at the peak).
std::vector<int16_t> ToPcm16(const Buffer& x);
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& pcm, int rate = kRate);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace cv::synth
