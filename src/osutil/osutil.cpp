#include "osutil/osutil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "cvutil/cvu_text.h"

extern char** environ;

namespace cv::os {
namespace {

// A program we start begins with no signal blocked, whatever this process blocks while
// it waits for them (a poller that stops on SIGTERM); otherwise it could not be ended.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* Get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

}  // namespace

std::string ExecutableDir() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string path(buf);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string InstalledDataDir() {
#ifdef CV_DATA_FROM_BIN
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::weakly_canonical(ExecutableDir() + CV_DATA_FROM_BIN, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) {
        std::string s = dir.string();
        return s.back() == '/' ? s : s + "/";
    }
#endif
    return {};
}

std::string GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

int RunProgram(const std::vector<std::string>& argv, const std::string* stdinData,
               std::string* stdoutData) {
    if (argv.empty()) return -1;
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    if (stdinData && ::pipe2(inPipe, O_CLOEXEC) != 0) return -1;
    if (stdoutData && ::pipe2(outPipe, O_CLOEXEC) != 0) {
        if (inPipe[0] >= 0) {
            ::close(inPipe[0]);
            ::close(inPipe[1]);
        }
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinData) posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    if (stdoutData) posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const SpawnAttributes attributes;
    int rc = posix_spawnp(&pid, args[0], &actions, attributes.Get(), args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinData) ::close(inPipe[0]);
    if (stdoutData) ::close(outPipe[1]);
    if (rc != 0) {
        if (stdinData) ::close(inPipe[1]);
        if (stdoutData) ::close(outPipe[0]);
        return -1;
    }
    if (stdinData) {
        // A reader that stops early must not kill us with SIGPIPE.
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &old);
        size_t done = 0;
        while (done < stdinData->size()) {
            ssize_t w = ::write(inPipe[1], stdinData->data() + done, stdinData->size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::close(inPipe[1]);
        sigaction(SIGPIPE, &old, nullptr);
    }
    if (stdoutData) {
        char buf[4096];
        for (;;) {
            ssize_t r = ::read(outPipe[0], buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            stdoutData->append(buf, static_cast<size_t>(r));
        }
        ::close(outPipe[0]);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

namespace {

using Clock = std::chrono::steady_clock;

// What stops a bounded run early, checked between short waits.
RunEnd StopReason(Clock::time_point deadline, const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return RunEnd::Cancelled;
    if (Clock::now() >= deadline) return RunEnd::TimedOut;
    return RunEnd::Exited;  // nothing stops it
}

int WaitStep(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 50));
}

// Ends a child that is still running: a polite request, then no choice.
void EndChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 20; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::poll(nullptr, 0, 50);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

RunOutcome RunProgramWithin(const std::vector<std::string>& argv, const std::string& stdinData,
                            int timeoutMs, const std::atomic<bool>* cancel) {
    RunOutcome out;
    if (argv.empty()) return out;
    int in[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const SpawnAttributes attributes;
    int rc = posix_spawnp(&pid, args[0], &actions, attributes.Get(), args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return out;
    }
    // The reading end stays open here too: what the program leaves unread when it ends
    // is still in the pipe and is counted, however small the input. So the program never
    // sees a closed pipe before its end of input, and a full pipe is watched for its end.
    const int unread = in[0];
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    RunEnd stop = RunEnd::Exited;
    bool ended = false;
    int status = 0;
    size_t done = 0;
    while (done < stdinData.size()) {
        stop = StopReason(deadline, cancel);
        if (stop != RunEnd::Exited) break;
        pollfd p{in[1], POLLOUT, 0};
        if (::poll(&p, 1, WaitStep(deadline)) <= 0) {
            // Nobody empties a full pipe once the program has ended.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            continue;
        }
        ssize_t w = ::write(in[1], stdinData.data() + done, stdinData.size() - done);
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    ::close(in[1]);

    auto finish = [&](RunEnd end) {
        int left = 0;
        if (::ioctl(unread, FIONREAD, &left) != 0 || left < 0) left = 0;
        out.inputTaken = done - std::min(done, static_cast<size_t>(left));
        ::close(unread);
        out.end = end;
        return out;
    };
    for (;;) {
        if (ended) {
            out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return finish(WIFEXITED(status) ? RunEnd::Exited : RunEnd::Signalled);
        }
        if (stop == RunEnd::Exited) stop = StopReason(deadline, cancel);
        if (stop != RunEnd::Exited) {
            EndChild(pid);
            return finish(stop);
        }
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            continue;
        }
        if (r < 0 && errno != EINTR) return finish(RunEnd::NotStarted);
        ::poll(nullptr, 0, WaitStep(deadline));
    }
}

bool ProgramOnPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    std::string path = GetEnv("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate =
            (end == start ? std::string(".") : path.substr(start, end - start)) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool IsOpenableTarget(std::string_view target) {
    if (target.empty() || target[0] == '-') return false;
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7F) return false;
    size_t colon = target.find(':');
    size_t slash = target.find('/');
    bool hasScheme =
        colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash);
    if (!hasScheme) return true;  // a plain file path
    return StartsWithIgnoreCase(target, "http:") || StartsWithIgnoreCase(target, "https:");
}

bool IsWebAddress(std::string_view address) {
    size_t prefix = StartsWithIgnoreCase(address, "https://")  ? 8
                    : StartsWithIgnoreCase(address, "http://") ? 7
                                                               : 0;
    if (prefix == 0 || address.size() <= prefix) return false;
    for (unsigned char c : address)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool LaunchDesktopOpener(const std::string& target) {
    if (!IsOpenableTarget(target)) return false;
    return RunProgram({"xdg-open", target}) == 0;
}

int OpenDocument(const std::string& path, const DesktopOpener& opener) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !opener) return 1;
    return opener(path) ? 0 : 1;
}

int OpenWebPage(const std::string& address, const DesktopOpener& opener) {
    if (!IsWebAddress(address) || !opener) return 1;
    return opener(address) ? 0 : 1;
}

}  // namespace cv::os
