// Texts of outside length (addresses, aliases) fitted to the plate or box they sit on.
#pragma once

#include <string>
#include <string_view>

#include "cvdx/cvdx_font.h"

namespace cv {

// What a name may take on the name plate ("textback3", 188 wide): a margin each side.
constexpr int kNamePlateTextWidth = 172;

// The text itself when it is at most width wide in the font; else its longest start
// that fits with "..." after it (only "..." cut down when not even that fits).
std::string FitText(std::string_view text, const Font& font, int width);
// The same in one of the game's fonts.
std::string FitText(std::string_view text, FontId font, int width);

}  // namespace cv
