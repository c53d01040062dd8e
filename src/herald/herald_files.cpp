#include "herald/herald_files.h"

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "game/shell/envelope.h"

namespace cv::herald {
namespace {

std::array<uint8_t, kFileInfoSize> Info(const FileHeader& h) {
    std::array<uint8_t, kFileInfoSize> b{};
    PutText(b, kInfoMagic, 5, "CVDF");
    PutS32(b, kInfoGameId, h.gameId);
    PutText(b, kInfoTitle, 64, h.productTitle);
    PutText(b, kInfoWebSite, 128, h.webSite);
    PutText(b, kInfoNotice, 128, h.notice);
    PutS32(b, kInfoGameReference, h.reference);
    PutText(b, kInfoPlayer0, 64, h.player0);
    PutText(b, kInfoPlayer1, 64, h.player1);
    return b;
}

void AddProfileChunks(ChunkFile& file, const Player& p, int32_t waiting) {
    auto confirmation = ConfirmationBytes(p, waiting);
    auto equipment = EquipmentUpdateBytes(p);
    file.AddChunk(kChunkProfileConfirmation, 1, confirmation.size(), confirmation.data());
    file.AddChunk(kChunkEquipmentUpdate, 1, equipment.size(), equipment.data());
}

}  // namespace

std::array<uint8_t, kConfirmationSize> ConfirmationBytes(const Player& p, int32_t waiting) {
    std::array<uint8_t, kConfirmationSize> b{};
    PutText(b, 0, kConfirmationAliasWidth, p.alias);
    PutU32(b, 21, static_cast<uint32_t>(p.played));
    PutU32(b, 25, static_cast<uint32_t>(p.won));
    PutU32(b, 29, static_cast<uint32_t>(p.points));
    PutS32(b, 33, waiting);
    return b;
}

std::array<uint8_t, kEquipmentUpdateSize> EquipmentUpdateBytes(const Player& p) {
    std::array<uint8_t, kEquipmentUpdateSize> b{};
    std::vector<uint8_t> eq = EquipmentBytes(p.equipment);
    std::copy(eq.begin(), eq.end(), b.begin());
    b[576] = static_cast<uint8_t>(p.character);
    for (int i = 0; i < 4; ++i) b[577 + i] = p.attributes[i];
    b[581] = static_cast<uint8_t>(p.level);
    return b;
}

std::vector<uint8_t> BuildChallengeFile(const FileHeader& header, const ChallengeRecord& record,
                                        const Player* recipient, int32_t waiting) {
    ChunkFile file;
    auto info = Info(header);
    auto data = record.Bytes();
    file.AddChunk(kChunkFileInfo, 1, info.size(), info.data());
    file.AddChunk(kChunkGameData, 1, data.size(), data.data());
    // A stranger has no profile here yet: his game keeps its own until he answers.
    if (recipient) AddProfileChunks(file, *recipient, waiting);
    file.AddEndChunk();
    return file.WriteToVector();
}

std::vector<uint8_t> BuildResultFile(const FileHeader& header, const ResultRecord& record,
                                     const Player& recipient, int32_t waiting) {
    ChunkFile file;
    auto info = Info(header);
    auto data = record.Bytes();
    file.AddChunk(kChunkFileInfo, 1, info.size(), info.data());
    file.AddChunk(kChunkGameData, 1, data.size(), data.data());
    AddProfileChunks(file, recipient, waiting);
    file.AddEndChunk();
    return file.WriteToVector();
}

}  // namespace cv::herald
