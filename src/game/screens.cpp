#include "game/screens.h"

#include "game/gamestate.h"

namespace cv {

// Each screen module registers its hooks here; a state without an entry has no hooks.
void RegisterScreens() {}

}  // namespace cv
