// A data file a player sent, read with the game's own readers and checked field by field
// against what the game writes and the rules accept. Anything else is refused with a
// reason the player can act on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "rules/move_check.h"

namespace cv::herald {

enum class FileKind { Challenge, Response, Chat, SendToFriend };

const char* FileKindName(FileKind kind);

// The sender record of a profile the herald has not confirmed yet.
struct SenderDetails {
    std::string alias;
    std::string email;
    int32_t country = 0;
    int32_t ageGroup = 0;
    int32_t gender = 0;
    int32_t character = 0;
};

struct PlayerFile {
    FileKind kind = FileKind::Challenge;
    int32_t gameId = 0;
    int32_t reference = 0;
    std::string player0, player1;
    TurnRecord turn;                      // challenge and response
    std::optional<SenderDetails> sender;  // absent when the record is all zero
    std::string chatText;                 // chat
    std::vector<std::string> friends;     // send-to-friend

    // The address the file speaks for: player 1 in a response, else player 0.
    const std::string& SenderAddress() const {
        return kind == FileKind::Response ? player1 : player0;
    }
    // Player 1 of a challenge: an address, an alias, or empty ("Find Me An Opponent").
    const std::string& Opponent() const { return player1; }
};

constexpr int kCharacters = rules::kKnightCharacters;
constexpr int kCountries = 238;
constexpr int kAgeGroups = 8;
constexpr int kGenders = 2;

// Nothing when the file is whole and every field is in range; else the reason.
std::optional<std::string> ReadPlayerFile(std::span<const uint8_t> bytes, int32_t normalGameId,
                                          PlayerFile& out);

}  // namespace cv::herald
