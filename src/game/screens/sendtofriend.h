// State 19: send to a friend. The player lists up to ten friends' e-mail addresses
// (typed or picked from the address book) and sends them; the scheduler invites them.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& SendToFriendScreenDescriptor();

}  // namespace cv
