#include "game/shell/world.h"

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_texture.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/scenery.h"
#include "game/scene/taskman.h"
#include "game/screens/kit/screen_kit.h"
#include "game/screens/splash.h"
#include "game/screens/kit/gamestate.h"
#include "game/services/settings.h"

namespace cv {

void ResetGameWorld() {
    LeaveCurrentScreen();
    UnregisterAllGameStates();
    ReleaseLeftScreens();
    StateTicks = 0;
    OptionsPage = 1;
    TeardownScreen();
    Scenery().Clear();
    TakeSplashHandOver();
    Cursors().DestroyAll();
    // Sprites and fonts point into texture pixels: they are gone before the textures.
    Textures().FreeAll();
    Audio().ReleaseAllSound();
    DeleteFonts();
    FreeProfiles();
    Profiles() = ProfileStore();
    Match().ResetAsNoFile();
    Match().FreeRecords();
    Match().Plan = PassPlan();  // outlives new games, not a fresh process
    Settings() = ProgramSettings();
}

}  // namespace cv
