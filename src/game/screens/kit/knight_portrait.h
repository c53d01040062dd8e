// A standing knight of a received file, screen-fixed, as the challenge intro and the
// level-up screen show the two players.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cvdf/records.h"
#include "game/scene/player.h"

namespace cv {

class Sprite;

// The texture of a knight's part for an item or character number of the received file;
// a number without a picture (an empty slot, or one beyond the catalogue) shows number 0,
// as the knight's loader does.
std::string ReceivedKnightTexture(KnightPart part, int number);

// One part of a standing knight as a screen shows it: the horse held on its standing
// frame, any other part on `frame`. Null (logged as "SCREEN: knight part NAME not shown")
// when the picture is missing.
std::unique_ptr<Sprite> MakeStandingKnightPart(std::string_view screen, KnightPart part,
                                               const std::string& texture, int frame, float x,
                                               float y, uint32_t flags);

// The knight at (x, y), facing right, or left when mirrored; a part without its picture
// is left out (logged as "SCREEN: knight part NAME not shown").
void AddKnightPortrait(std::string_view screen, const KnightEntry& k, float x, float y,
                       bool mirrored);

}  // namespace cv
