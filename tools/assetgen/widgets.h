// Parametric widget pictures shared by several sets: buttons, boxes, frames.
#pragma once

#include <cairo.h>

#include "assetgen/textures.h"

namespace cv::assetgen {

// Three frames: 0 normal, 1 pressed, 2 hover.
// Rivets mark the ends of the wider buttons; small square ones go without.
Texture MakeButton(const std::string& name, int width, int height, bool rivets = true);
// Three frames: 0 off, 1 pressed, 2 selected.
Texture MakeRadioBox(const std::string& name, int size);
// Three frames: 0 idle, 1 pressed, 2 focus. Parchment inside, for the black font.
Texture MakeEntryFrame(const std::string& name, int width, int height);
enum class ArrowDirection { Up, Down, Left, Right };
// Three frames of a small square arrow button.
Texture MakeArrowButton(const std::string& name, int size, ArrowDirection direction);
// One frame: a gold-edged plate of royal cloth (name plates, panels).
Texture MakePlate(const std::string& name, int width, int height, uint32_t face, uint32_t edge);

// The royal-blue cloth with its gold diaper, filling the current path's extent.
void PaintCloth(cairo_t* cr, double x, double y, double w, double h);

}  // namespace cv::assetgen
