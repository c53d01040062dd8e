// State 9: the playback of a received result. The two knights ride at each other up to
// four times and every pass is shown as the record tells it (misses, blows on shield or
// body, sparks, blood, falls, impalings); then the outcome is announced and Skip (on to
// the victory screen) and Replay become active.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& PlaybackScreenDescriptor();

}  // namespace cv
