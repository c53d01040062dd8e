#include "game/match/loadout.h"

namespace cv {

const char* EquipmentKindName(int kind) {
    static constexpr const char* kNames[kEquipmentKinds] = {"lance", "shield", "armour", "horse"};
    return kind >= 0 && kind < kEquipmentKinds ? kNames[kind] : "";
}

rules::Figures ItemFigures(const EquipmentItem& item) {
    if (item.Number == kEmptyItem) return {};
    return item.Figures;
}

const EquipmentItem& ItemInSlot(const Profile& profile, int kind, int slot) {
    const int k = kind >= 0 && kind < kEquipmentKinds ? kind : 0;
    return profile.Equipment[static_cast<size_t>(k)][slot == 1 ? 1 : 0];
}

rules::Loadout ChosenLoadout(const Profile& profile, const SlotChoice& slots,
                             const std::array<bool, kEquipmentKinds>& shown) {
    std::array<rules::Figures, kEquipmentKinds> f{};
    for (int k = 0; k < kEquipmentKinds; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (shown[i]) f[i] = ItemFigures(ItemInSlot(profile, k, slots[i]));
    }
    return {f[kLance], f[kShield], f[kArmour], f[kHorse]};
}

rules::Attributes ProfileAttributes(const Profile& profile) {
    return profile.Attributes;
}

const char* FigureLabel(int kind, int figure) {
    static constexpr const char* kLabels[kEquipmentKinds][3] = {
        {"Accuracy", "Damage", "Weight"},
        {nullptr, "Strength", "Weight"},
        {nullptr, "Strength", "Weight"},
        {"Speed", "Strength", nullptr},
    };
    if (kind < 0 || kind >= kEquipmentKinds || figure < 1 || figure > 3) return nullptr;
    return kLabels[kind][figure - 1];
}

uint32_t KnightLoadColour(int barLength, int strength) {
    if (barLength <= strength / 2) return kBarGreen;
    if (barLength <= 0.75 * strength) return kBarOrange;
    return kBarRed;
}

uint32_t HorseLoadColour(int weight, int horseStrength) {
    switch (rules::LoadLevelOf(weight, horseStrength)) {
        case rules::LoadLevel::Right:
            return kBarGreen;
        case rules::LoadLevel::Heavy:
            return kBarOrange;
        case rules::LoadLevel::Overloaded:
            break;
    }
    return kBarRed;
}

}  // namespace cv
