// State 12: after a match result, a rematch against the other player or back to the
// titles.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& PlayAgainScreenDescriptor();

}  // namespace cv
