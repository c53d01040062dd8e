// State 3, page 1: the options menu (sound, credits, send to a friend) over the live
// weather scene of the last result.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& OptionsScreenDescriptor();

}  // namespace cv
