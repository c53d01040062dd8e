#include "game/services/state_clock.h"

namespace cv {

uint32_t StateTicks = 0;

}  // namespace cv
