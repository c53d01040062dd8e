// A tourney lance lying level, point to the right; shared by the splash and menus.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace cv::assetgen {

// Draws the lance from x0 (butt) to x1 (coronel) on the line y, with a vamplate of
// radius `guard` and spiral stripes of the two colours.
void DrawLance(cairo_t* cr, double x0, double x1, double y, double guard, uint32_t a, uint32_t b);

}  // namespace cv::assetgen
