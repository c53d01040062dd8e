// State 6: the knight's equipment. For each kind (lance, shield, armour, horse) the
// player wears one of his two items; the screen shows the knight in them, the other
// items beside him, each item's figures and the ratings and loads that follow.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& EquipmentScreenDescriptor();

}  // namespace cv
