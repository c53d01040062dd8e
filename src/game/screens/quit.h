// State 13: asks whether to quit. "Quit" ends the program; "no" goes back to the screen
// the player was on (set when the screen is entered).
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& QuitScreenDescriptor();

}  // namespace cv
