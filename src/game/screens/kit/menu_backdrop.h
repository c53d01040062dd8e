// The blue gradient behind the small menu screens (sending, play again, quit).
#pragma once

namespace cv {

// Paints the background surface with the menus' vertical gradient.
void PaintMenuBackdrop();
// Copies the background onto the back buffer, as every tick of such a screen does.
void ShowBackdrop();

}  // namespace cv
