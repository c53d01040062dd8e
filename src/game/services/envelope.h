// The dispatch of every outgoing message: the envelope filled from the settings and the
// current profile, the mail's subject and body. Everything the game sends leaves through
// ComposeAndSend; the records and the file image are the formats library's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cvdf/envelope.h"
#include "cvutil/cvu_result.h"

namespace cv {

struct Profile;

constexpr const char* kOutgoingFileName = "challenge.cvdft";
constexpr const char* kCvdfMediaType = "application/x-cvdf";

// Codes of ComposeAndSend.
constexpr int kComposeOk = kResultOk;
constexpr int kComposeFailed = kResultFailed;
// A move the herald would refuse: nothing written, nothing mailed; the text says why.
constexpr int kComposeRefused = kResultFailed + 1;

enum ComposeKind : int { kComposeTurn = 0, kComposeChat = 1, kComposeSendToFriend = 2 };

// The FILEINFO record: magic, game id, the product title and web site from the
// settings, then the given notice, game reference and player addresses.
FileInfo BuildFileInfo(int32_t gameId, std::string_view notice, int32_t gameReference,
                       std::string_view player0, std::string_view player1);

// All zero for a registered profile; else the alias (which may fill its 17 bytes), the
// address, country, age group, gender and character.
SenderRecord BuildSenderRecord(const Profile& profile);

// "HH:MM:SS on MM/DD/YY" body of the mail from the local clock.
std::string MailBody(const std::string& alias);

// kind 0: a challenge or (after a received challenge) a response with the match
// context's turn record; 1: the chat record; 2: the send-to-friend list. Writes
// "challenge.cvdft" in the user directory and mails it to the scheduler. Code kComposeOk
// when the mail layer took the message; kComposeRefused when the turn breaks the rules
// the herald checks (the text is the reason, as the herald would give it); else
// kComposeFailed with a text that says which step failed and why.
Result ComposeAndSend(int kind, const ChatRecord* chat = nullptr,
                      const FriendList* friends = nullptr);

}  // namespace cv
