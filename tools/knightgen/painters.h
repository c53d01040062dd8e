// The painters: one function per part, each returning a frame strip (frames stacked
// top to bottom) for one catalogue item.
#pragma once

#include <string>
#include <vector>

#include "common/bmp_writer.h"
#include "knightgen/catalogue.h"

namespace cv::knightgen {

struct Texture {
    std::string path;  // below gfx/, lower case, without ".bmp" (e.g. "character/horse/horse1")
    RgbImage image;
    int frames = 1;
    std::string Name() const { return path.substr(path.find_last_of('/') + 1); }
};

RgbImage PaintHorse(const Item& horse);
RgbImage PaintBody(const Item& armour);
RgbImage PaintHead(const Item& character);
RgbImage PaintRightArm(const Item& armour);
RgbImage PaintLeftArm(const Item& armour);
RgbImage PaintLance(const Item& lance);
RgbImage PaintShield(const Item& shield);

// Everything of the "character" set: the parts of every catalogue item and character,
// and the set's top-level placeholder.
std::vector<Texture> MakeCharacterSet(const std::vector<Item>& items);
// The "level" set: scenery at the top level and the weather's loose files.
std::vector<Texture> MakeLevelSet();
// The "specfx" set: effects and creatures.
std::vector<Texture> MakeSpecfxSet();

}  // namespace cv::knightgen
