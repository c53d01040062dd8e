/*
 * Converts the envelope records between their structs and byte layouts with fixed offsets. Parse
 * first resets the record, then refuses input that is too short, so a failed parse leaves a
 * default record and not the old values. Serialize leaves a too small output untouched; otherwise
 * it zeroes the whole record and writes the fields over it, so unused bytes are zero. The offsets
 * in Parse and Serialize must change together.
 */
#include "cvdf/envelope.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cv {

// FileInfo

bool FileInfo::IsCvdf(std::span<const uint8_t> in) {
    // The length test comes first so that memcmp stays inside the input. Five bytes are compared,
    // so the zero after the four letters must match too.
    return in.size() >= kSize && std::memcmp(in.data() + kMagicOffset, "CVDF", 5) == 0;
}

bool FileInfo::Parse(std::span<const uint8_t> in) {
    *this = FileInfo();
    if (!IsCvdf(in)) return false;
    GameId = GetS32(in, kGameIdOffset);
    Title.Parse(in, kTitleOffset);
    WebSite.Parse(in, kWebSiteOffset);
    Notice.Parse(in, kNoticeOffset);
    GameReference = GetS32(in, kReferenceOffset);
    Players[0].Parse(in, kPlayer0Offset);
    Players[1].Parse(in, kPlayer1Offset);
    return true;
}

void FileInfo::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    // The last field starts at 397 and is 64 wide, so byte 461 of the 462 belongs to no field and
    // keeps this zero.
    std::fill_n(out.begin(), kSize, 0);
    PutText(out, kMagicOffset, 5, "CVDF");
    PutS32(out, kGameIdOffset, GameId);
    Title.Serialize(out, kTitleOffset);
    WebSite.Serialize(out, kWebSiteOffset);
    Notice.Serialize(out, kNoticeOffset);
    PutS32(out, kReferenceOffset, GameReference);
    Players[0].Serialize(out, kPlayer0Offset);
    Players[1].Serialize(out, kPlayer1Offset);
}

std::array<uint8_t, FileInfo::kSize> FileInfo::Bytes() const {
    return RecordBytes(*this);
}

// SenderRecord

void SenderRecord::SetAlias(std::string_view alias) {
    // Clears the field first, so alias must not be a view of this same record's Alias. The text is
    // cut at its first zero, then at 17 characters.
    Alias.fill(0);
    alias = alias.substr(0, std::min(alias.find('\0'), alias.size()));
    std::memcpy(Alias.data(), alias.data(), std::min(alias.size(), kAliasWidth));
}

std::string_view SenderRecord::AliasView() const {
    // The width bounds the search because a 17-character alias has no zero behind it.
    size_t n = 0;
    while (n < kAliasWidth && Alias[n] != 0) ++n;
    return std::string_view(Alias.data(), n);
}

bool SenderRecord::Parse(std::span<const uint8_t> in) {
    *this = SenderRecord();
    if (in.size() < kSize) return false;
    // Up to the first zero; nothing after it is kept.
    SetAlias(std::string(reinterpret_cast<const char*>(in.data()), kAliasWidth).c_str());
    // The alias takes bytes 0 to 16; the last number ends at 97, and the rest up to 121 is ignored
    // here and written as zeros.
    Email.Parse(in, 17);
    Country = GetS32(in, 81);
    AgeGroup = GetS32(in, 85);
    Gender = GetS32(in, 89);
    Character = GetS32(in, 93);
    return true;
}

void SenderRecord::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    std::string_view alias = AliasView();
    std::memcpy(out.data(), alias.data(), alias.size());
    Email.Serialize(out, 17);
    PutS32(out, 81, Country);
    PutS32(out, 85, AgeGroup);
    PutS32(out, 89, Gender);
    PutS32(out, 93, Character);
}

std::array<uint8_t, SenderRecord::kSize> SenderRecord::Bytes() const {
    return RecordBytes(*this);
}

// ChatRecord

bool ChatRecord::Parse(std::span<const uint8_t> in) {
    *this = ChatRecord();
    if (in.size() < kSize) return false;
    SenderEmail.Parse(in, 0);
    RecipientAlias.Parse(in, 64);
    Text.Parse(in, 128);
    return true;
}

void ChatRecord::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    SenderEmail.Serialize(out, 0);
    RecipientAlias.Serialize(out, 64);
    Text.Serialize(out, 128);
}

std::array<uint8_t, ChatRecord::kSize> ChatRecord::Bytes() const {
    return RecordBytes(*this);
}

// FriendList

bool FriendList::Parse(std::span<const uint8_t> in) {
    *this = FriendList();
    if (in.size() < kSize) return false;
    // Held to the array's size before it drives the loop: a stored 12 becomes 10, and -1 becomes
    // 0. Address 2 starts at 4 + 2 * 64 = 132.
    Count = std::clamp<int32_t>(GetS32(in, 0), 0, kMaxFriends);
    for (int i = 0; i < Count; ++i) Addresses[i].Parse(in, 4 + static_cast<size_t>(i) * 64);
    return true;
}

void FriendList::Serialize(std::span<uint8_t> out) const {
    if (out.size() < kSize) return;
    std::fill_n(out.begin(), kSize, 0);
    // Count itself is not changed. Addresses past it are not written, so a record that still holds
    // some may differ from its copy after a round trip.
    int32_t count = std::clamp<int32_t>(Count, 0, kMaxFriends);
    PutS32(out, 0, count);
    for (int i = 0; i < count; ++i) Addresses[i].Serialize(out, 4 + static_cast<size_t>(i) * 64);
}

std::array<uint8_t, FriendList::kSize> FriendList::Bytes() const {
    return RecordBytes(*this);
}

}  // namespace cv
