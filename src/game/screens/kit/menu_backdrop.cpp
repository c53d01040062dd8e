/*
 * Fills the background surface with a fixed gradient and copies it to the back buffer, each step
 * doing nothing while a surface it needs is missing.
 */
#include "game/screens/kit/menu_backdrop.h"

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_texture.h"

namespace cv {

void PaintMenuBackdrop() {
    if (BackgroundSurface) CVDX_GradientFill(*BackgroundSurface, 9, 52, 181, 71, 100, 216);
}

void ShowBackdrop() {
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
}

}  // namespace cv
