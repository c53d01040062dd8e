#include "game/match/profiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cvdf/player_names.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "cvutil/cvu_token.h"
#include "game/match/match_context.h"

namespace cv {
namespace {

// The largest file a full store can make: the header and four profiles with both lists at
// their limit. Nothing beyond it is ever read.
constexpr size_t kMaxProfilesFile =
    8 + kProfileSlots * (Profile::kFixedSize + 2 * (2 + kMaxListLength + 1));

ProfileStore g_store;
SaveHook g_saveHook;

// A file that existed but could not be read whole is not replaced by a save of a store
// that has not changed since: that save would throw away the player's profiles.
struct LoadGuard {
    bool active = false;
    std::string path;
    std::vector<uint8_t> image;  // the store as the failed load left it
};
LoadGuard g_guard;

// The volumes a selected profile brings with it. A profile keeps up to 256 (16 steps of
// 16); the audio manager takes 0 to 255, so the top step is played at 255.
void ApplyProfileVolumes(const Profile& p) {
    Audio().SetSampleVolume(std::min<int>(p.SampleVolume, 255));
    Audio().SetMusicVolume(std::min<int>(p.MusicVolume, 255));
}

}  // namespace

void SetProfilesSaveHook(SaveHook hook) {
    g_saveHook = std::move(hook);
}

// The store

ProfileStore& Profiles() {
    return g_store;
}

Profile* CurrentProfile() {
    if (g_store.Current < 0 || g_store.Current >= kProfileSlots) return nullptr;
    return g_store.Slots[g_store.Current].get();
}

int FilledProfileCount() {
    int n = 0;
    for (const auto& s : g_store.Slots) n += s ? 1 : 0;
    return n;
}

void FreeProfiles() {
    for (auto& s : g_store.Slots) s.reset();
    g_store.Current = 0;
    g_store.Count = 0;
}

int LoadProfiles(const std::string& fileName) {
    FreeProfiles();
    g_guard = LoadGuard();
    std::string path = UserPath(fileName);
    struct stat st {};
    bool exists = ::lstat(path.c_str(), &st) == 0;
    bool whole = false;
    int n = 0;
    if (auto image = ReadFileBytes(path, kMaxProfilesFile))
        n = ParseProfiles(*image, g_store, whole);
    if (exists && !whole) {
        LogMessage("Profiles file %s could not be read whole (%i profiles kept)\n", path.c_str(),
                   n);
        g_guard.active = true;
        g_guard.path = path;
        g_guard.image = SerializeProfiles(g_store);
    }
    if (n == 0) return 0;
    SelectProfile(g_store.Current);
    g_store.Count = n;
    return n;
}

Result SaveProfiles(const std::string& fileName) {
    std::string path = UserPath(fileName);
    std::vector<uint8_t> image = SerializeProfiles(g_store);
    if (g_guard.active && g_guard.path == path && image == g_guard.image) {
        std::string text =
            "profiles unchanged since " + path + " failed to load; the file is left as it is";
        LogMessage("Profiles: %s\n", text.c_str());
        return Result::Success(text);
    }
    if (image.empty()) {
        // No profiles: no file.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            std::string text = "couldn't remove " + path + ": " + std::strerror(errno);
            LogMessage("Profiles: %s\n", text.c_str());
            return Result::Failure(text);
        }
        g_guard = LoadGuard();
        g_store.Count = 0;
        return Result::Success();
    }
    std::string error;
    if (!SaveFileAtomically(path, image, g_saveHook, error)) {
        std::string text =
            "couldn't save profiles to " + path + " (" + error + "); the old file is kept";
        LogMessage("Profiles: %s\n", text.c_str());
        return Result::Failure(text);
    }
    g_guard = LoadGuard();
    g_store.Count = GetS32(image, 0);
    return Result::Success();
}

void SelectProfile(int slot) {
    if (slot < 0 || slot >= kProfileSlots || !g_store.Slots[slot]) return;
    g_store.Current = slot;
    ApplyProfileVolumes(*g_store.Slots[slot]);
}

