/*
 * Keeps every sent move as two files named after its message id: an .ini with the entry and a
 * .cvdft with the attachment. Nothing is cached, so each lookup reads the folder again.
 * RecordSentMove writes a move as Sent, ApplyReceipt takes it out of that state, and ApplyResult
 * ends it as Decided. Moves that stay Sent too long are listed by OverdueMoves and go out again
 * through ResendMove. LedgerMutex guards the entries: the public functions take it, while the file
 * helpers rely on their caller holding it.
 */
#include "game/services/ledger.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "mail/mail_transport.h"
#include "platform/platform.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "move";
constexpr size_t kEntryFileMax = 64u << 10;
constexpr size_t kMoveFileMax = 64u << 10;

// Not recursive: code that holds it must use Find and AllEntries, because FindMove and
// LedgerEntries would lock it a second time.
std::mutex& LedgerMutex() {
    static std::mutex m;
    return m;
}

// These words are the file format and must match ParseState; the wording shown to players is in
// MoveStateText.
const char* StateWord(MoveState s) {
    switch (s) {
        case MoveState::Sent:
            return "sent";
        case MoveState::Received:
            return "received";
        case MoveState::Answered:
            return "answered";
        case MoveState::Decided:
            return "decided";
    }
    return "sent";
}

// A missing or unknown word counts as Sent, so such an entry can still take a receipt or become
// overdue.
MoveState ParseState(const std::string& w) {
    if (w == "received") return MoveState::Received;
    if (w == "answered") return MoveState::Answered;
    if (w == "decided") return MoveState::Decided;
    return MoveState::Sent;
}

std::string EntryStem(const std::string& messageId) {
    std::string name;
    for (char c : messageId)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')
            name += c;
        else if (c == '@')
            name += '_';
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    return name.substr(0, 180);
}

