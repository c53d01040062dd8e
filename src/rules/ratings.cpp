/*
 * Works out ratings, stamina and riding speed from attributes and item figures. Weight is compared
 * with capacity first, the load levels become quarters, and the quarters scale aim, power and
 * horse speed; stance is applied afterwards, to finished ratings. The stance factors in floating
 * point are for callers: no rating here is computed from them.
 */
#include "rules/ratings.h"

#include <algorithm>

namespace cv::rules {

// Horse leaves the switch for the final return, so every path yields a reference. It points into
// this Loadout and must not outlive it.
const Figures& Loadout::Of(ItemKind kind) const {
    switch (kind) {
        case ItemKind::Lance:
            return lance;
        case ItemKind::Shield:
            return shield;
        case ItemKind::Armour:
            return armour;
        case ItemKind::Horse:
            break;
    }
    return horse;
}

int32_t LoadQuarters(LoadLevel level) {
    switch (level) {
        case LoadLevel::Right:
            return 4;
        case LoadLevel::Heavy:
            return 3;
        case LoadLevel::Overloaded:
            break;
    }
    return 2;
}

LoadLevel LoadLevelOf(int32_t weight, int32_t capacity) {
    // With capacity 25, half is 12: weight 25 is Right, 37 is Heavy and 38 is Overloaded. With
    // capacity 0, a weight of 1 is already Overloaded.
    if (weight <= capacity) return LoadLevel::Right;
    // For whole numbers, W - C > C / 2 in integer division is W - C > C / 2 exactly.
    if (weight - capacity <= capacity / 2) return LoadLevel::Heavy;
    return LoadLevel::Overloaded;
}

Load ComputeLoad(const Attributes& attributes, const Loadout& items) {
    Load load;
    load.weight = items.lance[3] + items.shield[3] + items.armour[3];
    load.knightCapacity = attributes[0];
    load.horseCapacity = items.horse[2];
    load.knight = LoadLevelOf(load.weight, load.knightCapacity);
    load.horse = LoadLevelOf(load.weight, load.horseCapacity);
    return load;
}

Rating HorseSpeed(const Loadout& items) {
    // Zero attributes distort only load.knight, which is not used here; the horse's level depends
    // on the items alone.
    const Load load = ComputeLoad({}, items);
    return {items.horse[1] * LoadQuarters(load.horse) * (kRatingScale / 4)};
}

Ratings ComputeRatings(const Attributes& attributes, const Loadout& items) {
    const Load load = ComputeLoad(attributes, items);
    const int32_t knightQuarters = LoadQuarters(load.knight);
    const int32_t strength4 = attributes[0] / 4;
    const int32_t skill4 = attributes[1] / 4;
    Ratings r;
    // aim = (skill/4 + accuracy) x q/4, in 1/160ths: x 40 x q.
    r.aim.scaled = (skill4 + items.lance[1]) * 40 * knightQuarters;
    // power = (strength/4 + damage + speed) / 2 x q/4; speed = figure x h/4:
    // in 1/160ths: (4 (strength/4 + damage) + figure x h) x 5 x q.
    const int32_t horseQuarters = LoadQuarters(load.horse);
    // Strength 40, damage 20, speed 30, a heavily loaded horse and a rightly loaded knight give (4
    // x 30 + 30 x 3) x 5 x 4 = 4200, which is 26.25.
    r.power.scaled =
        (4 * (strength4 + items.lance[2]) + items.horse[1] * horseQuarters) * 5 * knightQuarters;
    r.defence.scaled = (skill4 + items.shield[2] + items.armour[2]) * kRatingScale;
    return r;
}

int32_t StanceAttackFifths(int stance) {
    switch (stance) {
        case 0:
            return 6;
        case 2:
            return 4;
        default:
            return 5;
    }
}

int32_t StanceDefenceFifths(int stance) {
    // Tested before the subtraction, because 2 - stance would overflow for the most negative int.
    if (stance < 0 || stance >= kStances) return 5;
    return StanceAttackFifths(2 - stance);
}

double StanceAttackFactor(int stance) {
    return StanceAttackFifths(stance) / 5.0;
}

double StanceDefenceFactor(int stance) {
    return StanceDefenceFifths(stance) / 5.0;
}

Ratings ApplyStance(const Ratings& ratings, int stance) {
    // Every rating is a multiple of 160 / (4 x 4 x 2) = 5 at least, so fifths stay exact.
    const int32_t a = StanceAttackFifths(stance);
    const int32_t d = StanceDefenceFifths(stance);
    Ratings r;
    // Multiplying first keeps the fraction: 4200 at stance 0 is 25200 / 5 = 5040, whereas a / 5 on
    // its own would be 1.
    r.aim.scaled = ratings.aim.scaled * a / 5;
    r.power.scaled = ratings.power.scaled * a / 5;
    r.defence.scaled = ratings.defence.scaled * d / 5;
    return r;
}

uint8_t StartStamina(const Attributes& attributes) {
    return static_cast<uint8_t>(std::min(60, 20 + attributes[2] / 2));
}

uint8_t RideSpeed(const Loadout& items) {
    // Both divisions drop their remainder: a speed of 22.5 becomes 22, then 10 + 11 = 21.
    const int32_t speed = HorseSpeed(items).scaled / kRatingScale;  // whole units
    return static_cast<uint8_t>(std::min(40, 10 + speed / 2));
}

}  // namespace cv::rules
