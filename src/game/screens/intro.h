// State 2: the challenged screen. It presents a received challenge (who, at which level,
// for which forfeit, which the player accepts or declines) or a received result (both
// knights side by side) before Next leads on to the equipment screen or the playback.
#pragma once

#include <string>

#include "game/screens/kit/level_text.h"
#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& IntroScreenDescriptor();

// True while a received challenge's forfeit waits to be accepted or declined.
bool IntroAwaitsForfeitChoice();

}  // namespace cv
