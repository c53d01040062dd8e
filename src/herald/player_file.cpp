/*
 * Turns the bytes of a file a player mailed into a PlayerFile, or into a sentence saying why it
 * was refused. ReadPlayerFile lets ChunkFile split the bytes and then runs the Check functions in
 * a fixed order, because each leans on the one before: CheckInfo settles the kind from the game
 * id, the kind settles which chunks must be present, and CheckTurn then tells a response from a
 * challenge. The helpers fill the same PlayerFile as they go and return nothing when content.
 * After a refusal it may be half filled, so use it only when no reason came back.
 */
#include "herald/player_file.h"

#include <algorithm>
#include <cstring>

#include "cvdf/chunkfile.h"
#include "cvdf/envelope.h"
#include "cvdf/player_names.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_text.h"
#include "rules/move_check.h"

namespace cv::herald {
namespace {

using Reason = std::optional<std::string>;

// A text field the game writes: terminated within its field, no control characters.
bool FieldIsText(std::span<const uint8_t> b, size_t at, size_t width) {
    // The first zero decides: "abc", a zero and then leftovers passes, since bytes behind the
    // terminator are not looked at. Bytes from 0x80 up pass as well, but a field filled to its end
    // without a zero is refused.
    if (at + width > b.size()) return false;
    for (size_t i = 0; i < width; ++i) {
        uint8_t c = b[at + i];
        if (c == 0) return true;
        if (c < 0x20 || c == 0x7F) return false;
    }
    return false;
}

std::string Num(long v) {
    return std::to_string(v);
}

Reason CheckInfo(std::span<const uint8_t> info, int32_t normalGameId, PlayerFile& out) {
    // Compared before anything else because the reads below use fixed offsets into the record.
    if (info.size() != FileInfo::kSize) return "its FILEINFO record has the wrong size";
    // Five bytes are compared, so the zero after the four letters must be there too.
    if (std::memcmp(info.data(), "CVDF", 5) != 0) return "it is not a Corvane Tiltmatch file";
    out.gameId = GetS32(info, FileInfo::kGameIdOffset);
    if (out.gameId == normalGameId)
        out.kind = FileKind::Challenge;  // or a response: the turn record tells
    else if (out.gameId == kChatGameId)
        out.kind = FileKind::Chat;
    else if (out.gameId == kSendToFriendGameId)
        out.kind = FileKind::SendToFriend;
    else
        return "it is meant for a different Corvane game (game id " + Num(out.gameId) + ")";
    static const struct {
        size_t at, width;
        const char* name;
    } kTexts[] = {{FileInfo::kTitleOffset, 64, "product title"},
                  {FileInfo::kWebSiteOffset, 128, "web site"},
                  {FileInfo::kNoticeOffset, 128, "notice"},
                  {FileInfo::kPlayer0Offset, 64, "first player address"},
                  {FileInfo::kPlayer1Offset, 64, "second player address"}};
    for (const auto& t : kTexts)
        if (!FieldIsText(info, t.at, t.width))
            return std::string("its FILEINFO ") + t.name + " is not a terminated text";
    if (info[FileInfo::kSize - 1] != 0) return "its FILEINFO record does not end in a zero";
    out.reference = GetS32(info, FileInfo::kReferenceOffset);
    out.player0 = GetText(info, FileInfo::kPlayer0Offset, 64);
    out.player1 = GetText(info, FileInfo::kPlayer1Offset, 64);
    return std::nullopt;
}

Reason CheckTurn(std::span<const uint8_t> b, PlayerFile& out) {
    if (b.size() != TurnRecord::kSize) return "its turn record has the wrong size";
    out.turn.Parse(b);
    const TurnRecord& t = out.turn;
    if (t.Type != kGameChallenge && t.Type != kGameResponse)
        return "its turn record is of type " + Num(t.Type) + " (a challenge or response is 0 or 2)";
    out.kind = t.Type == kGameChallenge ? FileKind::Challenge : FileKind::Response;
    // Both sides must agree. A challenge with reference 0 gives true and true and passes, a
    // response with reference 7 gives false and false and passes; a challenge with reference 7
    // gives true and false and is refused. CheckInfo must have read the reference by now.
    if ((out.kind == FileKind::Challenge) != (out.reference == 0))
        return out.kind == FileKind::Challenge ? "a new challenge carries a game reference"
                                               : "a response carries no game reference";
    // The same ranges the game checks before the move leaves.
    if (auto r = rules::CheckMoveRanges(t)) return r;
    // The cry fills bytes 19 to 48 and the forfeit 49 to 80. Both are checked in the raw record,
    // not in the parsed turn.
    if (!FieldIsText(b, 19, 30)) return "its victory cry is not a terminated text";
    if (!FieldIsText(b, 49, 32)) return "its forfeit is not a terminated text";
    return std::nullopt;
}

Reason CheckSender(std::span<const uint8_t> b, PlayerFile& out) {
    if (b.size() != SenderRecord::kSize) return "its sender record has the wrong size";
    // A record of zeros is accepted and leaves out.sender empty, so ReadPlayerFile later has no
    // second address to compare.
    if (std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == 0; })) return std::nullopt;
    SenderDetails s;
    // The alias field is zero-padded: 17 characters fill it with no terminator.
    s.alias = GetText(b, 0, SenderRecord::kAliasWidth);
    // Without the cast, a byte from 0x80 up would be negative where char is signed, and would
    // count as a control character.
    for (char c : s.alias)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "its alias holds a control character";
    if (!IsValidAlias(s.alias)) return "its alias \"" + s.alias + "\" is not a valid alias";
    if (!FieldIsText(b, 17, 64)) return "its sender address is not a terminated text";
    s.email = GetText(b, 17, 64);
    if (!IsValidEmailAddress(s.email)) return "its sender address is not a valid e-mail address";
    // The numbers follow the address without a gap: 17 + 64 = 81, then four bytes each up to 97,
    // where the bytes that must be zero begin.
    s.country = GetS32(b, 81);
    s.ageGroup = GetS32(b, 85);
    s.gender = GetS32(b, 89);
    s.character = GetS32(b, 93);
    // The limits are counts, so the highest value taken is one below: country 237 passes, 238 does
    // not.
    if (s.country < 0 || s.country >= kCountries) return "its country is out of range";
    if (s.ageGroup < 0 || s.ageGroup >= kAgeGroups) return "its age group is out of range";
    if (s.gender < 0 || s.gender >= kGenders) return "its gender is out of range";
    if (s.character < 0 || s.character >= kCharacters) return "its knight is out of range";
    for (size_t i = 97; i < SenderRecord::kSize; ++i)
        if (b[i] != 0) return "its sender record has bytes where there should be none";
    // Set only once every field has passed, so a sender that is present is a checked one.
    out.sender = std::move(s);
    return std::nullopt;
}

