// Shared helpers of the installed-sound tests: the sample sets as the game finds them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cv::audiotest {

std::string BaseDir();

// The files of a sample set as the game gathers them: sfx/<set>.cva, else
// sfx/<set>/*.wav. Keyed by entry name.
std::map<std::string, std::vector<uint8_t>> LoadSampleSet(const std::string& set);

// Mono 16-bit samples of a WAV written like ours; empty when it is not one.
std::vector<int16_t> Pcm16(const std::vector<uint8_t>& wav);

struct Levels {
    double seconds = 0;
    int peak = 0;     // largest magnitude, of 32767
    int clipped = 0;  // samples at full scale
    double rms = 0;   // of full scale
};
Levels Measure(const std::vector<int16_t>& pcm, int rate = 22050);

}  // namespace cv::audiotest
