// How levels are shown on every screen: stored from 0, shown from 1 with an ordinal.
#pragma once

#include <string>

namespace cv {

// The English ordinal suffix of n: "st", "nd", "rd" or "th" (11th to 13th in every
// hundred).
const char* OrdinalSuffix(int n);
// "%i%s Level" for a stored, 0-based level: level 0 is the "1st Level".
std::string LevelText(int level);

}  // namespace cv