Reason CheckFriends(std::span<const uint8_t> b, PlayerFile& out) {
    if (b.size() != FriendList::kSize) return "its friend list has the wrong size";
    int32_t count = GetS32(b, 0);
    if (count < 1 || count > kMaxFriends)
        return "its friend list holds " + Num(count) + " addresses (1 to 10 can be sent)";
    for (int i = 0; i < kMaxFriends; ++i) {
        size_t at = 4 + static_cast<size_t>(i) * 64;
        // With a count of 3, slots 0 to 2 are read as addresses; slot 3, at byte 4 + 3 * 64 = 196,
        // and those after it must be zero.
        if (i >= count) {
            for (size_t k = 0; k < 64; ++k)
                if (b[at + k] != 0) return "its friend list has addresses beyond its count";
            continue;
        }
        if (!FieldIsText(b, at, 64)) return "a friend's address is not a terminated text";
        std::string a = GetText(b, at, 64);
        if (!IsValidEmailAddress(a)) return "\"" + a + "\" is not a valid e-mail address";
        // Kept in file order, an address listed twice included. The list starts empty because
        // ReadPlayerFile resets out.
        out.friends.push_back(a);
    }
    return std::nullopt;
}

}  // namespace

const char* FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Challenge:
            return "challenge";
        case FileKind::Response:
            return "response";
        case FileKind::Chat:
            return "chat";
        case FileKind::SendToFriend:
            return "sendtofriend";
    }
    return "?";
}

