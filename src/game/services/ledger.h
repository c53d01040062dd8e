// The ledger of sent moves: each challenge or response the game mails is kept here with
// its file, and followed from "sent" to "received by the scheduler" (its receipt came),
// then "answered" (refused, with the herald's words) or "decided" (its result came). A
// move without a receipt after the resend delay is offered again: the same file in a mail
// with the same Message-ID, which the herald knows as the same move.
//
// One small text file per move in mail/ledger/ of the user folder, with the move's
// .cvdft beside it. Safe to use from the sending worker and the main thread at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/receipt.h"
#include "mail/mail_client.h"

namespace cv {

enum class MoveState { Sent, Received, Answered, Decided };

// "sent", "received by the scheduler", "answered", "decided".
const char* MoveStateText(MoveState state);

struct LedgerEntry {
    std::string messageId;  // with angle brackets, as the mail carries it
    std::string kind;       // challenge, response
    int32_t reference = 0;
    std::string recipient, subject, body, fromAddress, fromName;
    int64_t sentAt = 0;
    int resends = 0;
    MoveState state = MoveState::Sent;
    std::string note;  // the herald's words from the receipt
};

std::string LedgerDir();

// Seconds since 1970 on the game's clock (fixed by --clock in tests).
int64_t WallClockNow();

// A Message-ID of our own for a new move: "<move.TIME.RANDOM@DOMAIN>".
std::string NewMoveMessageId(const std::string& fromAddress, int64_t now);

// After the mail layer took the move (the mail's tag carries its fixed Message-ID).
bool RecordSentMove(const OutgoingMail& mail, int64_t now);

// The receipt's move goes to "received by the scheduler" ("answered" when refused) and
// learns its game reference. False when no move of ours has that Message-ID.
bool ApplyReceipt(const Receipt& receipt);

// A result of the match decides the moves of its reference.
void ApplyResult(int32_t reference);

std::vector<LedgerEntry> LedgerEntries();
std::optional<LedgerEntry> FindMove(const std::string& messageId);

// Moves still "sent" delaySeconds or more after they left (or were last sent again).
std::vector<LedgerEntry> OverdueMoves(int64_t now, int64_t delaySeconds);

// Sends the move again, unchanged; runs on the caller's thread (a worker: the transport
// may take its time). The move's clock starts again.
bool ResendMove(const std::string& messageId, int64_t now);

}  // namespace cv
