// State 2: the challenged screen. It presents a received challenge (who, at which level,
// for which forfeit, which the player accepts or declines) or a received result (both
// knights side by side) before Next leads on to the equipment screen or the playback.
#pragma once

#include <string>

#include "game/shell/gamestate.h"

namespace cv {

const ScreenDescriptor& IntroScreenDescriptor();

// The English ordinal suffix of n: "st", "nd", "rd" or "th" (11th to 13th in every
// hundred).
const char* OrdinalSuffix(int n);
// "%i%s Level" for a stored, 0-based level: level 0 is the "1st Level".
std::string LevelText(int level);

// True while a received challenge's forfeit waits to be accepted or declined.
bool IntroAwaitsForfeitChoice();

}  // namespace cv
