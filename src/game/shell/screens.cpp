#include "game/shell/screens.h"

#include "game/screens/actions.h"
#include "game/screens/charselect.h"
#include "game/screens/equipment.h"
#include "game/screens/intro.h"
#include "game/screens/opponent.h"
#include "game/screens/playagain.h"
#include "game/screens/quit.h"
#include "game/screens/send.h"
#include "game/screens/splash.h"
#include "game/screens/titles.h"
#include "game/screens/victorycry.h"
#include "game/shell/gamestate.h"

namespace cv {

// The one list of the game's screens: a new screen adds its descriptor here.
const std::vector<const ScreenDescriptor*>& AllScreens() {
    static const std::vector<const ScreenDescriptor*> screens = {
        &SplashScreenDescriptor(),     &TitlesScreenDescriptor(),     &IntroScreenDescriptor(),
        &SendScreenDescriptor(),       &PlayAgainScreenDescriptor(),  &QuitScreenDescriptor(),
        &EquipmentScreenDescriptor(),  &ActionsScreenDescriptor(),    &OpponentScreenDescriptor(),
        &CharSelectScreenDescriptor(), &VictoryCryScreenDescriptor(),
    };
    return screens;
}

void RegisterScreens() {
    for (const ScreenDescriptor* d : AllScreens()) RegisterScreen(*d);
}

}  // namespace cv
