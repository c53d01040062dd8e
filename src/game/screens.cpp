#include "game/screens.h"

#include "game/gamestate.h"
#include "game/intro.h"
#include "game/splash.h"
#include "game/titles.h"

namespace cv {

// Each screen module registers its hooks here; a state without an entry has no hooks.
void RegisterScreens() {
    RegisterGameState(kStateSplash, SplashHooks());
    RegisterGameState(kStateTitles, TitlesHooks());
    RegisterGameState(kStateIntro, IntroHooks());
}

}  // namespace cv
