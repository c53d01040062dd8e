#include "game/screens.h"

#include "game/gamestate.h"
#include "game/splash.h"

namespace cv {

// Each screen module registers its hooks here; a state without an entry has no hooks.
void RegisterScreens() { RegisterGameState(kStateSplash, SplashHooks()); }

}  // namespace cv
