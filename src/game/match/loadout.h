// The profile's equipment as the rules see it: the figures of the chosen items, the
// attributes, and how the equipment screen labels and colours them.
#pragma once

#include <array>
#include <cstdint>

#include "game/match/profiles.h"
#include "rules/ratings.h"

namespace cv {

using SlotChoice = std::array<uint8_t, kEquipmentKinds>;  // per kind, 0 or 1

// "lance", "shield", "armour", "horse": the kinds' names in buttons and messages.
const char* EquipmentKindName(int kind);

// The item's figures; all zeros for an empty slot.
rules::Figures ItemFigures(const EquipmentItem& item);
// The item of a kind in a slot (anything but 1 counts as 0).
const EquipmentItem& ItemInSlot(const Profile& profile, int kind, int slot);
// The figures of the chosen items; a kind whose part is not shown (its slot is empty or
// its picture missing) rides as zeros.
rules::Loadout ChosenLoadout(const Profile& profile, const SlotChoice& slots,
                             const std::array<bool, kEquipmentKinds>& shown);
rules::Attributes ProfileAttributes(const Profile& profile);

// The label of figure 1 to 3 of a kind ("Accuracy", ...), or null where the kind has none.
const char* FigureLabel(int kind, int figure);

// The load bars' colours (0xRRGGBB).
constexpr uint32_t kBarGreen = 0x32FF32;
constexpr uint32_t kBarOrange = 0xFE932A;
constexpr uint32_t kBarRed = 0xFF3232;
// The knight's bar, by its drawn length against the strength attribute A1: green up to
// A1 / 2, orange up to 0.75 A1, red beyond.
uint32_t KnightLoadColour(int barLength, int strength);
// The horse's bar, by the weight W against the horse's strength H: green while W <= H,
// orange while W - H <= H / 2, red beyond.
uint32_t HorseLoadColour(int weight, int horseStrength);

}  // namespace cv
