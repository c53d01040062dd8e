// The equipment and actions screens' pictures, part of the "menu" set.
#pragma once

#include "assetgen/textures.h"

namespace cv::assetgen {

// "equipland", "equipbits", "lanceover", "shieldover", "crosshairs" (6 frames),
// "dummyshield" and "dummyarmour".
void AddEquipmentArt(TextureList& out);

}  // namespace cv::assetgen
