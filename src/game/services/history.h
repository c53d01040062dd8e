// The match history: every received result kept as its own file in the user folder's
// history/ (named by the time it came, its game reference and the opponent), listed by a
// small index so that the list opens without reading the files.
//
// Index layout (history/index.bin), little-endian:
//   header, 12 bytes: "CVHI", u16 version (1), u16 0, u32 entry count
//   entry, 160 bytes each, in the order they were kept:
//     0 s64 received (seconds since 1970, UTC)   8 s32 game reference
//    12 u8 outcome (0 won, 1 lost, 2 drawn)     13 u8 local player (0 or 1)
//    14 u16 0                                    16 s32 the local player's points
//    20 u64 FNV-1a of the kept file             28 opponent, 64 bytes, zero-terminated
//    92 file name in history/, 64 bytes, zero-terminated                156 u32 0
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cvdf/records.h"

namespace cv {

constexpr const char* kHistoryFolder = "history";
constexpr const char* kHistoryIndexName = "index.bin";
constexpr size_t kHistoryHeaderSize = 12;
constexpr size_t kHistoryEntrySize = 160;
constexpr uint16_t kHistoryVersion = 1;
constexpr size_t kHistoryTextWidth = 64;
// Far above any player's matches; bounds what a damaged index may ask for.
constexpr uint32_t kHistoryMaxEntries = 100000;
// Far above any received file; a larger one is not kept.
constexpr size_t kHistoryMaxFileBytes = 4u << 20;

enum HistoryOutcome : uint8_t { kHistoryWon = 0, kHistoryLost = 1, kHistoryDrawn = 2 };

struct HistoryEntry {
    int64_t received = 0;
    int32_t reference = 0;
    uint8_t outcome = kHistoryDrawn;
    uint8_t local = 1;
    int32_t points = 0;
    uint64_t hash = 0;
    std::string opponent;
    std::string file;

    bool operator==(const HistoryEntry&) const = default;
};

struct HistoryRecord {
    int won = 0, lost = 0, drawn = 0;
};

std::vector<uint8_t> EncodeHistoryIndex(std::span<const HistoryEntry> entries);
// False with the reason for an index that is not exactly as written.
bool DecodeHistoryIndex(std::span<const uint8_t> bytes, std::vector<HistoryEntry>& out,
                        std::string& why);

// What a kept (or received) result file says, read from its bytes.
struct ResultFile {
    int32_t reference = 0;
    std::string players[2];
    ResultRecord result;
};
std::optional<ResultFile> ReadResultFile(std::span<const uint8_t> bytes, std::string& why);

uint64_t HistoryHash(std::span<const uint8_t> bytes);
// A name that is safe as a file name's part: letters, digits, '.', '@', '_' and '-', at
// most 24 characters.
std::string HistoryNamePart(std::string_view text);
// "YYYYMMDD-HHMMSS-REF-OPPONENT" (without the .cvdft).
std::string HistoryFileStem(int64_t received, int32_t reference, std::string_view opponent);
// "2026-06-01 12:00" in UTC.
std::string HistoryDateText(int64_t received);

// Which player of a file is the local one: 0 or 1.
using LocalPlayerOf = int (*)(const std::string& player0, const std::string& player1);

class MatchHistory {
public:
    // folder: the history folder (with or without a trailing '/').
    explicit MatchHistory(std::string folder);

    // Reads the index. A missing index with kept files beside it, or a damaged one, is
    // made again from the kept files; notice then tells the player what happened (empty
    // when all was well).
    void Load(LocalPlayerOf localOf, std::string& notice);

    // Keeps a received result file: the file first, then the index. A file already kept
    // (same reference, same bytes) is not kept twice. False with the reason.
    bool Keep(std::span<const uint8_t> file, int local, int64_t received, std::string& error);
    // Removes a match: its file, then its index entry.
    bool Remove(size_t index, std::string& error);

    // In the order kept (oldest first).
    const std::vector<HistoryEntry>& Entries() const { return entries_; }
    // Indexes into Entries(), newest first; only those against `opponent` when not empty
    // (compared without regard to case).
    std::vector<size_t> NewestFirst(std::string_view opponent = {}) const;
    // Every opponent once, in the order first met newest first.
    std::vector<std::string> Opponents() const;
    HistoryRecord RecordAgainst(std::string_view opponent) const;

    std::string PathOf(const HistoryEntry& e) const { return folder_ + e.file; }
    std::string IndexPath() const { return folder_ + kHistoryIndexName; }

private:
    bool SaveIndex(const std::vector<HistoryEntry>& entries, std::string& error);
    size_t Rebuild(LocalPlayerOf localOf, size_t& unreadable);

    std::string folder_;
    std::vector<HistoryEntry> entries_;
};

// The entry a result file makes, seen by player `local`.
HistoryEntry DescribeResult(const ResultFile& file, int local, int64_t received);

}  // namespace cv
