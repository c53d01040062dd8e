/*
 * Passes the screens' load and tick requests on to the one shared GUI.
 */
#include "game/screens/kit/screen_gui.h"

#include "cvdx/cvdx_gui.h"

namespace cv {

bool LoadScreenGui(const std::string& path) {
    return TheGui().Load(path);
}

void TickScreenGui() {
    if (!TheGui().Tick()) TheGui().ProcessInput();
}

}  // namespace cv
