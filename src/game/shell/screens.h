// The game's screens, registered with the state machine at start-up.
#pragma once

#include <vector>

namespace cv {

struct ScreenDescriptor;

// Every screen's descriptor, in the order they are registered.
const std::vector<const ScreenDescriptor*>& AllScreens();
void RegisterScreens();

}  // namespace cv
