#include "game/shell/screens.h"

#include "game/screens/actions.h"
#include "game/screens/charselect.h"
#include "game/screens/equipment.h"
#include "game/screens/history.h"
#include "game/screens/intro.h"
#include "game/screens/levelup.h"
#include "game/screens/opponent.h"
#include "game/screens/options.h"
#include "game/screens/options_credits.h"
#include "game/screens/options_sound.h"
#include "game/screens/parleygram.h"
#include "game/screens/playagain.h"
#include "game/screens/playback.h"
#include "game/screens/profile_create.h"
#include "game/screens/profile_manage.h"
#include "game/screens/quit.h"
#include "game/screens/send.h"
#include "game/screens/sendtofriend.h"
#include "game/screens/splash.h"
#include "game/screens/titles.h"
#include "game/screens/victory.h"
#include "game/screens/victorycry.h"
#include "game/screens/kit/gamestate.h"

namespace cv {

// The one list of the game's screens, in state order: a new screen adds its descriptor here.
const std::vector<const ScreenDescriptor*>& AllScreens() {
    // clang-format off
    static const std::vector<const ScreenDescriptor*> screens = {
        &SplashScreenDescriptor(),
        &TitlesScreenDescriptor(),
        &IntroScreenDescriptor(),
        &OptionsScreenDescriptor(),
        &OptionsSoundScreenDescriptor(),
        &OptionsCreditsScreenDescriptor(),
        &OpponentScreenDescriptor(),
        &CharSelectScreenDescriptor(),
        &EquipmentScreenDescriptor(),
        &ActionsScreenDescriptor(),
        &SendScreenDescriptor(),
        &PlaybackScreenDescriptor(),
        &VictoryScreenDescriptor(),
        &LevelUpScreenDescriptor(),
        &PlayAgainScreenDescriptor(),
        &QuitScreenDescriptor(),
        &ProfileCreateScreenDescriptor(),
        &ProfileManageScreenDescriptor(),
        &VictoryCryScreenDescriptor(),
        &ParleygramScreenDescriptor(),
        &SendToFriendScreenDescriptor(),
        &HistoryScreenDescriptor(),
    };
    // clang-format on
    return screens;
}

void RegisterScreens() {
    for (const ScreenDescriptor* d : AllScreens()) RegisterScreen(*d);
}

}  // namespace cv
