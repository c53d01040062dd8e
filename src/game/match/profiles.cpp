#include "game/match/profiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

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

// Fixed-part offsets.
constexpr size_t kOffEmail = 0;
constexpr size_t kOffAlias = 64;
constexpr size_t kOffEquipment = 128;
constexpr size_t kOffLastOpponent = 704;
constexpr size_t kOffLastCry = 705;
constexpr size_t kOffSpare = 706;
constexpr size_t kOffCharacter = 707;
constexpr size_t kOffAttributes = 708;
constexpr size_t kOffLevel = 712;
constexpr size_t kOffSelected = 713;
constexpr size_t kOffSampleVolume = 717;
constexpr size_t kOffMusicVolume = 719;
constexpr size_t kOffRegistered = 721;
constexpr size_t kOffCountry = 722;
constexpr size_t kOffAgeGroup = 724;
constexpr size_t kOffGender = 726;
constexpr size_t kOffCounters = 728;
static_assert(kOffCounters + 12 == Profile::kFixedSize);

// Chunk 3 and chunk 4 offsets.
constexpr size_t kConfAliasWidth = 21;
constexpr size_t kConfCounters = 21;
constexpr size_t kConfQueued = 33;
constexpr size_t kEquipCharacter = 576;
constexpr size_t kEquipAttributes = 577;
constexpr size_t kEquipLevel = 581;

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

struct DefaultItem {
    const char* name;
    std::array<uint8_t, 4> figures;
};
constexpr DefaultItem kDefaultEquipment[kEquipmentKinds] = {
    {"Standard Lance", {0, 5, 5, 5}},
    {"Standard Wooden Buckler", {0, 0, 5, 5}},
    {"Leather Armour", {0, 0, 10, 10}},
    {"Pony", {0, 6, 24, 0}},
};

// A list's text: no zero inside, at most the limit.
std::string_view ListText(const std::string& list) {
    std::string_view t(list);
    t = t.substr(0, std::min(t.find('\0'), t.size()));
    return t.substr(0, std::min(t.size(), kMaxListLength));
}

void AppendList(std::vector<uint8_t>& out, const std::string& list) {
    std::string_view t = ListText(list);
    uint8_t len[2];
    PutU16(len, 0, static_cast<uint16_t>(t.size()));
    out.insert(out.end(), len, len + 2);
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
}

// Reads a length-prefixed list at pos; false when it does not lie whole in the image.
bool ReadList(std::span<const uint8_t> image, size_t& pos, std::string& out) {
    if (image.size() - pos < 2) return false;
    size_t len = GetU16(image, pos);
    pos += 2;
    if (image.size() - pos < len + 1) return false;
    out = GetText(image, pos, len + 1);
    pos += len + 1;
    return true;
}

}  // namespace

void SetProfilesSaveHook(SaveHook hook) {
    g_saveHook = std::move(hook);
}

// EquipmentItem

void EquipmentItem::Parse(std::span<const uint8_t> in) {
    Number = GetS32(in, 0);
    Name.Parse(in, 4);
    for (size_t i = 0; i < Figures.size(); ++i) Figures[i] = GetU8(in, 68 + i);
}

void EquipmentItem::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    PutS32(out, 0, Number);
    Name.Serialize(out, 4);
    for (size_t i = 0; i < Figures.size(); ++i) PutU8(out, 68 + i, Figures[i]);
}

// Profile

Profile Profile::NewDefault() {
    Profile p;
    for (int k = 0; k < kEquipmentKinds; ++k) {
        EquipmentItem& first = p.Equipment[k][0];
        first.Number = 0;
        first.Name.Set(kDefaultEquipment[k].name);
        first.Figures = kDefaultEquipment[k].figures;
        p.Equipment[k][1] = EquipmentItem();  // empty: 255, no name, no figures
    }
    p.Attributes.fill(20);
    return p;
}

