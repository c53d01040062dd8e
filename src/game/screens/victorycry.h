// State 16: the victory cry and, for a challenger, the forfeit he stakes. Both go into
// the turn record; a new cry joins the profile's list of cries.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& VictoryCryScreenDescriptor();

// A cry needs more than this many characters.
constexpr size_t kShortestCry = 4;

}  // namespace cv
