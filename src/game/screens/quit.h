// State 13: asks whether to quit. Its buttons and their actions are the GUI file's.
#pragma once

#include "game/shell/gamestate.h"

namespace cv {

const ScreenDescriptor& QuitScreenDescriptor();

}  // namespace cv
