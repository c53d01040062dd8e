// The game's sound effects, each a recipe over the synthesizer, grouped into the
// sample sets the game loads.
#pragma once

#include <string>
#include <vector>

#include "sfxgen/synth.h"

namespace cv::synth {

struct SoundRecipe {
    const char* name;  // sample name: lower case, at most 31 characters
    Buffer (*make)();
};

struct SampleSet {
    const char* name;
    std::vector<SoundRecipe> sounds;
};

const std::vector<SampleSet>& SampleSets();
const SampleSet* FindSampleSet(const std::string& name);

// Loop of the gallop: a whole number of strides, wrapped so its seam is continuous.
constexpr double kGallopStride = 0.5;
constexpr int kGallopStrides = 4;

}  // namespace cv::synth
