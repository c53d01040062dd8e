/*
 * Packs message records into a chunk image and unpacks them again. BuildMessage serializes the
 * parts that are present into a ChunkFile, closes it with the end chunk and returns its bytes.
 * ParseMessage reads such an image and looks the chunks up by id, so their order does not matter
 * and a second chunk with the same id is ignored. One bad part does not stop the others: game data
 * and file info report through their states, the optional records through Problems.
 */
#include "cvdf/message.h"

#include <algorithm>
#include <cstring>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

// The size comes from the array type, so the header cannot disagree with the bytes copied.
template <size_t N>
void Add(ChunkFile& file, int32_t id, const std::array<uint8_t, N>& bytes) {
    file.AddChunk(id, 1, static_cast<uint32_t>(N), bytes.data());
}

// Parses an optional record of its chunk; a chunk too short for it is a problem.
template <typename T>
void ParseOptional(const ChunkFile& file, int32_t id, const char* what, std::optional<T>& out,
                   std::vector<std::string>& problems) {
    const Chunk* c = file.FindChunk(id);
    // An absent or empty chunk is normal for an optional record: out stays unset and no problem is
    // noted.
    if (!c || !c->HasData()) return;
    // Parsed into a local first, so out is set only by a record that parsed.
    T record;
    if (record.Parse(c->Bytes())) {
        out = std::move(record);
        return;
    }
    problems.push_back(std::string(what) + " chunk of " + std::to_string(c->size) +
                       " bytes is too short; ignored");
}

}  // namespace

bool AdvertBanner::Parse(std::span<const uint8_t> in, std::string& problem) {
    *this = AdvertBanner();
    // From here on the offsets up to 164 lie inside the chunk, and the subtraction in the length
    // check cannot wrap.
    if (in.size() < kPictureOffset) {
        problem = "Advert banner chunk too short (" + std::to_string(in.size()) + " bytes)";
        return false;
    }
    auto link = in.subspan(kLinkOffset, kLinkWidth);
    // A link filling all 128 bytes without a zero is refused, not shortened.
    if (std::find(link.begin(), link.end(), 0) == link.end()) {
        problem = "Advert banner link not terminated";
        return false;
    }
    uint32_t length = GetU32(in, kLengthOffset);
    // A chunk of 200 bytes has 200 - 164 = 36 for the picture: a length of 36 passes, 37 fails. A
    // shorter length passes too, and the bytes after the picture are ignored.
    if (length > in.size() - kPictureOffset) {
        problem = "Advert banner of " + std::to_string(length) +
                  " bytes does not fit its chunk of " + std::to_string(in.size());
        return false;
    }
    Link.Parse(in, kLinkOffset);
    auto picture = in.subspan(kPictureOffset, length);
    Picture.assign(picture.begin(), picture.end());
    return true;
}

std::vector<uint8_t> AdvertBanner::Bytes() const {
    // Starts zeroed because bytes 0 to 31, before the link, are written by no field.
    std::vector<uint8_t> out(kPictureOffset + Picture.size(), 0);
    Link.Serialize(out, kLinkOffset);
    PutU32(out, kLengthOffset, static_cast<uint32_t>(Picture.size()));
    if (!Picture.empty()) std::memcpy(out.data() + kPictureOffset, Picture.data(), Picture.size());
    return out;
}

std::vector<uint8_t> BuildMessage(const MessageParts& parts) {
    ChunkFile file;
    Add(file, kChunkFileInfo, parts.Info.Bytes());
    if (parts.Friends) Add(file, kChunkFriendList, parts.Friends->Bytes());
    // Added even when empty. The smallest message is then 474 bytes of file info, a bare 12-byte
    // header and a 20-byte end chunk: 506 in all.
    file.AddChunk(kChunkGameData, 1, static_cast<uint32_t>(parts.GameData.size()),
                  parts.GameData.empty() ? nullptr : parts.GameData.data());
    if (parts.Sender) Add(file, kChunkSender, parts.Sender->Bytes());
    if (parts.Confirmation) Add(file, kChunkProfileConfirmation, parts.Confirmation->Bytes());
    if (parts.Equipment) Add(file, kChunkEquipmentUpdate, parts.Equipment->Bytes());
    if (parts.Banner) {
        std::vector<uint8_t> banner = parts.Banner->Bytes();
        file.AddChunk(kChunkAdvertBanner, 1, static_cast<uint32_t>(banner.size()), banner.data());
    }
    file.AddEndChunk();
    return file.WriteToVector();
}

ParsedMessage ParseMessage(std::span<const uint8_t> bytes) {
    ParsedMessage m;
    ChunkFile file;
    // The count of bytes used is not needed: after a fault the chunks read so far are still
    // parsed, and LastRead tells how the walk ended.
    file.ReadFromBuffer(bytes);
    m.Ended = !file.Chunks().empty() && file.Chunks().back().id == kChunkEnd;
    m.Read = file.LastRead();

    const Chunk* info = file.FindChunk(kChunkFileInfo);
    // A chunk shorter than the record also gives NotCvdf, since IsCvdf tests length and magic
    // together.
    if (info && info->HasData())
        m.InfoStatus = m.Parts.Info.Parse(info->Bytes()) ? InfoState::Ok : InfoState::NotCvdf;

    if (const Chunk* game = file.FindChunk(kChunkGameData); game && game->HasData()) {
        std::span<const uint8_t> data = game->Bytes();
        // HasData guarantees at least one byte. An empty chunk never gets here and stays Missing,
        // like an absent one.
        m.GameDataType = data[0];
        // The raw bytes are kept whatever the type or length, so they are there even when no
        // record could be made of them.
        m.Parts.GameData.assign(data.begin(), data.end());
        // Derives the record type from the optional passed in, and fills that optional only after
        // a successful parse.
        auto take = [&](auto& slot) {
            std::remove_reference_t<decltype(*slot)> record;
            if (!record.Parse(data)) return GameDataState::TooShort;
            slot = std::move(record);
            return GameDataState::Ok;
        };
        switch (m.GameDataType) {
            case kGameChallenge:
            case kGameResponse:
                m.GameDataStatus = take(m.Turn);
                break;
            case kGameChallengeNotice:
                m.GameDataStatus = take(m.Challenge);
                break;
            case kGameResult:
                m.GameDataStatus = take(m.Result);
                break;
            default:
                m.GameDataStatus = GameDataState::UnknownType;
        }
    }

    ParseOptional(file, kChunkFriendList, "Send-to-friend list", m.Parts.Friends, m.Problems);
    ParseOptional(file, kChunkSender, "Sender record", m.Parts.Sender, m.Problems);
    ParseOptional(file, kChunkProfileConfirmation, "Profile confirmation", m.Parts.Confirmation,
                  m.Problems);
    ParseOptional(file, kChunkEquipmentUpdate, "Equipment update", m.Parts.Equipment, m.Problems);
    // Not done by ParseOptional because the banner's Parse words its own problem.
    if (const Chunk* c = file.FindChunk(kChunkAdvertBanner); c && c->HasData()) {
        AdvertBanner banner;
        std::string problem;
        if (banner.Parse(c->Bytes(), problem))
            m.Parts.Banner = std::move(banner);
        else
            m.Problems.push_back(problem);
    }
    return m;
}

}  // namespace cv
