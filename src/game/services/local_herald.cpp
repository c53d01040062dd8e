#include "game/services/local_herald.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/match/profiles.h"
#include "game/services/incoming.h"
#include "game/services/script.h"
#include "game/services/settings.h"
#include "mail/mail_intake.h"
#include "osutil/osutil.h"

extern char** environ;

namespace cv {
namespace {

constexpr const char* kHeraldProgram = "tiltmatch-herald";
constexpr auto kStopGrace = std::chrono::seconds(10);

struct Child {
    pid_t pid = -1;
    bool again = false;  // a mail came while the pass ran
    int passesEnded = 0;
};

// Only the main thread touches the child; a send's worker thread asks for a pass through
// this flag, which the next frame (or a wait) acts on.
Child& TheChild() {
    static Child c;
    return c;
}

std::atomic<bool>& PassWanted() {
    static std::atomic<bool> wanted{false};
    return wanted;
}

std::string HeraldSettingsPath() {
    return LocalHeraldDir() + "herald.ini";
}

bool WriteHeraldSettings() {
    std::error_code ec;
    std::filesystem::create_directories(LocalHeraldMaildir() + "new", ec);
    std::filesystem::create_directories(LocalHeraldMaildir() + "cur", ec);
    std::filesystem::create_directories(LocalHeraldMaildir() + "tmp", ec);
    std::filesystem::create_directories(LocalInboxDir(), ec);
    std::string text =
        std::string("; Written by the game for local play; rewritten at each start.\n") +
        "[herald]\nAddress = " + kLocalHeraldAddress + "\nStateDir = " + LocalHeraldDir() +
        "\nHouseKnights = 1\nHouseKnightDelay = 0\nGameID = " +
        std::to_string(Settings().normalGameId) +
        "\n[mail]\nTransport = outbox\nOutbox = " + LocalInboxDir() +
        "\nSent = " + LocalHeraldDir() + "sent\n";
    std::string path = HeraldSettingsPath();
    std::string part = path + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) {
            LogMessage("Local play: cannot write %s\n", part.c_str());
            return false;
        }
    }
    std::filesystem::rename(part, path, ec);
    if (ec) LogMessage("Local play: cannot write %s: %s\n", path.c_str(), ec.message().c_str());
    return !ec;
}

// One pass: tiltmatch-herald --config FILE maildir DIR, its output into the herald's own
// folder (the herald logs what it did in herald.log there).
bool SpawnPass() {
    Child& c = TheChild();
    const std::string program = os::ExecutableDir() + kHeraldProgram;
    if (::access(program.c_str(), X_OK) != 0) {
        LogMessage("Local play: %s is not there; the herald cannot decide\n", program.c_str());
        return false;
    }
    const std::string config = HeraldSettingsPath();
    const std::string maildir = LocalHeraldMaildir();
    const std::string output = LocalHeraldDir() + "herald-output.txt";
    std::vector<std::string> args = {program, "--config", config, "maildir", maildir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        LogMessage("Local play: cannot start %s (%s)\n", program.c_str(), std::strerror(rc));
        return false;
    }
    c.pid = pid;
    c.again = false;
    LogMessage("Local play: herald pass started (pid %d)\n", static_cast<int>(pid));
    return true;
}

// After the child was reaped: another pass when one was asked for meanwhile.
void PassEnded(int status) {
    Child& c = TheChild();
    c.pid = -1;
    ++c.passesEnded;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        LogMessage("Local play: herald pass done\n");
    else
        LogMessage("Local play: herald pass ended with status %d; see %sherald.log\n", status,
                   LocalHeraldDir().c_str());
    if (c.again) SpawnPass();
}

}  // namespace

bool LocalPlay() {
    return Settings().localPlay;
}

std::string LocalHeraldDir() {
    return UserDir() + "herald/";
}

std::string LocalHeraldMaildir() {
    return LocalHeraldDir() + "maildir/";
}

std::string LocalInboxDir() {
    return UserDir() + "mail/inbox/";
}

std::string PlayModeText() {
    return LocalPlay() ? std::string("Local play") : "Herald: " + Settings().schedulerAddress;
}

void UseLocalMailFolders(MailConfig& config) {
    config.transport = "outbox";
    config.outboxDir = LocalHeraldMaildir() + "new/";
    config.sentDir = UserDir() + "mail/sent/";
}

void StartLocalHerald() {
    if (!LocalPlay()) return;
    std::error_code ec;
    // A match left open, or a mail the last run sent just before it ended.
    const bool earlier = std::filesystem::exists(LocalHeraldDir() + "herald.sqlite", ec) ||
                         !std::filesystem::is_empty(LocalHeraldMaildir() + "new", ec);
    if (!WriteHeraldSettings()) return;
    if (earlier) WakeLocalHerald();
}

void WakeLocalHerald() {
    if (LocalPlay()) PassWanted() = true;
}

namespace {

void StartWantedPass() {
    if (!PassWanted().exchange(false)) return;
    Child& c = TheChild();
    if (c.pid > 0)
        c.again = true;
    else
        SpawnPass();
}

}  // namespace

void PollLocalHerald() {
    Child& c = TheChild();
    if (c.pid > 0) {
        int status = 0;
        pid_t r = ::waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) PassEnded(status);
    }
    StartWantedPass();
}

void WaitForLocalHerald() {
    Child& c = TheChild();
    StartWantedPass();
    while (c.pid > 0) {
        int status = 0;
        pid_t r = ::waitpid(c.pid, &status, 0);
        if (r == c.pid || (r < 0 && errno != EINTR)) PassEnded(status);
    }
}

void StopLocalHerald() {
    Child& c = TheChild();
    c.again = false;
    // A pass asked for and not started: the mail waits in the Maildir for the next start.
    PassWanted() = false;
    if (c.pid <= 0) return;
    // A pass takes a moment; one that hangs is stopped. Its database transaction rolls
    // back and the mail it had not taken stays in the Maildir for the next run.
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    while (::waitpid(c.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            LogMessage("Local play: the herald pass did not end; stopping it\n");
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.pid = -1;
}

int HeraldPassesEnded() {
    return TheChild().passesEnded;
}

void RegisterLocalHeraldScriptCommands() {
    RegisterScriptCommand("herald-wait", [](const std::string&) {
        WaitForLocalHerald();
        return ScriptCommandResult();
    });
}

}  // namespace cv
