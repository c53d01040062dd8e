/*
 * Builds the bytes of the two mailed files from a header, a match record and a player. Both
 * builders take the same path: the envelope first, then the record's bytes as game data, then the
 * recipient's profile chunks, and BuildMessage turns the parts into one message.
 */
#include "herald/herald_files.h"

#include "cvdf/message.h"

namespace cv::herald {
namespace {

// Fills the Info part alone; game data and profile chunks are left for the builder. The order of
// the players matters: index 0 is the challenger, index 1 the challenged.
MessageParts Envelope(const FileHeader& h) {
    MessageParts parts;
    parts.Info.GameId = h.gameId;
    parts.Info.Title.Set(h.productTitle);
    parts.Info.WebSite.Set(h.webSite);
    parts.Info.Notice.Set(h.notice);
    parts.Info.GameReference = h.reference;
    parts.Info.Players[0].Set(h.player0);
    parts.Info.Players[1].Set(h.player1);
    return parts;
}

void AddProfileChunks(MessageParts& parts, const Player& p, int32_t waiting) {
    parts.Confirmation = Confirmation(p, waiting);
    parts.Equipment = EquipmentOf(p);
}

// Serves both record types, since it needs no more than a Bytes() whose result has begin and end.
template <typename Record>
std::vector<uint8_t> Bytes(const Record& record) {
    auto b = record.Bytes();
    return std::vector<uint8_t>(b.begin(), b.end());
}

}  // namespace

ProfileConfirmation Confirmation(const Player& p, int32_t waiting) {
    ProfileConfirmation c;
    c.Alias.Set(p.alias);
    // The order is fixed: played, won, points. The casts check nothing, so a count of -1 would go
    // out as 4294967295.
    c.Counters = {static_cast<uint32_t>(p.played), static_cast<uint32_t>(p.won),
                  static_cast<uint32_t>(p.points)};
    c.ChallengesQueued = waiting;
    return c;
}

EquipmentUpdate EquipmentOf(const Player& p) {
    EquipmentUpdate u;
    u.Equipment = p.equipment;
    u.Character = static_cast<uint8_t>(p.character);
    for (int i = 0; i < 4; ++i) u.Attributes[i] = p.attributes[i];
    // One byte on the wire: a level above 255 would lose its high bits, 256 becoming 0.
    u.Level = static_cast<uint8_t>(p.level);
    return u;
}

std::vector<uint8_t> BuildChallengeFile(const FileHeader& header, const ChallengeRecord& record,
                                        const Player* recipient, int32_t waiting) {
    MessageParts parts = Envelope(header);
    parts.GameData = Bytes(record);
    // A stranger has no profile here yet: his game keeps its own until he answers.
    if (recipient) AddProfileChunks(parts, *recipient, waiting);
    return BuildMessage(parts);
}

std::vector<uint8_t> BuildResultFile(const FileHeader& header, const ResultRecord& record,
                                     const Player& recipient, int32_t waiting) {
    MessageParts parts = Envelope(header);
    parts.GameData = Bytes(record);
    AddProfileChunks(parts, recipient, waiting);
    return BuildMessage(parts);
}

}  // namespace cv::herald