// One line per value: control characters (a line end in a subject) become blanks.
std::string OneLine(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// The body may span lines: kept with its line ends escaped.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        // The backslash is doubled so that a typed backslash followed by n is not read back as a
        // line end. Control characters other than the line feed are dropped, which turns CR LF
        // into a plain line end.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            // Both characters of an escape are taken in one step; otherwise the second half of a
            // doubled backslash would start another escape. A single backslash at the very end is
            // kept as it is.
            out += s[i + 1] == 'n' ? '\n' : s[i + 1];
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Missing, unreadable and out-of-range values all give 0, as std::stoll throws for the last two.
int64_t Number(const IniFile& f, const char* name) {
    auto v = f.GetString(kSection, name);
    if (!v) return 0;
    try {
        return std::stoll(*v);
    } catch (...) {
        return 0;
    }
}

bool WriteEntry(const LedgerEntry& e) {
    // The entry is always written whole. OneLine keeps a line end in a value from starting a new
    // key, and Escape does the same for the body without losing its lines.
    std::ostringstream t;
    t << "[" << kSection << "]\n"
      << "MessageId = " << OneLine(e.messageId) << "\n"
      << "Kind = " << OneLine(e.kind) << "\n"
      << "Reference = " << e.reference << "\n"
      << "Recipient = " << OneLine(e.recipient) << "\n"
      << "From = " << OneLine(e.fromAddress) << "\n"
      << "FromName = " << OneLine(e.fromName) << "\n"
      << "Subject = " << OneLine(e.subject) << "\n"
      << "Body = " << Escape(e.body) << "\n"
      << "SentAt = " << e.sentAt << "\n"
      << "Resends = " << e.resends << "\n"
      << "State = " << StateWord(e.state) << "\n"
      << "Note = " << OneLine(e.note) << "\n";
    std::error_code ec;
    fs::create_directories(LedgerDir(), ec);
    const std::string path = LedgerDir() + EntryStem(e.messageId) + ".ini";
    if (std::string error; !SaveFileAtomically(path, AsBytes(t.str()), {}, error)) {
        LogMessage("Ledger: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::optional<LedgerEntry> ReadEntry(const fs::path& path) {
    auto bytes = ReadFileBytes(path.string(), kEntryFileMax);
    if (!bytes) return std::nullopt;
    IniFile f;
    if (!f.LoadFromText(std::string(bytes->begin(), bytes->end()))) return std::nullopt;
    LedgerEntry e;
    auto get = [&](const char* name) { return f.GetString(kSection, name).value_or(""); };
    e.messageId = get("MessageId");
    // Without its message id an entry could be neither matched to a receipt nor written back under
    // its name.
    if (e.messageId.empty()) return std::nullopt;
    e.kind = get("Kind");
    e.reference = static_cast<int32_t>(Number(f, "Reference"));
    e.recipient = get("Recipient");
    e.fromAddress = get("From");
    e.fromName = get("FromName");
    e.subject = get("Subject");
    e.body = Unescape(get("Body"));
    e.sentAt = Number(f, "SentAt");
    e.resends = static_cast<int>(Number(f, "Resends"));
    e.state = ParseState(get("State"));
    e.note = get("Note");
    return e;
}

std::vector<LedgerEntry> AllEntries() {
    std::vector<LedgerEntry> out;
    std::error_code ec;
    for (const auto& d : fs::directory_iterator(LedgerDir(), ec)) {
        // Passes over the .cvdft attachments that share the folder.
        if (d.path().extension() != ".ini") continue;
        if (auto e = ReadEntry(d.path())) out.push_back(std::move(*e));
    }
    // Directory order is unspecified, so entries are sorted oldest first, with the id giving equal
    // times a fixed order.
    std::sort(out.begin(), out.end(), [](const LedgerEntry& a, const LedgerEntry& b) {
        return a.sentAt != b.sentAt ? a.sentAt < b.sentAt : a.messageId < b.messageId;
    });
    return out;
}

std::optional<LedgerEntry> Find(const std::string& messageId) {
    // Both ids are reduced by BareMessageId, so the form in a receipt need not be the stored one
    // letter for letter.
    const std::string bare = BareMessageId(messageId);
    for (auto& e : AllEntries())
        if (BareMessageId(e.messageId) == bare) return e;
    return std::nullopt;
}

}  // namespace

const char* MoveStateText(MoveState state) {
    switch (state) {
        case MoveState::Sent:
            return "sent";
        case MoveState::Received:
            return "received by the scheduler";
        case MoveState::Answered:
            return "answered";
        case MoveState::Decided:
            return "decided";
    }
    return "sent";
}

int64_t WallClockNow() {
    return platform::Installed() ? static_cast<int64_t>(platform::Get().WallClock())
                                 : static_cast<int64_t>(std::time(nullptr));
}

std::string LedgerDir() {
    return UserDir() + "mail/ledger/";
}

std::string NewMoveMessageId(const std::string& fromAddress, int64_t now) {
    std::random_device rd;
    // Two 32-bit numbers of 8 hex digits each, plus the closing zero, make 17.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", rd(), rd());
    std::string domain;
    size_t at = fromAddress.rfind('@');
    for (char c :
         at == std::string::npos ? std::string("tiltmatch.invalid") : fromAddress.substr(at + 1))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') domain += c;
    if (domain.empty()) domain = "tiltmatch.invalid";
    return "<move." + std::to_string(now) + "." + hex + "@" + domain + ">";
}

bool RecordSentMove(const OutgoingMail& mail, int64_t now) {
    // A receipt is matched by the message id and a resend needs the attachment, so a mail lacking
    // either is not recorded.
    if (mail.tag.messageId.empty() || !mail.hasAttachment) return false;
    std::lock_guard<std::mutex> lock(LedgerMutex());
    LedgerEntry e;
    e.messageId = mail.tag.messageId;
    e.kind = mail.tag.kind;
    e.reference = mail.tag.gameReference;
    e.recipient = mail.recipient;
    e.subject = mail.subject;
    e.body = mail.body;
    e.fromAddress = mail.tag.fromAddress;
    e.fromName = mail.tag.fromName;
    e.sentAt = now;
    std::error_code ec;
    fs::create_directories(LedgerDir(), ec);
    // The attachment goes first: AllEntries finds moves by their .ini, so a failure here leaves no
    // entry without its file.
    const std::string file = LedgerDir() + EntryStem(e.messageId) + ".cvdft";
    const auto& b = mail.attachment.bytes;
    if (std::string error; !SaveFileAtomically(file, b, {}, error)) {
        LogMessage("Ledger: cannot write %s\n", file.c_str());
        return false;
    }
    if (!WriteEntry(e)) return false;
    LogMessage("Ledger: %s %s sent\n", e.kind.c_str(), Printable(e.messageId).c_str());
    return true;
}

bool ApplyReceipt(const Receipt& receipt) {
    std::lock_guard<std::mutex> lock(LedgerMutex());
    std::optional<LedgerEntry> e = Find(receipt.messageId);
    if (!e) {
        LogMessage("Ledger: a receipt for a move not sent from here (%s)\n",
                   Printable(receipt.messageId).c_str());
        return false;
    }
    // Only a move still Sent is changed. A resent move may bring two receipts, and a late one must
    // not turn Decided back into Received.
    if (e->state == MoveState::Sent) {
        // A refusal is already the scheduler's answer. Either state takes the move off the
        // OverdueMoves list.
        e->state =
            receipt.outcome == ReceiptOutcome::Refused ? MoveState::Answered : MoveState::Received;
        // 0 means the receipt names no game, and the reference already stored is kept.
        if (receipt.gameReference != 0) e->reference = receipt.gameReference;
        e->note = receipt.note;
        WriteEntry(*e);
    }
    LogMessage("Ledger: %s %s (%s)\n", Printable(e->messageId).c_str(), MoveStateText(e->state),
               Printable(receipt.note).c_str());
    return true;
}

void ApplyResult(int32_t reference) {
    // Entries without a reference hold 0, so letting 0 through would mark all of them decided at
    // once.
    if (reference == 0) return;
    std::lock_guard<std::mutex> lock(LedgerMutex());
    // Several moves can carry the same reference; each one not yet decided is closed.
    for (LedgerEntry& e : AllEntries()) {
        if (e.reference != reference || e.state == MoveState::Decided) continue;
        e.state = MoveState::Decided;
        WriteEntry(e);
        LogMessage("Ledger: %s decided\n", Printable(e.messageId).c_str());
    }
}

std::vector<LedgerEntry> LedgerEntries() {
    std::lock_guard<std::mutex> lock(LedgerMutex());
    return AllEntries();
}

std::optional<LedgerEntry> FindMove(const std::string& messageId) {
    std::lock_guard<std::mutex> lock(LedgerMutex());
    return Find(messageId);
}

std::vector<LedgerEntry> OverdueMoves(int64_t now, int64_t delaySeconds) {
    std::vector<LedgerEntry> out;
    // LedgerEntries takes the lock itself, so none is held here. With a delay of 21600, a move
    // sent at 1000 is listed from 22600 on.
    for (LedgerEntry& e : LedgerEntries())
        if (e.state == MoveState::Sent && now - e.sentAt >= delaySeconds) out.push_back(e);
    return out;
}

bool ResendMove(const std::string& messageId, int64_t now) {
    // Works on a copy and sends without the lock, so other threads can use the ledger while the
    // mail goes out.
    std::optional<LedgerEntry> e = FindMove(messageId);
    if (!e) return false;
    OutgoingMail mail;
    mail.recipient = e->recipient;
    mail.subject = e->subject;
    mail.body = e->body;
    mail.hasAttachment = true;
    mail.attachment.fileName = "challenge.cvdft";
    mail.attachment.mediaType = "application/x-cvdf";
    auto move = ReadFileBytes(LedgerDir() + EntryStem(e->messageId) + ".cvdft", kMoveFileMax);
    if (move) mail.attachment.bytes = std::move(*move);
    if (!move || mail.attachment.bytes.empty()) {
        LogMessage("Ledger: the file of %s is gone; it cannot be sent again\n",
                   Printable(e->messageId).c_str());
        return false;
    }
    mail.tag.kind = e->kind;
    mail.tag.gameReference = e->reference;
    mail.tag.fromAddress = e->fromAddress;
    mail.tag.fromName = e->fromName;
    // The message id stays the same, so a receipt for either sending finds this one entry.
    mail.tag.messageId = e->messageId;
    if (Result sent = SendMail(mail); !sent.Ok()) {
        LogMessage("Ledger: resend failed: %s\n", Printable(sent.text).c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(LedgerMutex());
    // The entry is read again because a receipt may have changed it during the send; writing back
    // the older copy would undo that. The new sentAt starts the overdue delay afresh.
    if (auto now_e = Find(messageId)) {
        now_e->sentAt = now;
        now_e->resends += 1;
        WriteEntry(*now_e);
    }
    LogMessage("Ledger: %s sent again\n", Printable(e->messageId).c_str());
    return true;
}

}  // namespace cv
