// The history index (history/index.bin) as the history screen opens it: decoded, and an
// index taken encodes to bytes that decode to the same entries; then loaded from the folder (a
// damaged index made again from the kept files: none here, so the list comes out empty), listed
// newest first and by opponent, and the oldest match removed and the index read again.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"
#include "game/services/history.h"

namespace cvfuzz {

int RunHistory(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::vector<cv::HistoryEntry> decoded;
    std::string why;
    const bool taken = cv::DecodeHistoryIndex(bytes, decoded, why);
    FUZZ_CHECK(taken == why.empty());
    if (taken) {
        FUZZ_CHECK(decoded.size() <= cv::kHistoryMaxEntries);
        const std::vector<uint8_t> encoded = cv::EncodeHistoryIndex(decoded);
        std::vector<cv::HistoryEntry> again;
        FUZZ_CHECK(cv::DecodeHistoryIndex(encoded, again, why));
        FUZZ_CHECK(again == decoded);
    }

    static const std::string folder = ScratchDir("history") + "history/";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    FUZZ_CHECK(WriteBytes(folder + cv::kHistoryIndexName, bytes));
    cv::MatchHistory history(folder);
    std::string notice;
    history.Load([](const std::string&, const std::string&) { return 0; }, notice);
    FUZZ_CHECK(notice.empty() == taken);
    FUZZ_CHECK(taken ? history.Entries() == decoded : history.Entries().empty());
    const auto& entries = history.Entries();
    FUZZ_CHECK(history.NewestFirst().size() == entries.size());
    for (const std::string& opponent : history.Opponents()) {
        const cv::HistoryRecord r = history.RecordAgainst(opponent);
        FUZZ_CHECK(r.won + r.lost + r.drawn >= 1);
        FUZZ_CHECK(history.NewestFirst(opponent).size() >=
                   static_cast<size_t>(r.won + r.lost + r.drawn));
        (void)cv::HistoryDateText(entries[history.NewestFirst(opponent)[0]].received);
    }
    if (entries.empty()) return 0;
    const size_t before = entries.size();
    // The kept file is not there; the entry goes all the same, or stays with a reason.
    std::string error;
    const bool removed = history.Remove(0, error);
    FUZZ_CHECK(removed || !error.empty());
    cv::MatchHistory again(folder);
    again.Load([](const std::string&, const std::string&) { return 0; }, notice);
    FUZZ_CHECK(again.Entries().size() == (removed ? before - 1 : before));
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunHistory)
