/*
 * Turns a Receipt into a one-chunk file and back. Building fills a fixed 404-byte block at set
 * offsets, wraps it in a ChunkFile and adds the end chunk. Reading finds that chunk and checks
 * size, magic, version, outcome and Message-ID, giving nothing if one of them does not hold.
 */
#include "cvdf/receipt.h"

#include <cstring>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

constexpr char kMagic[5] = {'C', 'V', 'R', 'C', 0};
constexpr uint8_t kVersion = 1;

}  // namespace

// Strips from the outside in, so brackets and blanks may be mixed in any order: " <a@b>\r\n" gives
// "a@b".
std::string BareMessageId(std::string_view id) {
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t' || id.front() == '<'))
        id.remove_prefix(1);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '>' ||
                           id.back() == '\r' || id.back() == '\n'))
        id.remove_suffix(1);
    return std::string(id);
}

std::vector<uint8_t> BuildReceiptFile(const Receipt& r) {
    std::vector<uint8_t> b(kReceiptSize, 0);
    std::span<uint8_t> s(b);
    std::memcpy(b.data(), kMagic, sizeof kMagic);
    PutU8(s, 5, kVersion);
    PutU8(s, 6, static_cast<uint8_t>(r.outcome));
    PutS32(s, 8, r.gameReference);
    // The 64-bit time goes out as two halves, low one first; going through unsigned keeps the bit
    // pattern of a negative time.
    PutU32(s, 12, static_cast<uint32_t>(static_cast<uint64_t>(r.takenAt)));
    PutU32(s, 16, static_cast<uint32_t>(static_cast<uint64_t>(r.takenAt) >> 32));
    PutText(s, 20, kReceiptMessageIdWidth, BareMessageId(r.messageId));
    PutText(s, 276, kReceiptNoteWidth, r.note);
    ChunkFile file;
    file.AddChunk(kChunkReceipt, 1, static_cast<uint32_t>(b.size()), b.data());
    file.AddEndChunk();
    return file.WriteToVector();
}

std::optional<Receipt> ReadReceiptFile(std::span<const uint8_t> bytes) {
    ChunkFile file;
    file.ReadFromBuffer(bytes);
    const Chunk* c = file.FindChunk(kChunkReceipt);
    // The size check must precede the reads at fixed offsets; a longer chunk passes and its tail
    // is ignored.
    if (!c || !c->HasData() || c->size < kReceiptSize) return std::nullopt;
    std::span<const uint8_t> b = c->Bytes();
    if (std::memcmp(b.data(), kMagic, sizeof kMagic) != 0 || GetU8(b, 5) != kVersion)
        return std::nullopt;
    const uint8_t outcome = GetU8(b, 6);
    // Checked before the cast, so the enum holds only its named values.
    if (outcome != static_cast<uint8_t>(ReceiptOutcome::Taken) &&
        outcome != static_cast<uint8_t>(ReceiptOutcome::Refused))
        return std::nullopt;
    Receipt r;
    r.outcome = static_cast<ReceiptOutcome>(outcome);
    r.gameReference = GetS32(b, 8);
    r.takenAt = static_cast<int64_t>(static_cast<uint64_t>(GetU32(b, 12)) |
                                     (static_cast<uint64_t>(GetU32(b, 16)) << 32));
    r.messageId = GetText(b, 20, kReceiptMessageIdWidth);
    r.note = GetText(b, 276, kReceiptNoteWidth);
    if (r.messageId.empty()) return std::nullopt;
    return r;
}

}  // namespace cv
