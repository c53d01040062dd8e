// State 7: the actions. For each of the four passes the player sets where his lance aims
// and where his shield covers on a 4 x 4 grid, and chooses one stance for the match;
// Next is offered once all of it is set.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& ActionsScreenDescriptor();

}  // namespace cv
