// State 14: makes a profile in the first empty slot: address, alias, knight, country, age
// group and gender, checked before anything is stored; with every slot in use it hands
// over to the manage screen.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& ProfileCreateScreenDescriptor();

}  // namespace cv
