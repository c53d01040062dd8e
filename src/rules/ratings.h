// The ratings a knight rides with: aim, power and defence from his attributes and the
// four items he has chosen, the load rules that weigh him and his horse down, and the
// stance factors. The equipment and actions screens show exactly these numbers, and the
// joust decides with them (docs/rules.md).
//
// Every rating is kept exactly, as a whole number of 1/160ths (kRatingScale): the
// factors 0.5, 0.75, 1.2 and 0.8 all divide it, so the rules never depend on how a
// machine rounds. Value() gives the number the screens draw.
#pragma once

#include <array>
#include <cstdint>

namespace cv::rules {

// The four figures of an item (bytes 68 to 71 of a profile's equipment slot). What each
// figure means per kind:
//   lance:  0 hit effect (0 none, 1 flare, 2 snow burst, 3 lightning), 1 accuracy,
//           2 damage, 3 weight
//   shield: 0 ward (the hit effect it turns away), 1 unused, 2 strength, 3 weight
//   armour: 0 unused, 1 unused, 2 strength, 3 weight
//   horse:  0 unused, 1 speed, 2 strength (the load it carries), 3 unused
using Figures = std::array<uint8_t, 4>;

enum class ItemKind : int { Lance = 0, Shield = 1, Armour = 2, Horse = 3 };
constexpr int kItemKinds = 4;
constexpr int32_t kNoItem = 255;  // item number of an empty equipment slot

// The figures of the four items in use, one per kind; an empty slot rides as all zeros.
struct Loadout {
    Figures lance{};
    Figures shield{};
    Figures armour{};
    Figures horse{};

    const Figures& Of(ItemKind kind) const;
};

// A profile's four attributes: 0 strength (carrying capacity and power), 1 skill (aim and
// defence), 2 endurance (stamina), 3 horsemanship (keeps him in the saddle).
using Attributes = std::array<uint8_t, 4>;

constexpr int32_t kRatingScale = 160;

struct Rating {
    int32_t scaled = 0;  // the rating times kRatingScale, exact
    double Value() const { return static_cast<double>(scaled) / kRatingScale; }
    friend bool operator==(const Rating&, const Rating&) = default;
};

struct Ratings {
    Rating aim;
    Rating power;
    Rating defence;
    friend bool operator==(const Ratings&, const Ratings&) = default;
};

// How heavily a knight or his horse is loaded, as the load bars colour it.
enum class LoadLevel : int {
    Right = 0,       // within capacity (green): no penalty
    Heavy = 1,       // over capacity by at most half of it (orange): factor 0.75
    Overloaded = 2,  // over by more than half (red): factor 0.5
};

struct Load {
    int32_t weight = 0;                   // W: lance + shield + armour weight (figure 3 each)
    int32_t knightCapacity = 0;           // A1, the strength attribute
    int32_t horseCapacity = 0;            // H: the horse's strength (figure 2)
    LoadLevel knight = LoadLevel::Right;  // W against A1: cuts aim and power
    LoadLevel horse = LoadLevel::Right;   // W against H: cuts the horse's speed
};

// The factor of a load level in quarters: 4, 3 or 2.
int32_t LoadQuarters(LoadLevel level);
// The level of a load W carried with capacity C: Right when W <= C, Heavy when
// W - C <= C / 2, else Overloaded.
LoadLevel LoadLevelOf(int32_t weight, int32_t capacity);

Load ComputeLoad(const Attributes& attributes, const Loadout& items);

// The horse's speed after its load: figure 1 times 1, 0.75 or 0.5.
Rating HorseSpeed(const Loadout& items);

// The equipment screen's ratings (no stance):
//   aim     = skill / 4 + lance accuracy
//   power   = (strength / 4 + lance damage + horse speed) / 2
//   defence = skill / 4 + shield strength + armour strength
// then aim and power times the knight's load factor; defence is never reduced.
// (Integer divisions of the attributes, as the screen shows them.)
Ratings ComputeRatings(const Attributes& attributes, const Loadout& items);

// Stances 0 to 2. Stance 0 (attack) raises aim and power by a fifth and lowers defence
// by a fifth, stance 1 is neutral, stance 2 (guard) does the opposite.
constexpr int kStances = 3;
// The factor in fifths (6, 5 or 4) on aim and power for a stance; defence takes the
// factor of stance 2 - s. Any other stance (none chosen yet) gives 5.
int32_t StanceAttackFifths(int stance);
int32_t StanceDefenceFifths(int stance);
// The same as the factors the actions screen draws with: 1.2, 1.0 or 0.8.
double StanceAttackFactor(int stance);
double StanceDefenceFactor(int stance);
// The actions screen's ratings: ComputeRatings scaled by the stance; a stance outside
// 0 to 2 (none chosen yet) leaves them as they are.
Ratings ApplyStance(const Ratings& ratings, int stance);

// Stamina at the start of a match, the stamina pips drawn: 20 + endurance / 2, at most 60.
uint8_t StartStamina(const Attributes& attributes);
// The horse's speed in the playback (world units per tick): 10 + HorseSpeed / 2, whole
// units, at most 40. Never below 10, so the playback's ride always moves.
uint8_t RideSpeed(const Loadout& items);

}  // namespace cv::rules
