// The program-wide state in one place: everything a run builds up between start-up and
// shut-down, and the one reset that returns all of it to how a fresh process has it.
#pragma once

namespace cv {

// Leaves the running screen, forgets every registered screen and empties the engine's
// managers (tasks, GUI, texts, sprites, scenery, cursors, textures, sounds, fonts), the
// profiles store, the match context, the splash's hand-over and the settings. The
// platform and the display stay as they are: whoever installed them removes them.
void ResetGameWorld();

}  // namespace cv
