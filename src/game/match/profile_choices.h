// The choices of the profile form whose positions a profile stores: the country table
// (the scheduler receives the same index) and the age groups.
#pragma once

#include <array>
#include <string_view>

namespace cv {

constexpr int kCountryCount = 238;
constexpr int kAgeChoiceCount = 9;  // the first entry means no age group chosen

// Entries as the scheduler numbers them, blanks included (entries 52 and 114 end in
// blanks).
extern const std::array<std::string_view, kCountryCount> kCountries;
extern const std::array<std::string_view, kAgeChoiceCount> kAgeChoices;

}  // namespace cv
