// Which of the profile's items can be shown: the equipment screen dresses the knight
// only in items whose pictures are loaded, and both it and the actions screen rate an
// item that cannot be shown as no item at all, so that what is rated is what is seen.
#pragma once

#include <array>

#include "game/match/loadout.h"

namespace cv {

// Every picture an item of the kind needs is loaded (armour: body and both arms); false
// for an empty slot.
bool ItemPictured(int kind, int number);
// Per kind: the chosen item can be shown.
std::array<bool, kEquipmentKinds> WornKinds(const Profile& profile, const SlotChoice& slots);
// The chosen slots of a profile, each 0 or 1.
SlotChoice ProfileSlots(const Profile& profile);

}  // namespace cv
