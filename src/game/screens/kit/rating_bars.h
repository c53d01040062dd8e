// The bars the equipment and actions screens draw for ratings and loads: each shown
// value creeps towards its target by one a frame, and every bar is kept inside the back
// buffer whatever figures a received file brought.
#pragma once

#include <cstdint>

namespace cv {

// One step of a shown bar value towards its target: by 1 while the difference, rounded
// up, is not 0; so it comes to rest at or less than one above the target.
float StepBarValue(float shown, float target);

// Fills left..right-1, top..bottom-1 of the back buffer in colour (0xRRGGBB), clipped to
// the back buffer; nothing for an empty or inverted rectangle.
void FillScreenRect(int left, int top, int right, int bottom, uint32_t colour);

// A bar from x left to left + length (a shown value, cut to whole pixels and bounded), h
// pixels high from y top.
void DrawBar(int left, int top, float length, int height, uint32_t colour);

}  // namespace cv
