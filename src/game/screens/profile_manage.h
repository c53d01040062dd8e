// State 15: the four profile slots; shows the chosen profile and deletes profiles, kept
// on done and forgotten on cancel.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& ProfileManageScreenDescriptor();

}  // namespace cv
