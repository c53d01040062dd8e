// The herald's receipt: a small chunked file mailed back to the sender of a move once the
// herald has taken it (or refused it), so the game knows the mail arrived. It names the
// move by the Message-ID the game gave its mail.
//
// Chunk kChunkReceipt, kReceiptSize bytes, little-endian:
//   0   "CVRC" and a zero byte
//   5   u8  layout version (1)
//   6   u8  outcome (ReceiptOutcome)
//   7   u8  zero
//   8   s32 the game reference of the match the move belongs to (0: none)
//   12  s64 when the herald took it (seconds since 1970, UTC)
//   20  the move's Message-ID without angle brackets, 256 bytes, zero-terminated
//   276 the herald's words on what it did, 128 bytes, zero-terminated
// then the end chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cv {

constexpr int32_t kChunkReceipt = 10;
constexpr size_t kReceiptSize = 404;
constexpr size_t kReceiptMessageIdWidth = 256;
constexpr size_t kReceiptNoteWidth = 128;
constexpr const char* kReceiptFileName = "receipt.cvdft";

enum class ReceiptOutcome : uint8_t { Taken = 1, Refused = 2 };

struct Receipt {
    ReceiptOutcome outcome = ReceiptOutcome::Taken;
    int32_t gameReference = 0;
    int64_t takenAt = 0;
    std::string messageId;  // without angle brackets
    std::string note;
};

// The whole file (receipt chunk and end chunk).
std::vector<uint8_t> BuildReceiptFile(const Receipt& r);

// The receipt a file carries; nothing when it is no receipt or its chunk is damaged.
std::optional<Receipt> ReadReceiptFile(std::span<const uint8_t> file);

// A Message-ID as a receipt holds it: without its angle brackets and outer blanks.
std::string BareMessageId(std::string_view id);

}  // namespace cv
