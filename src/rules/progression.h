// How a knight grows: levels from points, training tokens at each level gained, and the
// items offered as his level rises (docs/rules.md, "Growing").
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/ratings.h"

namespace cv::rules {

constexpr int kTopLevel = 47;  // 0-based; shown as the 48th level
constexpr int kCatalogueItems = 48;
constexpr int kTokensPerLevel = 3;
constexpr int kAttributeCap = 200;  // training stops raising an attribute here

// Points needed to reach a level: 100 x level x (level + 3); 0 for level 0.
int32_t PointsForLevel(int level);
// The level a points total has reached (0 to kTopLevel).
int LevelForPoints(int32_t points);
// Points still needed from a total to the next level; 0 at the top level.
int32_t PointsToNextLevel(int32_t points);

struct LevelGain {
    int levelBefore = 0;
    int levelAfter = 0;
    uint8_t trainingTokens = 0;  // kTokensPerLevel per level gained, at most 255
    // Items newly offered, one per kind per level gained (see ItemsOfferedAt).
    struct Offer {
        ItemKind kind;
        int32_t number;
    };
    std::vector<Offer> offers;
};

// The effect of a match on a player: his points total before and the points he earned.
LevelGain Progress(int32_t pointsBefore, int32_t pointsEarned);

// The items a knight is offered on reaching a level: item `level` of every kind
// (items 1 to 47 at levels 1 to 47); none at level 0 or above the top.
std::vector<LevelGain::Offer> ItemsOfferedAt(int level);

// Where an offered item goes: into the kind's slot that is not selected, so the item the
// knight rides with stays; the item in that slot is handed back. Returns the slot (0/1).
int SlotForOffer(uint8_t selectedSlot);

// Spending one training token raises one attribute (0-3) by 1, up to kAttributeCap;
// false when the attribute index is out of range or at the cap.
bool SpendTrainingToken(Attributes& attributes, int attribute);

}  // namespace cv::rules
