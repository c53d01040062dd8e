// State 20: the match history. Every result kept, newest first, with opponent, date,
// outcome and points; a filter by opponent with the record against him; a chosen match
// watched again through the playback (its profile updates are not applied again) or
// removed after a second press.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& HistoryScreenDescriptor();

}  // namespace cv
