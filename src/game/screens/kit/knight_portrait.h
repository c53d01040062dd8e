// A standing knight of a received file, screen-fixed, as the challenge intro and the
// level-up screen show the two players.
#pragma once

#include <string>
#include <string_view>

#include "cvdf/records.h"
#include "game/scene/player.h"

namespace cv {

// The texture of a knight's part for an item or character number of the received file;
// a number without a picture (an empty slot, or one beyond the catalogue) shows number 0,
// as the knight's loader does.
std::string ReceivedKnightTexture(KnightPart part, int number);

// The knight at (x, y), facing right, or left when mirrored; a part without its picture
// is left out (logged as "SCREEN: knight part NAME not shown").
void AddKnightPortrait(std::string_view screen, const KnightEntry& k, float x, float y,
                       bool mirrored);

}  // namespace cv