int FindProfileForFile() {
    const MatchContext& m = Match();
    int filled = FilledProfileCount();
    if (m.GameDataType == kGameChallenge) return filled > 0 ? -3 : -1;
    auto matches = [&](int slot, int name) {
        return EqualsIgnoreCase(g_store.Slots[slot]->Email.View(), m.PlayerNames[name].View());
    };
    if (m.GameDataType == kGameChallengeNotice || m.GameDataType == kGameResult) {
        for (int i = 0; i < kProfileSlots; ++i) {
            if (!g_store.Slots[i]) continue;
            if (matches(i, 1)) return i;
            if (m.GameDataType == kGameResult && matches(i, 0)) return i;
        }
    }
    return filled > 0 ? -2 : -1;
}

bool ApplyConfirmation(const ProfileConfirmation& update, int slot) {
    if (slot < 0 || slot >= kProfileSlots || !g_store.Slots[slot]) return false;
    Profile& p = *g_store.Slots[slot];
    p.Registered = 1;
    for (size_t i = 0; i < p.Counters.size(); ++i)
        p.Counters[i] = std::max(p.Counters[i], update.Counters[i]);
    // The alias obeys the rules the profile screen applies to a typed one; anything else
    // (control characters, line breaks, an address) keeps the alias the player had.
    if (IsValidAlias(update.Alias.View()))
        p.Alias.Set(update.Alias.View());
    else
        LogMessage("Profile confirmation: \"%s\" is not a valid alias; kept \"%s\"\n",
                   Printable(update.Alias.View()).c_str(), Printable(p.Alias.View()).c_str());
    g_store.ChallengesQueued = update.ChallengesQueued;
    return true;
}

bool ApplyEquipment(const EquipmentUpdate& update, int slot) {
    if (slot < 0 || slot >= kProfileSlots || !g_store.Slots[slot]) return false;
    Profile& p = *g_store.Slots[slot];
    p.Equipment = update.Equipment;
    for (int k = 0; k < kEquipmentKinds; ++k) {
        int selected = p.SelectedSlot[k] == 1 ? 1 : 0;
        if (p.Equipment[k][selected].Number == kEmptyItem)
            p.SelectedSlot[k] = static_cast<uint8_t>(1 - selected);
    }
    p.Character = update.Character;
    p.Attributes = update.Attributes;
    p.Level = update.Level;
    return true;
}

namespace {

// Appends an entry to a stored list. Only printable ASCII goes in: the list's own
// separator is a line break.
bool AppendListEntry(std::string& list, std::string_view entry) {
    if (entry.empty() || !IsPrintableAscii(entry)) return false;
    if (EqualsIgnoreCase(list, kEmptyList)) {
        if (entry.size() > kMaxListLength) return false;
        list.assign(entry);
        return true;
    }
    if (list.size() + entry.size() + 2 > kMaxListLength) return false;
    list.append("\n ").append(entry);
    return true;
}

}  // namespace

bool AddBuddy(std::string_view entry) {
    Profile* p = CurrentProfile();
    return p && AppendListEntry(p->BuddyList, entry);
}

bool AddVictoryCry(std::string_view cry) {
    Profile* p = CurrentProfile();
    return p && AppendListEntry(p->CryList, cry);
}

std::vector<std::string> ListEntries(std::string_view list) {
    std::vector<std::string> out;
    if (EqualsIgnoreCase(list, kEmptyList)) return out;
    std::string line;
    size_t pos = 0;
    while (ReadToken(list, line, true, pos)) out.push_back(line);
    return out;
}

size_t ListPosition(const std::vector<std::string>& entries, std::string_view text) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (EqualsIgnoreCase(entries[i], text)) return i;
    return entries.size();
}

uint8_t RememberedPosition(size_t position) {
    return static_cast<uint8_t>(std::min<size_t>(position, 255));
}

}  // namespace cv
