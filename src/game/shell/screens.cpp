#include "game/shell/screens.h"

#include "game/shell/gamestate.h"
#include "game/screens/intro.h"
#include "game/screens/splash.h"
#include "game/screens/titles.h"

namespace cv {

// Each screen module registers its hooks here; a state without an entry has no hooks.
void RegisterScreens() {
    RegisterGameState(kStateSplash, SplashHooks());
    RegisterGameState(kStateTitles, TitlesHooks());
    RegisterGameState(kStateIntro, IntroHooks());
}

}  // namespace cv
