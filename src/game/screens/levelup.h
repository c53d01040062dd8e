// State 11: after the victory screen of a normal game. The statistics table splits each
// player's points into match points, win bonus and level bonus and counts them up into
// his total; below, the local player's running points total, level, the points his next
// level needs and the matches he has won. With training tokens gained, the "Level Up"
// message follows with a button to the game's web site. Then play again.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& LevelUpScreenDescriptor();

}  // namespace cv
