// The byte layout of a player profile: the record kept in "profiles.cfg", the file image
// of up to four of them, and the two updates the scheduler sends for one (chunk 3, the
// profile confirmation, and chunk 4, the equipment update). The store that keeps the
// profiles of a run is the game's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cvdf/records.h"

namespace cv {

constexpr int kProfileSlots = 4;

enum EquipmentKind : int { kLance = 0, kShield = 1, kArmour = 2, kHorse = 3 };
constexpr int kEquipmentKinds = 4;
constexpr int32_t kEmptyItem = 255;  // item number of an empty equipment slot
constexpr size_t kMaxListLength = 65535;
constexpr const char* kEmptyList = "empty";

// One equipment slot.
struct EquipmentItem {
    static constexpr size_t kSize = 72;
    int32_t Number = kEmptyItem;
    FixedText<64> Name;
    std::array<uint8_t, 4> Figures{};

    void Parse(std::span<const uint8_t> in);  // in holds kSize bytes
    void Serialize(std::span<uint8_t> out) const;

    friend bool operator==(const EquipmentItem&, const EquipmentItem&) = default;
};

// Four kinds of two items each, [kind][slot]: 576 bytes.
using Equipment = std::array<std::array<EquipmentItem, 2>, kEquipmentKinds>;
constexpr size_t kEquipmentSize = kEquipmentKinds * 2 * EquipmentItem::kSize;
void ParseEquipment(std::span<const uint8_t> in, Equipment& out);  // in holds kEquipmentSize
void SerializeEquipment(const Equipment& in, std::span<uint8_t> out);

struct Profile {
    static constexpr size_t kFixedSize = 740;  // the part before the two lists

    FixedText<64> Email;
    FixedText<64> Alias;
    cv::Equipment Equipment;
    uint8_t LastOpponent = 0;  // position in the buddy list
    uint8_t LastCry = 0;       // position in the victory cry list
    uint8_t Spare = 0;
    uint8_t Character = 0;  // 0 to 4
    std::array<uint8_t, 4> Attributes{};
    uint8_t Level = 0;
    std::array<uint8_t, kEquipmentKinds> SelectedSlot{};  // per kind, 0 or 1
    uint16_t SampleVolume = 128;                          // 0 to 256
    uint16_t MusicVolume = 128;
    uint8_t Registered = 0;
    int16_t Country = 0;
    int16_t AgeGroup = 0;
    int16_t Gender = 0;
    std::array<uint32_t, 3> Counters{};
    std::string BuddyList = kEmptyList;  // entries joined by "\n "
    std::string CryList = kEmptyList;

    // A new profile's contents: default equipment, attributes 20, volumes 128, lists "empty".
    static Profile NewDefault();

    // The selected item of a kind (a selected slot other than 0 or 1 counts as 0).
    const EquipmentItem& SelectedItem(int kind) const;

    // The 740-byte fixed part.
    void ParseFixed(std::span<const uint8_t> in);  // in holds kFixedSize bytes
    void SerializeFixed(std::span<uint8_t> out) const;
};

// The profiles of "profiles.cfg": four slots, one of them current.
struct ProfileSet {
    std::array<std::unique_ptr<Profile>, kProfileSlots> Slots;
    int Current = 0;
};

// The set as "profiles.cfg" holds it (empty when no slot is filled), and the reverse.
std::vector<uint8_t> SerializeProfiles(const ProfileSet& set);
// Parses into an empty set; keeps the profiles read whole. Returns the count read, and
// sets whole to whether the image was used to its end without a fault.
int ParseProfiles(std::span<const uint8_t> image, ProfileSet& set, bool& whole);

// Chunk 3: the scheduler's confirmation of a profile.
struct ProfileConfirmation {
    static constexpr size_t kSize = 37;
    FixedText<21> Alias;
    std::array<uint32_t, 3> Counters{};
    int32_t ChallengesQueued = 0;

    bool Parse(std::span<const uint8_t> in);  // false, record zeroed, when shorter than kSize
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;

    friend bool operator==(const ProfileConfirmation&, const ProfileConfirmation&) = default;
};

// Chunk 4: the scheduler's copy of a profile's equipment and progress.
struct EquipmentUpdate {
    static constexpr size_t kSize = 582;
    cv::Equipment Equipment;
    uint8_t Character = 0;
    std::array<uint8_t, 4> Attributes{};
    uint8_t Level = 0;

    bool Parse(std::span<const uint8_t> in);  // false, record zeroed, when shorter than kSize
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;

    friend bool operator==(const EquipmentUpdate&, const EquipmentUpdate&) = default;
};

}  // namespace cv
