// The match history's list as the history screen opens it: the index of 5,000 matches
// read and checked, every opponent found, and the list ordered newest first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/services/history.h"
#include "support/run_game.h"

namespace {

int LocalIsZero(const std::string&, const std::string&) {
    return 0;
}

std::string HistoryOf(int matches) {
    std::vector<cv::HistoryEntry> entries;
    for (int i = 0; i < matches; ++i) {
        cv::HistoryEntry e;
        e.received = 1700000000 + i;
        e.reference = 1000 + i;
        e.outcome = static_cast<uint8_t>(i % 3);
        e.local = 0;
        e.points = i;
        e.hash = 77u + static_cast<uint64_t>(i);
        e.opponent = "rival" + std::to_string(i % 40) + "@there.example";
        e.file = "20260601-120000-" + std::to_string(1000 + i) + "-rival.cvdft";
        entries.push_back(e);
    }
    const std::vector<uint8_t> image = cv::EncodeHistoryIndex(entries);
    const std::string dir = cvtest::TempDir("bench_history_" + std::to_string(matches));
    cvtest::WriteFile(dir + cv::kHistoryIndexName, std::string(image.begin(), image.end()));
    return dir;
}

void BM_OpenHistoryList(benchmark::State& state) {
    const std::string dir = HistoryOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::MatchHistory history(dir);
        std::string notice;
        history.Load(LocalIsZero, notice);
        std::vector<std::string> opponents = history.Opponents();
        std::vector<size_t> shown = history.NewestFirst();
        benchmark::DoNotOptimize(opponents);
        benchmark::DoNotOptimize(shown);
        if (!notice.empty() || shown.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError(("the index did not open whole: " + notice).c_str());
    }
}
BENCHMARK(BM_OpenHistoryList)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
