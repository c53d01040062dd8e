// The profiles store: up to four player profiles, kept in "profiles.cfg" between runs,
// and the updates the scheduler sends back for them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cvdf/records.h"
#include "cvutil/cvu_savefile.h"

namespace cv {

constexpr int kProfileSlots = 4;
constexpr const char* kProfilesFile = "profiles.cfg";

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
};

struct Profile {
    static constexpr size_t kFixedSize = 740;  // the part before the two lists
    static constexpr size_t kEquipmentSize = kEquipmentKinds * 2 * EquipmentItem::kSize;  // 576

    FixedText<64> Email;
    FixedText<64> Alias;
    std::array<std::array<EquipmentItem, 2>, kEquipmentKinds> Equipment;  // [kind][slot]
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
    // The 576 equipment bytes (four kinds of two items).
    void ParseEquipment(std::span<const uint8_t> in);
    void SerializeEquipment(std::span<uint8_t> out) const;
};

// Tests only: interrupts the saves of profiles.cfg at a stage (see SaveStage).
void SetProfilesSaveHook(SaveHook hook);

struct ProfileStore {
    std::array<std::unique_ptr<Profile>, kProfileSlots> Slots;
    int Current = 0;
    int CreationSlot = 0;  // the slot a profile being created goes into
    int Count = 0;         // as last loaded or saved
    int32_t ChallengesQueued = 0;
};

// The program-wide store.
ProfileStore& Profiles();
// The current profile, or null when its slot is empty.
Profile* CurrentProfile();
int FilledProfileCount();

// Replaces the store from the file (in the user directory); returns the profiles loaded.
int LoadProfiles(const std::string& fileName);
// Writes the store; returns the profiles written. An empty store removes the file. The old
// file is replaced only once the new one is wholly on disk; a failed save keeps it. A file
// that existed but did not load whole is left alone until the store changes.
int SaveProfiles(const std::string& fileName);
// Makes a filled slot current and applies its volumes; anything else does nothing.
void SelectProfile(int slot);
void FreeProfiles();

// The slot of the profile the received file belongs to, or -1 (no profiles at all),
// -2 (none matches) or -3 (no file, but profiles exist).
int FindProfileForFile();

// Chunk 3 (37 bytes) and chunk 4 (582 bytes) of a received file applied to a filled
// slot. False, with nothing changed, for a shorter chunk or an empty slot.
constexpr size_t kConfirmationSize = 37;
constexpr size_t kEquipmentUpdateSize = 582;
bool ApplyConfirmation(std::span<const uint8_t> data, int slot);
bool ApplyEquipment(std::span<const uint8_t> data, int slot);

// Appends an opponent or chat partner to the current profile's buddy list. False when
// there is no current profile, the entry is empty or not printable ASCII (a line break
// would split the list), or the list would pass 65535 characters.
bool AddBuddy(std::string_view entry);
// The same for the current profile's victory cry list.
bool AddVictoryCry(std::string_view cry);

// The entries of a stored list ("\n "-joined; "empty" in any case: none). A line of more
// than 255 characters is cut there, as every reader of the lists does.
std::vector<std::string> ListEntries(std::string_view list);
// The position of text among the entries, compared without regard to case; the number
// of entries when it is not there.
size_t ListPosition(const std::vector<std::string>& entries, std::string_view text);
// A list position as a profile's one-byte memory keeps it: at most 255.
uint8_t RememberedPosition(size_t position);

// The store as "profiles.cfg" holds it (empty when no slot is filled), and the reverse.
std::vector<uint8_t> SerializeProfiles(const ProfileStore& store);
// Parses into a freed store; keeps the profiles read whole. Returns the count read, and
// sets whole to whether the image was used to its end without a fault.
int ParseProfiles(std::span<const uint8_t> image, ProfileStore& store, bool& whole);

}  // namespace cv
