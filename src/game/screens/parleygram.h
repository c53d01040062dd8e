// State 17: the Parleygram, a short message to another player named by alias, which
// the scheduler relays. The player picks a buddy or types an alias and a message; the
// screen stays for the next one after sending.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& ParleygramScreenDescriptor();

}  // namespace cv
