/*
 * Turns a stored level number into the ordinal wording shown to the player.
 */
#include "game/screens/kit/level_text.h"

#include <cstdio>

namespace cv {

const char* OrdinalSuffix(int n) {
    const int lastTwo = n % 100;
    // Must come before the last-digit switch: 112 % 100 is 12, giving "th", where 112 % 10 would
    // pick "nd".
    if (n <= 0 || (lastTwo >= 11 && lastTwo <= 13)) return "th";
    switch (n % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

std::string LevelText(int level) {
    char text[32];
    std::snprintf(text, sizeof text, "%i%s Level", level + 1, OrdinalSuffix(level + 1));
    return text;
}

}  // namespace cv
