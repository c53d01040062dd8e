// State 3, page 2: the sample and music volumes in sixteen steps each, shown as rows of
// step lights in two frames. The music is heard only while the pointer rests on its
// frame; leaving the page stores both volumes in the current profile.
#pragma once

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& OptionsSoundScreenDescriptor();

enum class VolumeKind { Sample, Music };

constexpr int kVolumeSteps = 16;    // steps 0 to 16
constexpr int kVolumePerStep = 16;  // a step stands for this much volume
// The loudest volume the audio side takes; a profile may store 256 (step 16).
constexpr int kLoudestPlayable = 255;

// The CHANGEVOLUME action: one step down (direction -1) or up (any other). Does nothing
// and returns false unless the sound page is the running screen.
bool StepSoundPageVolume(VolumeKind kind, int direction);

// The music volume of the next tick. On the frame it moves toward the target by 4 at
// most, never past it; off the frame it fades out by a sixteenth and one more.
int NextMusicVolume(int volume, int target, bool onFrame);

}  // namespace cv