const EquipmentItem& Profile::SelectedItem(int kind) const {
    int k = std::clamp(kind, 0, kEquipmentKinds - 1);
    return Equipment[k][SelectedSlot[k] == 1 ? 1 : 0];
}

void Profile::ParseEquipment(std::span<const uint8_t> in) {
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int s = 0; s < 2; ++s)
            Equipment[k][s].Parse(
                in.subspan((k * 2 + s) * EquipmentItem::kSize, EquipmentItem::kSize));
}

void Profile::SerializeEquipment(std::span<uint8_t> out) const {
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int s = 0; s < 2; ++s)
            Equipment[k][s].Serialize(
                out.subspan((k * 2 + s) * EquipmentItem::kSize, EquipmentItem::kSize));
}

void Profile::ParseFixed(std::span<const uint8_t> in) {
    if (in.size() < kFixedSize) return;
    Email.Parse(in, kOffEmail);
    Alias.Parse(in, kOffAlias);
    ParseEquipment(in.subspan(kOffEquipment, kEquipmentSize));
    LastOpponent = GetU8(in, kOffLastOpponent);
    LastCry = GetU8(in, kOffLastCry);
    Spare = GetU8(in, kOffSpare);
    Character = GetU8(in, kOffCharacter);
    for (size_t i = 0; i < 4; ++i) Attributes[i] = GetU8(in, kOffAttributes + i);
    Level = GetU8(in, kOffLevel);
    for (size_t i = 0; i < 4; ++i) SelectedSlot[i] = GetU8(in, kOffSelected + i);
    SampleVolume = GetU16(in, kOffSampleVolume);
    MusicVolume = GetU16(in, kOffMusicVolume);
    Registered = GetU8(in, kOffRegistered);
    Country = GetS16(in, kOffCountry);
    AgeGroup = GetS16(in, kOffAgeGroup);
    Gender = GetS16(in, kOffGender);
    for (size_t i = 0; i < 3; ++i) Counters[i] = GetU32(in, kOffCounters + 4 * i);
}

