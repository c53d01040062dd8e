// The house knights: knights of the herald's own, one for each band of levels, who
// accept every challenge and answer it at once. Each has a character (head and crest),
// a victory cry, a voice for the mail he sends and a style of play that biases the moves
// he draws. "Find Me An Opponent" meets one of them when no player waits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cvdf/records.h"
#include "herald/roster.h"
#include "rules/catalogue.h"
#include "rules/strategy.h"

namespace cv::herald {

struct HouseKnight {
    const char* alias;
    const char* email;  // never mailed: what the files name him by
    int lowestLevel;    // 0-based; he rides at his challenger's level held to this band
    int highestLevel;
    int character;      // 0-4: head and crest
    const char* crest;  // in words, for the mail
    const char* cry;
    const char* manner;  // how he speaks of himself, the mail's first line
    const char* onWin;   // his words when he won, lost or drew
    const char* onLoss;
    const char* onDraw;
    rules::Style style;
};

std::span<const HouseKnight> HouseKnights();

// The knight whose band holds the level, else the one of the nearest band.
const HouseKnight& HouseKnightForLevel(int level);
// By alias or address, ignoring case; nullptr when no house knight has it.
const HouseKnight* FindHouseKnight(const std::string& aliasOrEmail);

// The level he rides at against a knight of the given level.
int HouseLevelAgainst(const HouseKnight& knight, int challengerLevel);

// The house knight as a player of the given level: the items a knight of that level
// brings, his attributes, character and names. Never stored.
Player HousePlayer(const HouseKnight& knight, int level, const rules::ItemCatalogue& catalogue);

// His answer to a challenge: moves of his style drawn from the seed (a stream apart from
// the joust's own), his character and cry, slots 0, the forfeit as staked.
TurnRecord HouseTurn(const HouseKnight& knight, uint64_t seed, const TurnRecord& challenge);

}  // namespace cv::herald
