/*
 * Converts profiles, their equipment and two related message records to and from bytes. A stored
 * profile is a fixed part followed by two length-prefixed lists; the profiles file puts a count
 * and the current position before them. SerializeProfiles writes only the used slots, and
 * ParseProfiles fills slots from 0 upwards, stopping at the first profile that is not whole. The
 * equipment block has one layout, shared by the profile and EquipmentUpdate through ParseEquipment
 * and SerializeEquipment.
 */
#include "cvdf/profile.h"

#include <algorithm>

#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

// Fixed-part offsets.
constexpr size_t kOffEmail = 0;
constexpr size_t kOffAlias = 64;
// The block runs up to 704, which makes 576 bytes, the same length that stands before
// kEquipCharacter in the update record.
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
// Ties the table to the declared size: three 4-byte counters from 728 end at 740. A field added or
// widened must move the offsets after it.
static_assert(kOffCounters + 12 == Profile::kFixedSize);

// Chunk 3 and chunk 4 offsets.
constexpr size_t kConfCounters = 21;
// 21 + 3 * 4 = 33, directly after three counters.
constexpr size_t kConfQueued = 33;
constexpr size_t kEquipCharacter = 576;
constexpr size_t kEquipAttributes = 577;
constexpr size_t kEquipLevel = 581;

struct DefaultItem {
    const char* name;
    std::array<uint8_t, 4> figures;
};
// Indexed by equipment kind, so the order of the rows matters.
constexpr DefaultItem kDefaultEquipment[kEquipmentKinds] = {
    {"Standard Lance", {0, 5, 5, 5}},
    {"Standard Wooden Buckler", {0, 0, 5, 5}},
    {"Leather Armour", {0, 0, 10, 10}},
    {"Pony", {0, 6, 24, 0}},
};

// A list's text: no zero inside, at most the limit.
std::string_view ListText(const std::string& list) {
    std::string_view t(list);
    // The zero is looked for before the limit is applied; with no zero, find gives npos and min
    // falls back to the whole length.
    t = t.substr(0, std::min(t.find('\0'), t.size()));
    return t.substr(0, std::min(t.size(), kMaxListLength));
}

void AppendList(std::vector<uint8_t>& out, const std::string& list) {
    std::string_view t = ListText(list);
    uint8_t len[2];
    // The length leaves out the closing zero: "ab" is stored as a 2, two letters and a zero, 5
    // bytes in all. The cast keeps the value only while kMaxListLength fits 16 bits.
    PutU16(len, 0, static_cast<uint16_t>(t.size()));
    out.insert(out.end(), len, len + 2);
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
}

// Reads a length-prefixed list at pos; false when it does not lie whole in the image.
bool ReadList(std::span<const uint8_t> image, size_t& pos, std::string& out) {
    // pos must not be past the end of the image, or this subtraction would wrap.
    if (image.size() - pos < 2) return false;
    size_t len = GetU16(image, pos);
    // pos has moved even if the next check fails, so callers pass a copy they can drop.
    pos += 2;
    // The extra byte is the closing zero: a length of 2 needs 3 more bytes.
    if (image.size() - pos < len + 1) return false;
    out = GetText(image, pos, len + 1);
    pos += len + 1;
    return true;
}

}  // namespace

// EquipmentItem

void EquipmentItem::Parse(std::span<const uint8_t> in) {
    // Makes no length check of its own; ParseEquipment hands it a slice of exactly kSize bytes.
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
    // An out-of-range kind gives the nearest valid one instead of reading outside the array.
    int k = std::clamp(kind, 0, kEquipmentKinds - 1);
    // The slot byte is loaded from the file unchecked, so anything but 1, a 7 for example, means
    // slot 0.
    return Equipment[k][SelectedSlot[k] == 1 ? 1 : 0];
}

void Profile::ParseFixed(std::span<const uint8_t> in) {
    // Input that is too short leaves the profile as it was and gives no sign of it, so callers
    // check the length first. The two lists are not part of this block.
    if (in.size() < kFixedSize) return;
    Email.Parse(in, kOffEmail);
    Alias.Parse(in, kOffAlias);
    ParseEquipment(in.subspan(kOffEquipment, kEquipmentSize), Equipment);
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
    // These three are 16 bits wide here but 32 bits in SenderRecord, so the two layouts cannot
    // share code.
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
    SerializeEquipment(Equipment, out.subspan(kOffEquipment, kEquipmentSize));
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

void ParseEquipment(std::span<const uint8_t> in, Equipment& out) {
    if (in.size() < kEquipmentSize) return;
    // Items lie kind by kind, two slots each: kind 2, slot 1 is item 2 * 2 + 1 = 5.
    // SerializeEquipment uses the same formula.
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int s = 0; s < 2; ++s)
            out[k][s].Parse(in.subspan((k * 2 + s) * EquipmentItem::kSize, EquipmentItem::kSize));
}