std::optional<std::string> ReadPlayerFile(std::span<const uint8_t> bytes, int32_t normalGameId,
                                          PlayerFile& out) {
    out = PlayerFile();
    ChunkFile file;
    size_t used = file.ReadFromBuffer(bytes);
    const auto& chunks = file.Chunks();
    // Where the chunk walk broke off, in the words the game uses for it.
    if (file.LastRead().Faulty()) return "the file is damaged: " + file.LastRead().Describe();
    // Bytes left over behind the end chunk are refused as well: the walk must have used the whole
    // buffer.
    if (chunks.empty() || chunks.back().id != kChunkEnd || used != bytes.size())
        return "the file is damaged (it does not end with its end chunk)";
    const Chunk& end = chunks.back();
    // The size is tested first so that memcmp has its eight bytes, the closing zero among them.
    if (end.size != 8 || std::memcmp(end.data.data(), "CVDFEND", 8) != 0)
        return "the file is damaged (its end chunk is wrong)";

    // The chunks the game writes, in its order; nothing else.
    std::vector<int32_t> ids;
    for (const Chunk& c : chunks) ids.push_back(c.id);
    const Chunk* info = file.FindChunk(kChunkFileInfo);
    if (!info || ids.front() != kChunkFileInfo) return "the file has no FILEINFO record first";
    if (auto r = CheckInfo(info->Bytes(), normalGameId, out)) return r;

    // A response still counts as a challenge at this point and shares its list; only CheckTurn,
    // further down, separates the two.
    std::vector<int32_t> expected;
    if (out.kind == FileKind::SendToFriend)
        expected = {kChunkFileInfo, kChunkFriendList, kChunkGameData, kChunkSender, kChunkEnd};
    else
        expected = {kChunkFileInfo, kChunkGameData, kChunkSender, kChunkEnd};
    // Equal lists mean each expected chunk is there exactly once and in order. The FindChunk
    // results below are used without a null check on the strength of this.
    if (ids != expected) return "the file is damaged (its chunks are not those the game writes)";

    const Chunk* game = file.FindChunk(kChunkGameData);
    // Taken for responses too, whose kind changes inside CheckTurn. From here on the kind is
    // final.
    if (out.kind == FileKind::Challenge) {
        if (auto r = CheckTurn(game->Bytes(), out)) return r;
    } else {
        if (game->size != 0) return "the file carries game data where the game writes none";
    }
    if (auto r = CheckSender(file.FindChunk(kChunkSender)->Bytes(), out)) return r;

    if (out.kind == FileKind::Chat) {
        // A chat carries its message in the notice field, and player 1 holds the alias it goes to.
        out.chatText = GetText(info->Bytes(), FileInfo::kNoticeOffset, 128);
        if (out.chatText.empty()) return "the Parleygram is empty";
        if (!IsValidAlias(out.player1)) return "the Parleygram names no valid alias to go to";
    }
    if (out.kind == FileKind::SendToFriend) {
        if (out.player1 != "Send2Friend" ||
            GetText(info->Bytes(), FileInfo::kNoticeOffset, 128) != "SendToFriend Request")
            return "the send-to-friend request is damaged";
        if (auto r = CheckFriends(file.FindChunk(kChunkFriendList)->Bytes(), out)) return r;
    }
    // SenderAddress picks the player by kind, so this has to wait until CheckTurn has settled it.
    if (!IsValidEmailAddress(out.SenderAddress()))
        return "the file names no valid e-mail address for its sender";
    if (out.sender && !EqualsIgnoreCase(out.sender->email, out.SenderAddress()))
        return "its sender record names another address than the file";
    // An empty opponent passes, as a challenge may leave the choice open.
    if (out.kind == FileKind::Challenge && !out.player1.empty() &&
        !IsValidEmailAddress(out.player1) && !IsValidAlias(out.player1))
        return "the opponent \"" + out.player1 + "\" is neither an e-mail address nor an alias";
    // Player 1 of a response was checked above as its sender, so now both ends of the match have a
    // valid address.
    if (out.kind == FileKind::Response && !IsValidEmailAddress(out.player0))
        return "the response names no valid challenger";
    return std::nullopt;
}

}  // namespace cv::herald
