/*
 * Converts points to levels, and a match's earnings into tokens and offered items. One threshold
 * formula is the base: the level search climbs it, and the gain and the points still needed follow
 * from that search, so changing the formula moves them together.
 */
#include "rules/progression.h"

#include <algorithm>

namespace cv::rules {

int32_t PointsForLevel(int level) {
    level = std::clamp(level, 0, kTopLevel);
    return 100 * level * (level + 3);
}

int LevelForPoints(int32_t points) {
    // Level 1 takes 400 points and level 2 takes 1000, so 999 gives level 1; a negative total
    // stays at 0.
    int level = 0;
    while (level < kTopLevel && points >= PointsForLevel(level + 1)) ++level;
    return level;
}

int32_t PointsToNextLevel(int32_t points) {
    const int level = LevelForPoints(points);
    if (level >= kTopLevel) return 0;
    return PointsForLevel(level + 1) - std::max(points, 0);
}

std::vector<LevelGain::Offer> ItemsOfferedAt(int level) {
    std::vector<LevelGain::Offer> offers;
    if (level < 1 || level > kTopLevel) return offers;
    for (int k = 0; k < kItemKinds; ++k) offers.push_back({static_cast<ItemKind>(k), level});
    return offers;
}

LevelGain Progress(int32_t pointsBefore, int32_t pointsEarned) {
    LevelGain gain;
    // Summed in 64 bits so that a total near INT32_MAX stops there instead of overflowing;
    // negative earnings count as 0.
    const int64_t after =
        std::clamp<int64_t>(int64_t{pointsBefore} + std::max(pointsEarned, 0), 0, INT32_MAX);
    gain.levelBefore = LevelForPoints(pointsBefore);
    gain.levelAfter = LevelForPoints(static_cast<int32_t>(after));
    const int gained = std::max(0, gain.levelAfter - gain.levelBefore);
    // All 47 levels gained at once give 141 tokens, so the cap matters to the narrowing only if
    // the constants grow.
    gain.trainingTokens = static_cast<uint8_t>(std::min(255, gained * kTokensPerLevel));
    for (int l = gain.levelBefore + 1; l <= gain.levelAfter; ++l)
        for (const auto& o : ItemsOfferedAt(l)) gain.offers.push_back(o);
    return gain;
}

int SlotForOffer(uint8_t selectedSlot) {
    return selectedSlot == 1 ? 0 : 1;
}

bool SpendTrainingToken(Attributes& attributes, int attribute) {
    if (attribute < 0 || attribute >= static_cast<int>(attributes.size())) return false;
    if (attributes[attribute] >= kAttributeCap) return false;
    ++attributes[attribute];
    return true;
}

}  // namespace cv::rules
