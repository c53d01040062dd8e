// Registers every screen's hooks with the state machine.
#pragma once

namespace cv {
void RegisterScreens();
}
