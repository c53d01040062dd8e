// Received files of nothing but zeros, the cheapest attack a mail can carry (2 GB of
// zeros compress to about 2 MB): the chunk reader on its own, and the whole game started
// headless on such a file, with the game's peak resident memory. The files are sparse:
// they take no disk space, and the game refuses them by their size before reading.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "support/run_game.h"

extern char** environ;

namespace {

std::string ZerosFile(int64_t megabytes) {
    const std::string dir = cvtest::TempDir("bench_zeros_" + std::to_string(megabytes));
    const std::string path = dir + "zeros.cvdft";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(megabytes) << 20) != 0) return "";
    ::close(fd);
    return path;
}

void BM_ChunkReaderOnZeros(benchmark::State& state) {
    const std::string path = ZerosFile(state.range(0));
    for (auto _ : state) {
        cv::ChunkFile f;
        f.ReadFromFile(path);
        benchmark::DoNotOptimize(f.Count());
        if (f.Count() > cv::ChunkFile::kMaxChunks) state.SkipWithError("unbounded chunk list");
    }
}
BENCHMARK(BM_ChunkReaderOnZeros)
    ->Arg(1)
    ->Arg(60)
    ->Arg(200)
    ->Arg(2048)
    ->Unit(benchmark::kMicrosecond);

// The game run from start to its first screen and out again, the file refused on the way
// (15 MB: just under the game's bound, read whole and refused by its chunks).
void BM_GameRefusesZeros(benchmark::State& state) {
    const std::string path = ZerosFile(state.range(0));
    const std::string dir = cvtest::TempDir("bench_game_" + std::to_string(state.range(0)));
    cvtest::WriteFile(
        dir + "settings.ini",
        "[Corvane Tiltmatch!]\nInstallDir = " CV_BASE_DIR "\nUserDir = " + dir + "\n");
    cvtest::WriteFile(dir + "script.txt", "wait 1\nquit\n");
    std::vector<std::string> args = {
        CV_TILTMATCH_EXE,     "--headless", "--no-audio",       "--settings",
        dir + "settings.ini", "--script",   dir + "script.txt", path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    long peakKb = 0;
    double seconds = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the game could not be started");
            break;
        }
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        posix_spawn_file_actions_destroy(&actions);
        peakKb = std::max(peakKb, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the game failed");
    }
    if (cvtest::ReadFile(dir + "Tiltmatch.log").find("Received file refused") == std::string::npos)
        state.SkipWithError("the file was not refused");
    state.counters["peak_resident_MB"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["seconds_per_run"] =
        seconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_GameRefusesZeros)
    ->Arg(15)
    ->Arg(200)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
