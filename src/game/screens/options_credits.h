// State 3, page 4: the credits rolling up over a sunset, clouds drifting, the sun
// sinking and now and then a bee. The roll repeats every 2500 ticks.
#pragma once

#include <cstdint>
#include <span>

#include "game/screens/kit/gamestate.h"

namespace cv {

const ScreenDescriptor& OptionsCreditsScreenDescriptor();

enum class CreditsKind : uint8_t {
    None = 0,     // an empty line: no text
    Heading = 1,  // small font, waving
    Name = 2,     // big font
    Roll = 3,     // small font, indented by its leading tab
};

struct CreditsLine {
    const char* text;  // at most kCreditsTextMax characters
    CreditsKind kind;
    int startTick;  // the credits clock at which the line appears
};

constexpr int kCreditsTextMax = 63;
constexpr int kCreditsCycle = 2500;
constexpr int kCreditsStartY = 300;  // a line appears here and rolls up one pixel a tick
constexpr int kCreditsTopY = 72;     // above this it is hidden again

// Our own credits: the project, and the free software, fonts and tunes it is built on.
std::span<const CreditsLine> CreditsTable();

}  // namespace cv
