// State 8: sends the challenge or response the player has just set up, from a worker
// thread, and asks whether to play again.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& SendScreenDescriptor();

}  // namespace cv
