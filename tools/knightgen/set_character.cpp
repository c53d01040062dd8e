#include "knightgen/geometry.h"
#include "knightgen/painters.h"

namespace cv::knightgen {

std::vector<Texture> MakeCharacterSet(const std::vector<Item>& items) {
    std::vector<Texture> out;
    // The set needs one picture of its own at the top level so that it can be made;
    // the parts are added one by one from the sub-folders.
    out.push_back({"character/placeholder", RgbImage(1, 1, kColourKey), 1});
    for (const Item& i : items) {
        const std::string n = std::to_string(i.number + 1) + (i.night ? "a" : "");
        if (i.kind == "horse") {
            out.push_back({"character/horse/horse" + n, PaintHorse(i), kHorseFrames});
        } else if (i.kind == "armour") {
            out.push_back({"character/rider/body" + n, PaintBody(i), kRiderFrames});
            out.push_back({"character/rider/rightarm" + n, PaintRightArm(i), kRightArmFrames});
            out.push_back({"character/rider/leftarm" + n, PaintLeftArm(i), kLeftArmFrames});
        } else if (i.kind == "character") {
            out.push_back({"character/head/head" + n, PaintHead(i), kRiderFrames});
        } else if (i.kind == "lance") {
            out.push_back({"character/lance/lance" + n, PaintLance(i), kLanceFrames});
        } else if (i.kind == "shield") {
            out.push_back({"character/shield/shield" + n, PaintShield(i), kShieldFrames});
        }
    }
    return out;
}

}  // namespace cv::knightgen
