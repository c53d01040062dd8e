// The knight a level brings: attributes trained evenly and the best items offered up to
// the level that he can carry. The house knights ride as such knights, and the balance
// tables of tools/joustsim measure them.
#pragma once

#include <array>

#include "rules/catalogue.h"
#include "rules/joust.h"

namespace cv::rules {

// A knight's items, one catalogue number per kind.
using ItemChoice = std::array<int, kItemKinds>;

// The attributes of a knight of a (0-based) level who spends his training tokens evenly:
// strength and skill one a level each, endurance and horsemanship one every two levels.
Attributes AttributesAt(int level);

Loadout LoadoutOf(const ItemCatalogue& catalogue, const ItemChoice& choice);

// The best items (by the sum of the ratings) among numbers lo..hi of each kind whose load
// puts the knight at the wanted level (his horse carrying rightly), judged as if no load
// were carried when `unpenalised` (the lure of heavier gear). False when no set fits.
bool BestChoice(const ItemCatalogue& catalogue, const Attributes& attributes, int lo, int hi,
                LoadLevel wanted, bool unpenalised, ItemChoice& out);

// A knight of the level riding the items in slot 0.
KnightInput KnightWith(const ItemCatalogue& catalogue, int level, const ItemChoice& choice);

// The best right-load set among the items offered up to the level (three below it to it).
KnightInput TypicalKnight(const ItemCatalogue& catalogue, int level);

}  // namespace cv::rules
