// The current screen's clock: ticks since the state last changed. The state machine sets
// it back to 0 at every change and the shell raises it at the end of every tick; screens
// and the scenery they show time themselves by it.
#pragma once

#include <cstdint>

namespace cv {

extern uint32_t StateTicks;

}  // namespace cv
