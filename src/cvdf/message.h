// A whole .cvdft message, built from its records and read back with every field checked
// against the bytes present. Pure: no files, no settings, no game state; the game, the
// scheduler and the tools share it. Which message a program accepts (game ids, game-data
// types) is the caller's choice.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/envelope.h"
#include "cvdf/profile.h"
#include "cvdf/records.h"

namespace cv {

// Chunk 5: the advertiser's link and his banner picture (an MNG file).
struct AdvertBanner {
    static constexpr size_t kLinkOffset = 32;
    static constexpr size_t kLinkWidth = 128;
    static constexpr size_t kLengthOffset = 160;
    static constexpr size_t kPictureOffset = 164;

    FixedText<kLinkWidth> Link;
    std::vector<uint8_t> Picture;

    // False, with problem saying why, unless the link is terminated inside its field and
    // the picture lies whole in the chunk.
    bool Parse(std::span<const uint8_t> in, std::string& problem);
    std::vector<uint8_t> Bytes() const;

    friend bool operator==(const AdvertBanner&, const AdvertBanner&) = default;
};

// What a message holds, in the order its chunks are written: 1 FILEINFO, 9 send-to-friend
// list, 6 game data (always, empty for chat and send-to-friend), 2 sender, 3 profile
// confirmation, 4 equipment update, 5 advert banner, then the end chunk.
struct MessageParts {
    FileInfo Info;
    std::optional<FriendList> Friends;
    std::vector<uint8_t> GameData;  // a turn, challenge or result record, or nothing
    std::optional<SenderRecord> Sender;
    std::optional<ProfileConfirmation> Confirmation;
    std::optional<EquipmentUpdate> Equipment;
    std::optional<AdvertBanner> Banner;

    friend bool operator==(const MessageParts&, const MessageParts&) = default;
};

// The file image: every chunk with second word 1, the end chunk last.
std::vector<uint8_t> BuildMessage(const MessageParts& parts);

enum class InfoState { Missing, NotCvdf, Ok };
enum class GameDataState { Missing, UnknownType, TooShort, Ok };

struct ParsedMessage {
    InfoState InfoStatus = InfoState::Missing;  // chunk 1 absent or without data: Missing
    GameDataState GameDataStatus = GameDataState::Missing;
    uint8_t GameDataType = 0;  // the first byte of chunk 6, when it has one
    // The record chunk 6 holds by its type, when it is whole.
    std::optional<TurnRecord> Turn;  // types 0 and 2
    std::optional<ChallengeRecord> Challenge;
    std::optional<ResultRecord> Result;
    bool Ended = false;    // the end chunk was read
    ChunkReadReport Read;  // how the chunk walk ended, faults named
    MessageParts Parts;    // the optional records only when present and whole
    // Faults of the chunks that were left out, for the log.
    std::vector<std::string> Problems;
};

// Never reads past the bytes; every size and count is checked before it is used.
ParsedMessage ParseMessage(std::span<const uint8_t> bytes);

}  // namespace cv
