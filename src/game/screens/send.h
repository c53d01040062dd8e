// State 8: sends the challenge or response the player has just set up, from a worker
// thread, and asks whether to play again.
#pragma once

#include "game/shell/gamestate.h"

namespace cv {

const ScreenDescriptor& SendScreenDescriptor();

}  // namespace cv
