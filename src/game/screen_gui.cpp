#include "game/screen_gui.h"

namespace cv {

bool LoadScreenGui(const std::string&) {
    return true;
}
void TickScreenGui() {}

}  // namespace cv
