/*
 * Keeps received match results as separate files in one folder, with a binary index that mirrors
 * the in-memory entry list. Load fills the list from the index, or rebuilds it from the files when
 * the index is missing or damaged; Keep and Remove then change both. They work on a copy of the
 * list, save that, and adopt it only once the save succeeded, so memory does not run ahead of the
 * disk. The files are the real store: the time is read from the name and the rest from the
 * content, which is what makes a rebuild possible. Load should come first, since Keep saves the
 * list it has in memory over the index.
 */
#include "game/services/history.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "cvdf/chunkfile.h"
#include "cvdf/message.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "game/match/decision.h"
#include "game/services/incoming.h"

namespace cv {
namespace {

constexpr char kMagic[4] = {'C', 'V', 'H', 'I'};
constexpr const char* kKeptExtension = ".cvdft";
// Keeps whole names under the 64-byte field. The longest stem with a four-digit year is 16 (stamp
// and dash) + 11 (reference) + 1 + 24 = 52; "-99" and ".cvdft" bring it to 61. Raising this by
// more than 2 would make names that IsKeptFileName rejects.
constexpr size_t kNamePartMax = 24;

// Entry field offsets.
constexpr size_t kReceived = 0, kReference = 8, kOutcome = 12, kLocal = 13, kPoints = 16,
                 kHash = 20, kOpponent = 28, kFile = 92;

// Low half first, so the value is little-endian as a whole, provided PutU32 is; GetU64 must keep
// the same order.
void PutU64(std::span<uint8_t> b, size_t at, uint64_t v) {
    PutU32(b, at, static_cast<uint32_t>(v));
    PutU32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t GetU64(std::span<const uint8_t> b, size_t at) {
    return GetU32(b, at) | (static_cast<uint64_t>(GetU32(b, at + 4)) << 32);
}

// A kept file's name as the index may name it: a plain name in the folder, never a path.
bool IsKeptFileName(std::string_view name) {
    // The name must have something before the extension and leave room for the closing zero in its
    // field, so 63 characters is the longest allowed.
    if (name.size() <= std::strlen(kKeptExtension) || name.size() >= kHistoryTextWidth)
        return false;
    // With a leading dot refused here and separators refused by the character test below, the name
    // cannot lead out of the folder when PathOf joins the two.
    if (!name.ends_with(kKeptExtension) || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '@' || c == '_' ||
               c == '-';
    });
}

// "YYYYMMDD-HHMMSS" at the front of a kept file's name, as UTC seconds.
std::optional<int64_t> TimeFromName(std::string_view name) {
    // Only the first 15 characters are read: "20260601-120000-7-ann.cvdft" gives 1 June 2026,
    // 12:00:00. All six numbers must be found, or the name counts as having no time.
    std::tm t{};
    if (name.size() < 15 ||
        std::sscanf(std::string(name.substr(0, 15)).c_str(), "%4d%2d%2d-%2d%2d%2d", &t.tm_year,
                    &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC, matching gmtime_r in HistoryFileStem, so a name gives back
    // the second it was made from in any time zone.
    return static_cast<int64_t>(timegm(&t));
}

// Leaves bytes untouched on failure. The regular-file test passes over a folder that happens to
// carry the extension.
bool ReadKept(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    auto read = ReadFileBytes(path, kHistoryMaxFileBytes);
    if (read) bytes = std::move(*read);
    return read.has_value();
}

}  // namespace

std::vector<uint8_t> EncodeHistoryIndex(std::span<const HistoryEntry> entries) {
    // The buffer starts as zeros, so the reserved fields, which nothing below writes, come out as
    // 0.
    std::vector<uint8_t> out(kHistoryHeaderSize + entries.size() * kHistoryEntrySize, 0);
    std::span<uint8_t> b(out);
    std::memcpy(out.data(), kMagic, 4);
    PutU16(b, 4, kHistoryVersion);
    PutU32(b, 8, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const HistoryEntry& e = entries[i];
        std::span<uint8_t> r =
            b.subspan(kHistoryHeaderSize + i * kHistoryEntrySize, kHistoryEntrySize);
        PutU64(r, kReceived, static_cast<uint64_t>(e.received));
        PutS32(r, kReference, e.reference);
        PutU8(r, kOutcome, e.outcome);
        PutU8(r, kLocal, e.local);
        PutS32(r, kPoints, e.points);
        PutU64(r, kHash, e.hash);
        PutText(r, kOpponent, kHistoryTextWidth, e.opponent);
        PutText(r, kFile, kHistoryTextWidth, e.file);
    }
    return out;
}

// Checks the size of the whole before reading any entry, then each entry as it comes. On failure
// out is empty, never half filled, so Load can hand in its own list directly.
bool DecodeHistoryIndex(std::span<const uint8_t> b, std::vector<HistoryEntry>& out,
                        std::string& why) {
    out.clear();
    if (b.size() < kHistoryHeaderSize || std::memcmp(b.data(), kMagic, 4) != 0) {
        why = "it is not a history index";
        return false;
    }
    if (GetU16(b, 4) != kHistoryVersion) {
        why = "it is of version " + std::to_string(GetU16(b, 4));
        return false;
    }
    const uint32_t count = GetU32(b, 8);
    // Bounding the count first keeps the reserve below modest whatever the header claims: at most
    // 100,000 entries.
    if (count > kHistoryMaxEntries) {
        why = "it claims " + std::to_string(count) + " matches";
        return false;
    }
    // The length must match exactly, with neither a cut tail nor extra bytes: 2 entries need 12 +
    // 2 * 160 = 332.
    if (b.size() != kHistoryHeaderSize + size_t{count} * kHistoryEntrySize) {
        why = "it is " + std::to_string(b.size()) + " bytes long for " + std::to_string(count) +
              " matches";
        return false;
    }
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::span<const uint8_t> r =
            b.subspan(kHistoryHeaderSize + size_t{i} * kHistoryEntrySize, kHistoryEntrySize);
        HistoryEntry e;
        e.received = static_cast<int64_t>(GetU64(r, kReceived));
        e.reference = GetS32(r, kReference);
        e.outcome = GetU8(r, kOutcome);
        e.local = GetU8(r, kLocal);
        e.points = GetS32(r, kPoints);
        e.hash = GetU64(r, kHash);
        e.opponent = GetText(r, kOpponent, kHistoryTextWidth);
        e.file = GetText(r, kFile, kHistoryTextWidth);
        // Both texts must end inside their fields, as written.
        const bool terminated =
            e.opponent.size() < kHistoryTextWidth && e.file.size() < kHistoryTextWidth;
        // The ranges matter later: the name is joined to the folder for opening and for deleting.
        // The entry number in the reason counts from 1.
        if (!terminated || e.outcome > kHistoryDrawn || e.local > 1 || !IsKeptFileName(e.file)) {
            why = "entry " + std::to_string(i + 1) + " is damaged";
            out.clear();
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}

// Both a valid info chunk and a result are required, so a well-formed challenge or chat file is
// turned away with a reason.
std::optional<ResultFile> ReadResultFile(std::span<const uint8_t> bytes, std::string& why) {
    const ParsedMessage msg = ParseMessage(bytes);
    if (msg.InfoStatus != InfoState::Ok) {
        why = "it has no valid FILEINFO chunk";
        return std::nullopt;
    }
    if (!msg.Result) {
        why = "it holds no match result";
        return std::nullopt;
    }
    ResultFile out;
    out.result = *msg.Result;
    out.reference = msg.Parts.Info.GameReference;
    out.players[0] = msg.Parts.Info.Players[0].Str();
    out.players[1] = msg.Parts.Info.Players[1].Str();
    return out;
}

// 64-bit FNV-1a: xor the byte in, then multiply, wrapping at 64 bits. The values are stored in the
// index, so a change here would stop Keep from recognising files kept earlier.
uint64_t HistoryHash(std::span<const uint8_t> bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// Other characters become '_', so "Ann Lee" gives "Ann_Lee". Different opponents can end up with
// the same part; Keep settles such clashes with a number. A leading dot may remain, as the stem
// puts the time stamp in front.
std::string HistoryNamePart(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (out.size() == kNamePartMax) break;
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '@' ||
                           c == '_' || c == '-';
        out += plain ? c : '_';
    }
    return out.empty() ? "unknown" : out;
}

// The stamp must stay first, zero-padded and in UTC: TimeFromName reads it back from there, and a
// rebuild has no other source for the time.
std::string HistoryFileStem(int64_t received, int32_t reference, std::string_view opponent) {
    const std::time_t t = static_cast<std::time_t>(received);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return stamp + std::to_string(reference) + "-" + HistoryNamePart(opponent);
}

// Shown in UTC like the file names, so the list and the folder agree; seconds are dropped.
std::string HistoryDateText(int64_t received) {
    const std::time_t t = static_cast<std::time_t>(received);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
    return text;
}

// Shared by Keep and Rebuild, so a rebuilt entry is derived the same way as the first time. The
// hash and file name are left for the caller to fill.
HistoryEntry DescribeResult(const ResultFile& file, int local, int64_t received) {
    HistoryEntry e;
    // Anything but 0 becomes 1, which keeps the player and points lookups below in range.
    e.local = local == 0 ? 0 : 1;
    e.received = received;
    e.reference = file.reference;
    // The opponent is the other slot: local 0 takes players[1]. Cutting to 63 characters leaves
    // room for the closing zero that decoding insists on.
    e.opponent = file.players[1 - e.local].substr(0, kHistoryTextWidth - 1);
    const int winner = DecideMatch(file.result).WinnerIndex();
    // A negative winner index means nobody won. Otherwise, with local 1, winner 1 is a win and
    // winner 0 a loss.
    e.outcome = winner < 0 ? kHistoryDrawn : winner == e.local ? kHistoryWon : kHistoryLost;
    e.points = file.result.Points[e.local];
    return e;
}

MatchHistory::MatchHistory(std::string folder) : folder_(WithSeparator(std::move(folder))) {}

// Writes the list it is given, not entries_, so callers can try a new list on disk before adopting
// it.
bool MatchHistory::SaveIndex(const std::vector<HistoryEntry>& entries, std::string& error) {
    const std::vector<uint8_t> image = EncodeHistoryIndex(entries);
    return SaveFileAtomically(IndexPath(), image, nullptr, error);
}

// Three ways through: a good index is taken as it is, no index and no kept files means an empty
// history without a notice, and everything else leads to a rebuild.
void MatchHistory::Load(LocalPlayerOf localOf, std::string& notice) {
    notice.clear();
    entries_.clear();
    std::error_code ec;
    const std::string index = IndexPath();
    const bool present = std::filesystem::exists(index, ec);
    std::string why;
    if (present) {
        // The largest index that could be valid, 12 + 100,000 * 160 = 16,000,012 bytes; a bigger
        // file is not decoded at all.
        const size_t most = kHistoryHeaderSize + size_t{kHistoryMaxEntries} * kHistoryEntrySize;
        std::optional<std::vector<uint8_t>> bytes;
        if (!std::filesystem::is_regular_file(index, ec))
            why = "it is not a file";
        else if (!(bytes = ReadFileBytes(index, most)))
            why = "it cannot be read or is too large";
        else if (DecodeHistoryIndex(*bytes, entries_, why))
            return;
    } else if (ListMatchingFiles(folder_, "*.cvdft").empty()) {
        return;  // no history yet
    }
    size_t unreadable = 0;
    const size_t found = Rebuild(localOf, unreadable);
    char text[512];
    if (present)
        std::snprintf(text, sizeof text, "The history index %s was damaged (%s). ", index.c_str(),
                      Printable(why).c_str());
    else
        std::snprintf(text, sizeof text, "The history index %s was missing. ", index.c_str());
    notice = text;
    notice += "It was made again from the " + std::to_string(found) + " kept matches";
    if (unreadable > 0)
        notice += "; " + std::to_string(unreadable) + " damaged files were left out";
    notice += ".";
    LogMessage("History: %s\n", notice.c_str());
}

// Returns how many matches were recovered and counts the files passed over in unreadable. It
// replaces the list in memory and then tries to write the index.
size_t MatchHistory::Rebuild(LocalPlayerOf localOf, size_t& unreadable) {
    entries_.clear();
    unreadable = 0;
    for (const std::string& name : ListMatchingFiles(folder_, "*.cvdft")) {
        // Files beyond the limit are neither listed nor counted as unreadable; without the stop,
        // the saved index would be refused by the next decode.
        if (entries_.size() >= kHistoryMaxEntries) break;
        std::vector<uint8_t> bytes;
        std::string why;
        std::optional<ResultFile> file;
        if (IsKeptFileName(name) && ReadKept(folder_ + name, bytes))
            file = ReadResultFile(bytes, why);
        // A sound result whose name carries no time is left out too, since there would be no place
        // for it in the order.
        const std::optional<int64_t> when = TimeFromName(name);
        if (!file || !when) {
            LogMessage("History: %s%s is not a kept match (%s); left out\n", folder_.c_str(),
                       Printable(name).c_str(), why.empty() ? "unreadable" : why.c_str());
            ++unreadable;
            continue;
        }
        // The file does not say which player was the local one, so localOf decides again from the
        // two names.
        HistoryEntry e = DescribeResult(*file, localOf(file->players[0], file->players[1]), *when);
        e.file = name;
        e.hash = HistoryHash(bytes);
        entries_.push_back(std::move(e));
    }
    // Names begin with the time: their order is the order kept, but for names of the same
    // second, whose order the listing keeps.
    std::stable_sort(
        entries_.begin(), entries_.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.received < b.received; });
    // A failed write is only logged: the rebuilt list still serves this session, and the next Load
    // finds the index as bad or absent as before.
    std::string error;
    if (!SaveIndex(entries_, error))
        LogMessage("History: cannot write %s (%s)\n", IndexPath().c_str(), error.c_str());
    return entries_.size();
}

// Every check comes before the first write, so a refused file leaves nothing in the folder. On
// failure the list in memory is unchanged.
bool MatchHistory::Keep(std::span<const uint8_t> bytes, int local, int64_t received,
                        std::string& error) {
    std::string why;
    std::optional<ResultFile> file = ReadResultFile(bytes, why);
    if (!file) {
        error = "the file is no match result: " + why;
        return false;
    }
    if (bytes.size() > kHistoryMaxFileBytes) {
        error = "the file is too large to keep";
        return false;
    }
    // Reference and hash together mark a duplicate. It counts as success, so the same result
    // arriving twice is harmless to the caller; other bytes under the same reference are kept as a
    // further match.
    const uint64_t hash = HistoryHash(bytes);
    for (const HistoryEntry& e : entries_)
        if (e.reference == file->reference && e.hash == hash) return true;  // kept already
    if (entries_.size() >= kHistoryMaxEntries) {
        error = "the history is full";
        return false;
    }
    HistoryEntry e = DescribeResult(*file, local, received);
    e.hash = hash;
    const std::string stem = HistoryFileStem(received, file->reference, e.opponent);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Tries the plain stem, then "-2" up to "-99", and stops at the first name not taken. Without
    // this, a second match with the same second, reference and opponent part would overwrite the
    // first.
    for (int n = 1; n < 100 && e.file.empty(); ++n) {
        std::string name = stem + (n > 1 ? "-" + std::to_string(n) : "") + kKeptExtension;
        if (!std::filesystem::exists(folder_ + name, ec)) e.file = std::move(name);
    }
    if (e.file.empty()) {
        error = "no free name for " + stem;
        return false;
    }
    if (!SaveFileAtomically(folder_ + e.file, bytes, nullptr, error)) return false;
    // If the index cannot be saved, the new file is taken away again. Left behind, it would be
    // unlisted now yet turn up at the next rebuild, although the caller was told it was not kept.
    std::vector<HistoryEntry> next = entries_;
    next.push_back(e);
    if (!SaveIndex(next, error)) {
        std::filesystem::remove(folder_ + e.file, ec);
        return false;
    }
    entries_ = std::move(next);
    return true;
}

bool MatchHistory::Remove(size_t index, std::string& error) {
    if (index >= entries_.size()) {
        error = "no such match";
        return false;
    }
    std::vector<HistoryEntry> next = entries_;
    // A copy, because the entry is erased from next and entries_ is replaced before the path is
    // needed.
    const HistoryEntry gone = next[index];
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(index));
    // The index first: a file without an entry is found again when the index is made
    // again; an entry without its file would be a match that cannot be watched.
    if (!SaveIndex(next, error)) return false;
    entries_ = std::move(next);
    std::error_code ec;
    std::filesystem::remove(PathOf(gone), ec);
    // A file that cannot be deleted is logged, but the call still succeeds, since the match is
    // already off the list. Such a file would come back if the index were rebuilt.
    if (ec)
        LogMessage("History: cannot remove %s (%s)\n", PathOf(gone).c_str(), ec.message().c_str());
    return true;
}

// Returns positions, not entries, so the result is out of date once Keep, Remove or Load changes
// the list: removing entry 2 moves entry 3 to 2.
std::vector<size_t> MatchHistory::NewestFirst(std::string_view opponent) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (opponent.empty() || EqualsIgnoreCase(entries_[i].opponent, opponent)) out.push_back(i);
    // Newer first; of two kept in the same second, the one kept later.
    std::stable_sort(out.begin(), out.end(), [this](size_t a, size_t b) {
        if (entries_[a].received != entries_[b].received)
            return entries_[a].received > entries_[b].received;
        // The list is in the order kept, so the higher position is the later one: positions 4 and
        // 5 with equal times come out as 5, 4.
        return a > b;
    });
    return out;
}

std::vector<std::string> MatchHistory::Opponents() const {
    std::vector<std::string> out;
    // Walking from the newest match means that names differing only in case appear once, in their
    // latest spelling.
    for (size_t i : NewestFirst()) {
        const std::string& o = entries_[i].opponent;
        if (std::none_of(out.begin(), out.end(),
                         [&](const std::string& s) { return EqualsIgnoreCase(s, o); }))
            out.push_back(o);
    }
    return out;
}

// Counts afresh on each call, so there are no totals to keep in step. Unlike in NewestFirst, an
// empty name does not stand for everyone.
HistoryRecord MatchHistory::RecordAgainst(std::string_view opponent) const {
    HistoryRecord r;
    for (const HistoryEntry& e : entries_) {
        if (!EqualsIgnoreCase(e.opponent, opponent)) continue;
        if (e.outcome == kHistoryWon)
            ++r.won;
        else if (e.outcome == kHistoryLost)
            ++r.lost;
        else
            ++r.drawn;
    }
    return r;
}

}  // namespace cv
