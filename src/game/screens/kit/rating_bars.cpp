/*
 * Moves shown bar values towards their targets and draws them as clipped rectangles; DrawBar turns
 * a length into pixels and leaves the clipping to FillScreenRect.
 */
#include "game/screens/kit/rating_bars.h"

#include <algorithm>
#include <cmath>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_texture.h"

namespace cv {

float StepBarValue(float shown, float target) {
    // With target 5.5, a value of 3 climbs through 4 and 5 to 6, where the difference of -0.5
    // rounds up to zero and it rests; from 8 it falls to 6 as well.
    const float step = std::ceil(target - shown);
    if (!std::isfinite(step) || step == 0) return shown;
    return step > 0 ? shown + 1 : shown - 1;
}

void FillScreenRect(int left, int top, int right, int bottom, uint32_t colour) {
    if (!BackBuffer) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, BackBuffer->Width());
    bottom = std::min(bottom, BackBuffer->Height());
    if (right <= left || bottom <= top) return;
    CVDX_FillRect(*BackBuffer, left, top, right, bottom, (colour >> 16) & 0xFF,
                  (colour >> 8) & 0xFF, colour & 0xFF);
}

void DrawBar(int left, int top, float length, int height, uint32_t colour) {
    // Wider than the screen is as good as the screen; NaN draws nothing.
    if (!(length > 0)) return;
    // The cap precedes the cast because converting a float too large for int is undefined.
    const int pixels = static_cast<int>(std::min(length, 2000.0f));
    FillScreenRect(left, top, left + pixels, top + height, colour);
}

}  // namespace cv
