/*
 * Decides which equipment counts as showable by asking the texture store for the pictures of the
 * knight parts it covers. WornKinds takes a slot choice, such as ProfileSlots reads from a
 * profile, resolves each slot to an item number and has ItemPictured judge it.
 */
#include "game/screens/kit/knight_items.h"

#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_namekey.h"
#include "game/scene/player.h"

namespace cv {

namespace {

bool HasPicture(KnightPart part, int number) {
    return Textures().FindTexture(NameKeyLower(KnightTextureName(part, number))) != nullptr;
}

}  // namespace

bool ItemPictured(int kind, int number) {
    if (number == kEmptyItem) return false;
    switch (kind) {
        case kLance:
            return HasPicture(KnightPart::Lance, number);
        case kShield:
            return HasPicture(KnightPart::Shield, number);
        case kArmour:
            // One armour number dresses three parts, so a single missing arm picture makes the
            // whole armour count as not shown.
            return HasPicture(KnightPart::Body, number) &&
                   HasPicture(KnightPart::RightArm, number) &&
                   HasPicture(KnightPart::LeftArm, number);
        case kHorse:
            return HasPicture(KnightPart::Horse, number);
        default:
            return false;
    }
}

std::array<bool, kEquipmentKinds> WornKinds(const Profile& profile, const SlotChoice& slots) {
    std::array<bool, kEquipmentKinds> worn{};
    for (int k = 0; k < kEquipmentKinds; ++k) {
        const size_t i = static_cast<size_t>(k);
        worn[i] = ItemPictured(k, ItemInSlot(profile, k, slots[i]).Number);
    }
    return worn;
}

SlotChoice ProfileSlots(const Profile& profile) {
    SlotChoice slots{};
    // Any stored value other than 1 becomes slot 0, so a profile holding 7 still yields a usable
    // choice.
    for (size_t k = 0; k < slots.size(); ++k) slots[k] = profile.SelectedSlot[k] == 1 ? 1 : 0;
    return slots;
}

}  // namespace cv