void Profile::SerializeFixed(std::span<uint8_t> out) const {
    if (out.size() < kFixedSize) return;
    std::fill_n(out.begin(), kFixedSize, 0);
    Email.Serialize(out, kOffEmail);
    Alias.Serialize(out, kOffAlias);
    SerializeEquipment(out.subspan(kOffEquipment, kEquipmentSize));
    PutU8(out, kOffLastOpponent, LastOpponent);
    PutU8(out, kOffLastCry, LastCry);
    PutU8(out, kOffSpare, Spare);
    PutU8(out, kOffCharacter, Character);
    for (size_t i = 0; i < 4; ++i) PutU8(out, kOffAttributes + i, Attributes[i]);
    PutU8(out, kOffLevel, Level);
    for (size_t i = 0; i < 4; ++i) PutU8(out, kOffSelected + i, SelectedSlot[i]);
    PutU16(out, kOffSampleVolume, SampleVolume);
    PutU16(out, kOffMusicVolume, MusicVolume);
    PutU8(out, kOffRegistered, Registered);
    PutS16(out, kOffCountry, Country);
    PutS16(out, kOffAgeGroup, AgeGroup);
    PutS16(out, kOffGender, Gender);
    for (size_t i = 0; i < 3; ++i) PutU32(out, kOffCounters + 4 * i, Counters[i]);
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

std::vector<uint8_t> SerializeProfiles(const ProfileStore& store) {
    std::vector<uint8_t> out;
    int32_t count = 0, position = 0;
    for (int i = 0; i < kProfileSlots; ++i) {
        if (!store.Slots[i]) continue;
        if (i == store.Current) position = count;
        ++count;
    }
    if (count == 0) return out;
    out.resize(8);
    PutS32(out, 0, count);
    PutS32(out, 4, position);
    for (const auto& slot : store.Slots) {
        if (!slot) continue;
        size_t at = out.size();
        out.resize(at + Profile::kFixedSize);
        slot->SerializeFixed(std::span<uint8_t>(out).subspan(at));
        AppendList(out, slot->BuddyList);
        AppendList(out, slot->CryList);
    }
    return out;
}

int ParseProfiles(std::span<const uint8_t> image, ProfileStore& store, bool& whole) {
    whole = false;
    if (image.size() < 8) return 0;
    int32_t count = GetS32(image, 0);
    if (count < 1 || count > kProfileSlots) return 0;
    int32_t current = GetS32(image, 4);
    if (current < 0 || current > 3) {
        store.Current = 0;
        return 0;
    }
    size_t pos = 8;
    int read = 0;
    for (; read < count; ++read) {
        if (image.size() - pos < Profile::kFixedSize) break;
        auto p = std::make_unique<Profile>();
        p->ParseFixed(image.subspan(pos, Profile::kFixedSize));
        size_t next = pos + Profile::kFixedSize;
        if (!ReadList(image, next, p->BuddyList) || !ReadList(image, next, p->CryList)) break;
        pos = next;
        store.Slots[read] = std::move(p);
    }
    whole = read == count;
    store.Current = current;
    if (!store.Slots[store.Current]) store.Current = 0;
    return read;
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

int SaveProfiles(const std::string& fileName) {
    std::string path = UserPath(fileName);
    std::vector<uint8_t> image = SerializeProfiles(g_store);
    if (g_guard.active && g_guard.path == path && image == g_guard.image) {
        LogMessage("Profiles unchanged since %s failed to load; the file is left as it is\n",
                   path.c_str());
        return 0;
    }
    if (image.empty()) {
        // No profiles: no file.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            LogMessage("Couldn't remove %s: %s\n", path.c_str(), std::strerror(errno));
            return 0;
        }
        g_guard = LoadGuard();
        g_store.Count = 0;
        return 0;
    }
    std::string error;
    if (!SaveFileAtomically(path, image, g_saveHook, error)) {
        LogMessage("Couldn't save profiles to %s (%s); the old file is kept\n", path.c_str(),
                   error.c_str());
        return 0;
    }
    g_guard = LoadGuard();
    g_store.Count = GetS32(image, 0);
    return g_store.Count;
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

bool ApplyConfirmation(std::span<const uint8_t> data, int slot) {
    if (slot < 0 || slot >= kProfileSlots || !g_store.Slots[slot]) return false;
    if (data.size() < kConfirmationSize) return false;
    Profile& p = *g_store.Slots[slot];
    p.Registered = 1;
    for (size_t i = 0; i < 3; ++i)
        p.Counters[i] = std::max(p.Counters[i], GetU32(data, kConfCounters + 4 * i));
    // Stored as received; whoever puts it in a mail header encodes it there.
    FixedText<kConfAliasWidth> alias;
    alias.Parse(data, 0);
    p.Alias.Set(alias.View());
    g_store.ChallengesQueued = GetS32(data, kConfQueued);
    return true;
}

bool ApplyEquipment(std::span<const uint8_t> data, int slot) {
    if (slot < 0 || slot >= kProfileSlots || !g_store.Slots[slot]) return false;
    if (data.size() < kEquipmentUpdateSize) return false;
    Profile& p = *g_store.Slots[slot];
    p.ParseEquipment(data.first(Profile::kEquipmentSize));
    for (int k = 0; k < kEquipmentKinds; ++k) {
        int selected = p.SelectedSlot[k] == 1 ? 1 : 0;
        if (p.Equipment[k][selected].Number == kEmptyItem)
            p.SelectedSlot[k] = static_cast<uint8_t>(1 - selected);
    }
    p.Character = GetU8(data, kEquipCharacter);
    for (size_t i = 0; i < 4; ++i) p.Attributes[i] = GetU8(data, kEquipAttributes + i);
    p.Level = GetU8(data, kEquipLevel);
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
