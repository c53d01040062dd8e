// The envelope of every outgoing message and its dispatch: the FILEINFO and sender
// records, the chat and send-to-friend payloads, the chunk orders, the mail's subject and
// body. Everything the game sends leaves through ComposeAndSend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "cvdf/records.h"

namespace cv {

struct Profile;

constexpr size_t kFileInfoSize = 462;
constexpr size_t kSenderRecordSize = 121;
constexpr size_t kSenderAliasWidth = 17;
constexpr size_t kChatRecordSize = 228;
constexpr size_t kFriendListSize = 644;
constexpr int kMaxFriends = 10;
constexpr int32_t kChatGameId = 9;
constexpr int32_t kSendToFriendGameId = 12;
constexpr const char* kOutgoingFileName = "challenge.cvdft";
constexpr const char* kCvdfMediaType = "application/x-cvdf";

// FILEINFO offsets.
constexpr size_t kInfoMagic = 0, kInfoGameId = 5, kInfoTitle = 9, kInfoWebSite = 73,
                 kInfoNotice = 201, kInfoGameReference = 329, kInfoPlayer0 = 333,
                 kInfoPlayer1 = 397;

// Results of ComposeAndSend.
constexpr int kComposeOk = 0;
constexpr int kComposeFailed = 14;

enum ComposeKind : int { kComposeTurn = 0, kComposeChat = 1, kComposeSendToFriend = 2 };

// Filled by the chat screen.
struct ChatRecord {
    FixedText<64> SenderEmail;
    FixedText<64> RecipientAlias;
    FixedText<100> Text;

    std::array<uint8_t, kChatRecordSize> Bytes() const;
};

// Filled by the send-to-friend screen.
struct FriendList {
    int32_t Count = 0;
    std::array<FixedText<64>, kMaxFriends> Addresses;

    // The count is held to 0..10 and the fields beyond it are zero.
    std::array<uint8_t, kFriendListSize> Bytes() const;
};

// The FILEINFO record: magic, game id, the product title and web site from the
// settings, then the given notice, game reference and player addresses.
std::array<uint8_t, kFileInfoSize> BuildFileInfo(int32_t gameId, std::string_view notice,
                                                 int32_t gameReference, std::string_view player0,
                                                 std::string_view player1);

// All zero for a registered profile; else the alias (which may fill its 17 bytes), the
// address, country, age group, gender and character.
std::array<uint8_t, kSenderRecordSize> BuildSenderRecord(const Profile& profile);

// "HH:MM:SS on MM/DD/YY" body of the mail from the local clock.
std::string MailBody(const std::string& alias);

// kind 0: a challenge or (after a received challenge) a response with the match
// context's turn record; 1: the chat record; 2: the send-to-friend list. Writes
// "challenge.cvdft" in the user directory and mails it to the scheduler. Returns
// kComposeOk when the mail layer took the message, else kComposeFailed.
int ComposeAndSend(int kind, const ChatRecord* chat = nullptr, const FriendList* friends = nullptr);

}  // namespace cv
