// The envelope records of every .cvdft message: the FILEINFO record (chunk 1), the sender
// record (chunk 2), the chat record and the send-to-friend list (chunk 9). Fixed
// little-endian layouts, zero-filled, texts zero-terminated inside their fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cvdf/records.h"

namespace cv {

constexpr size_t kPlayerAddressWidth = 64;
// Game ids of the FILEINFO record other than the normal one (a setting).
constexpr int32_t kChatGameId = 9;
constexpr int32_t kTournamentGameId = 11;
constexpr int32_t kSendToFriendGameId = 12;
constexpr int kMaxFriends = 10;

struct FileInfo {
    static constexpr size_t kSize = 462;
    static constexpr size_t kMagicOffset = 0, kGameIdOffset = 5, kTitleOffset = 9,
                            kWebSiteOffset = 73, kNoticeOffset = 201, kReferenceOffset = 329,
                            kPlayer0Offset = 333, kPlayer1Offset = 397;

    int32_t GameId = 0;
    FixedText<64> Title;
    FixedText<128> WebSite;
    FixedText<128> Notice;  // the notice line, a chat message's text, "SendToFriend Request"
    int32_t GameReference = 0;
    std::array<FixedText<kPlayerAddressWidth>, 2> Players;

    // True when in is a whole record that starts with "CVDF" and a zero byte.
    static bool IsCvdf(std::span<const uint8_t> in);
    // False (and the record zeroed) unless IsCvdf(in).
    bool Parse(std::span<const uint8_t> in);
    // out must hold kSize bytes; all of them are written, the magic included.
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;

    friend bool operator==(const FileInfo&, const FileInfo&) = default;
};

// Who sent a message: all zero for a profile the scheduler has confirmed.
struct SenderRecord {
    static constexpr size_t kSize = 121;
    static constexpr size_t kAliasWidth = 17;  // zero-padded, not terminated

    std::array<char, kAliasWidth> Alias{};
    FixedText<64> Email;
    int32_t Country = 0;
    int32_t AgeGroup = 0;
    int32_t Gender = 0;
    int32_t Character = 0;

    // Takes the first 17 characters of the alias; a 17-character alias fills the field.
    void SetAlias(std::string_view alias);
    std::string_view AliasView() const;

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;

    friend bool operator==(const SenderRecord&, const SenderRecord&) = default;
};

// Filled by the chat screen; its fields travel in the FILEINFO record.
struct ChatRecord {
    static constexpr size_t kSize = 228;
    FixedText<64> SenderEmail;
    FixedText<64> RecipientAlias;
    FixedText<100> Text;

    bool Parse(std::span<const uint8_t> in);
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;
};

// Filled by the send-to-friend screen.
struct FriendList {
    static constexpr size_t kSize = 644;
    int32_t Count = 0;
    std::array<FixedText<kPlayerAddressWidth>, kMaxFriends> Addresses;

    // The count is held to 0..10 and only the addresses within it are read.
    bool Parse(std::span<const uint8_t> in);
    // The count is held to 0..10 and the fields beyond it are zero.
    void Serialize(std::span<uint8_t> out) const;
    std::array<uint8_t, kSize> Bytes() const;

    friend bool operator==(const FriendList&, const FriendList&) = default;
};

}  // namespace cv
