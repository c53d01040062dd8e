// State 5: the knight choice. One crest per profile; the chosen profile becomes the one
// in use and its knight is loaded for the screens that follow.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& CharSelectScreenDescriptor();

}  // namespace cv
