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

#include "cvdf/profile.h"
#include "cvutil/cvu_result.h"
#include "cvutil/cvu_savefile.h"

namespace cv {

constexpr const char* kProfilesFile = "profiles.cfg";

// Tests only: interrupts the saves of profiles.cfg at a stage (see SaveStage).
void SetProfilesSaveHook(SaveHook hook);

// The profiles of the run (slots and current) and what the screens keep with them.
struct ProfileStore : ProfileSet {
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
// Writes the store; Count becomes the number of profiles written. An empty store removes
// the file. The old file is replaced only once the new one is wholly on disk; a failed
// save keeps it and fails with a text naming the file and the cause. A file that existed
// but did not load whole is left alone until the store changes (a success whose text
// says so).
Result SaveProfiles(const std::string& fileName);
// Makes a filled slot current and applies its volumes; anything else does nothing.
void SelectProfile(int slot);
void FreeProfiles();

// The slot of the profile the received file belongs to, or -1 (no profiles at all),
// -2 (none matches) or -3 (no file, but profiles exist).
int FindProfileForFile();

// The scheduler's updates of a received file applied to a filled slot; false, with
// nothing changed, for an empty slot.
bool ApplyConfirmation(const ProfileConfirmation& update, int slot);
bool ApplyEquipment(const EquipmentUpdate& update, int slot);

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

}  // namespace cv