void SerializeEquipment(const Equipment& in, std::span<uint8_t> out) {
    if (out.size() < kEquipmentSize) return;
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int s = 0; s < 2; ++s)
            in[k][s].Serialize(
                out.subspan((k * 2 + s) * EquipmentItem::kSize, EquipmentItem::kSize));
}

// The profiles file

std::vector<uint8_t> SerializeProfiles(const ProfileSet& store) {
    std::vector<uint8_t> out;
    // position is the current profile's place among the used slots, because empty ones are not
    // stored. With slots 0 and 2 used and slot 2 current, count is 2 and position 1; if the
    // current slot is empty, position stays 0.
    int32_t count = 0, position = 0;
    for (int i = 0; i < kProfileSlots; ++i) {
        if (!store.Slots[i]) continue;
        if (i == store.Current) position = count;
        ++count;
    }
    // With no profiles the image is empty, without even the 8-byte head, and ParseProfiles returns
    // 0 for it.
    if (count == 0) return out;
    out.resize(8);
    PutS32(out, 0, count);
    PutS32(out, 4, position);
    for (const auto& slot : store.Slots) {
        if (!slot) continue;
        size_t at = out.size();
        // The span is made after this resize, since growing the vector may move its bytes.
        out.resize(at + Profile::kFixedSize);
        slot->SerializeFixed(std::span<uint8_t>(out).subspan(at));
        AppendList(out, slot->BuddyList);
        AppendList(out, slot->CryList);
    }
    return out;
}

// Returns how many profiles were read. Slots from that number on are not cleared, so pass an empty
// store to end up with the file's profiles alone.
int ParseProfiles(std::span<const uint8_t> image, ProfileSet& store, bool& whole) {
    whole = false;
    if (image.size() < 8) return 0;
    int32_t count = GetS32(image, 0);
    // Bounds the loop below, which uses the count to index the slots.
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
        // Both lists must be whole; otherwise the half-read profile is dropped with p and its slot
        // is not touched.
        if (!ReadList(image, next, p->BuddyList) || !ReadList(image, next, p->CryList)) break;
        pos = next;
        store.Slots[read] = std::move(p);
    }
    // False if the image was cut, even though the profiles before the cut are kept. Bytes after
    // the last profile do not matter.
    whole = read == count;
    store.Current = current;
    // The current profile may be among those lost: with 3 announced, position 2 and only 2 read
    // into an empty store, slot 2 is empty and Current falls back to 0.
    if (!store.Slots[store.Current]) store.Current = 0;
    return read;
}

// ProfileConfirmation

bool ProfileConfirmation::Parse(std::span<const uint8_t> in) {
    *this = ProfileConfirmation();
    // The record has just been reset, so false leaves default values behind.
    if (in.size() < kSize) return false;
    Alias.Parse(in, 0);
    for (size_t i = 0; i < Counters.size(); ++i) Counters[i] = GetU32(in, kConfCounters + 4 * i);
    ChallengesQueued = GetS32(in, kConfQueued);
    return true;
}

void ProfileConfirmation::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    Alias.Serialize(out, 0);
    for (size_t i = 0; i < Counters.size(); ++i) PutU32(out, kConfCounters + 4 * i, Counters[i]);
    PutS32(out, kConfQueued, ChallengesQueued);
}

std::array<uint8_t, ProfileConfirmation::kSize> ProfileConfirmation::Bytes() const {
    return RecordBytes(*this);
}

// EquipmentUpdate

bool EquipmentUpdate::Parse(std::span<const uint8_t> in) {
    *this = EquipmentUpdate();
    if (in.size() < kSize) return false;
    // The equipment block leads the record, and the single bytes follow from 576.
    ParseEquipment(in.first(kEquipmentSize), Equipment);
    Character = GetU8(in, kEquipCharacter);
    for (size_t i = 0; i < Attributes.size(); ++i) Attributes[i] = GetU8(in, kEquipAttributes + i);
    Level = GetU8(in, kEquipLevel);
    return true;
}

void EquipmentUpdate::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    SerializeEquipment(Equipment, out.first(kEquipmentSize));
    PutU8(out, kEquipCharacter, Character);
    for (size_t i = 0; i < Attributes.size(); ++i) PutU8(out, kEquipAttributes + i, Attributes[i]);
    PutU8(out, kEquipLevel, Level);
}

std::array<uint8_t, EquipmentUpdate::kSize> EquipmentUpdate::Bytes() const {
    return RecordBytes(*this);
}

}  // namespace cv
