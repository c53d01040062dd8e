/*
 * Holds the fixed table of house knights and derives from it what a match against one needs. A
 * knight is found by level or by name, his riding level is held to his band, and from these come a
 * Player fitted out from the catalogue and a turn drawn from the match's seed. The table is
 * constant, so the pointers, references and span handed out stay valid as long as the program
 * runs.
 */
#include "herald/house.h"

#include <algorithm>
#include <cstdlib>

#include "cvutil/cvu_text.h"
#include "rules/random.h"
#include "rules/typical.h"

namespace cv::herald {
namespace {

// Cells: rows head, chest, waist, legs from the top, four cells each from the left.
// Shield cells are the top-left cell of the 2 x 2 block held.
const HouseKnight kKnights[] = {
    {"Sir Wat Tumble",
     "wat.tumble@house.tiltmatch.invalid",
     0,
     3,
     0,
     "a tumbling hare",
     "Huzzah! Did you see that?",
     "Sir Wat Tumble, squire of last summer, knight of this one, at your service!",
     "I won! I truly won! My mother will never believe it.",
     "Down in the mud again. A fine blow, friend; I shall practise my seat.",
     "Neither of us fell - that counts as half a victory, doesn't it?",
     {{9, 10}, 55, {5}, 50, 1}},
    {"Dame Elsbet Vane",
     "elsbet.vane@house.tiltmatch.invalid",
     4,
     9,
     1,
     "a golden weathervane",
     "The wind turns my way!",
     "Dame Elsbet Vane, who rides wherever the wind blows hardest.",
     "The wind was mine today. Ride again when it turns.",
     "The wind turned against me. Well ridden.",
     "A still day: no wind for either of us.",
     {{1, 2}, 50, {8, 9}, 45, 0}},
    {"Sir Hobb Ironside",
     "hobb.ironside@house.tiltmatch.invalid",
     10,
     17,
     2,
     "an iron tower on grey",
     "Stand fast, and stand!",
     "Sir Hobb Ironside. I do not fall; I wait for others to.",
     "As I said: I wait, and others fall.",
     "You found the gap in the wall. It will be mended.",
     "Wall met wall. Nothing moved.",
     {{13, 14}, 50, {1}, 55, 2}},
    {"Lady Maud Corvane",
     "maud.corvane@house.tiltmatch.invalid",
     18,
     29,
     3,
     "the black raven of Corvane",
     "For Corvane and the raven!",
     "Lady Maud of Corvane, who keeps the lists of this very tiltyard.",
     "The raven flies over the lists again.",
     "The raven yields the field to you, this once.",
     "An even day. Corvane shares the honours.",
     {{4, 7}, 45, {5, 6}, 45, 1}},
    {"The Grey Knight",
     "grey.knight@house.tiltmatch.invalid",
     30,
     47,
     4,
     "a plain grey field",
     "...",
     "The Grey Knight gives no name. He nods, and lowers his visor.",
     "The Grey Knight nods once, and rides away.",
     "The Grey Knight raises his lance to you in salute.",
     "The Grey Knight waits, unmoved, for another day.",
     {{8, 11}, 40, {}, 0, 0}},
};

constexpr uint64_t kHouseStream = 0x484F555345ull;  // "HOUSE": apart from the joust's draws

}  // namespace

std::span<const HouseKnight> HouseKnights() {
    return kKnights;
}

// Measures how far the level lies outside each band, 0 meaning inside. The bands run from 0 to 47
// without a gap, so the distance matters only beyond the ends: level 50 is 3 from the last band
// and 21 from the one before, and the last knight is chosen.
const HouseKnight& HouseKnightForLevel(int level) {
    const HouseKnight* best = &kKnights[0];
    // -1 stands for nothing measured yet, so the first knight is taken whatever his distance.
    int bestDistance = -1;
    for (const HouseKnight& k : kKnights) {
        int d = level < k.lowestLevel    ? k.lowestLevel - level
                : level > k.highestLevel ? level - k.highestLevel
                                         : 0;
        // Strictly less: on a tie the knight earlier in the table stays.
        if (bestDistance < 0 || d < bestDistance) {
            best = &k;
            bestDistance = d;
        }
    }
    return *best;
}

const HouseKnight* FindHouseKnight(const std::string& aliasOrEmail) {
    for (const HouseKnight& k : kKnights)
        if (EqualsIgnoreCase(aliasOrEmail, k.alias) || EqualsIgnoreCase(aliasOrEmail, k.email))
            return &k;
    return nullptr;
}

int HouseLevelAgainst(const HouseKnight& knight, int challengerLevel) {
    // With the band 10 to 17, a challenger of level 20 is met at 17 and one of level 5 at 10.
    // clamp needs lowestLevel not above highestLevel, which each row of the table must keep.
    return std::clamp(challengerLevel, knight.lowestLevel, knight.highestLevel);
}

// The level is used as given, not held to the knight's band; HouseLevelAgainst does that
// beforehand.
Player HousePlayer(const HouseKnight& knight, int level, const rules::ItemCatalogue& catalogue) {
    Player p;
    p.email = knight.email;
    p.alias = knight.alias;
    p.character = knight.character;
    p.level = level;
    const rules::KnightInput k = rules::TypicalKnight(catalogue, level);
    p.attributes = k.attributes;
    // The same index serves the player's equipment, the typical knight's and, through the cast,
    // ItemKind, so their numbering must agree. Slot 0 of each kind is the only one filled.
    for (int kind = 0; kind < kEquipmentKinds; ++kind) {
        const int number = k.equipment[kind][0].number;
        const rules::CatalogueItem& item = catalogue.At(static_cast<rules::ItemKind>(kind), number);
        // Number, name and figures must describe the same item, so the last two are copied from
        // the catalogue entry the number points to.
        p.equipment[kind][0].Number = number;
        p.equipment[kind][0].Name.Set(item.name);
        p.equipment[kind][0].Figures = item.figures;
    }
    return p;
}

// Of the challenge only the forfeit is read: the challenger's moves have no influence on the
// answer.
TurnRecord HouseTurn(const HouseKnight& knight, uint64_t seed, const TurnRecord& challenge) {
    TurnRecord t =
        rules::StyledTurn(knight.style, rules::CounterRandom(rules::Mix64(seed ^ kHouseStream)));
    // StyledTurn returns a whole record, so these fields are set after it; set earlier, they would
    // be overwritten.
    t.Type = kGameResponse;
    t.Character = static_cast<uint8_t>(knight.character);
    t.VictoryCry.Set(knight.cry);
    t.Forfeit = challenge.Forfeit;
    return t;
}

}  // namespace cv::herald
