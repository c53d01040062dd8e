/*
 * Runs the herald program as a child process for local play and exchanges mail with it through
 * folders in the user directory. Mail from the game lands in the herald's Maildir, WakeLocalHerald
 * starts a pass over it, and the answers arrive in the inbox, from which OpenNextInboxFile saves
 * the game file and gives it to ReadIncomingFile. One pass runs at a time: a wake during a pass
 * only sets a flag, and the next pass starts once PollLocalHerald or WaitForLocalHerald has reaped
 * the first. One of these two must therefore be called after a wake.
 */
#include "game/shell/local_herald.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/match/profiles.h"
#include "game/shell/incoming.h"
#include "game/shell/script.h"
#include "game/shell/settings.h"
#include "mail/mail_intake.h"
#include "osutil/osutil.h"

// Handed to posix_spawn, so the herald inherits the game's environment.
extern char** environ;

namespace cv {
namespace {

constexpr const char* kHeraldProgram = "tiltmatch-herald";
constexpr size_t kInboxMailMax = kMessageMax;
// How long StopLocalHerald waits for a running pass before it kills it.
constexpr auto kStopGrace = std::chrono::seconds(10);

// The pid is above 0 from the start of a pass until it is reaped; starting, polling and waiting
// all go by it.
struct Child {
    pid_t pid = -1;
    bool again = false;  // a mail came while the pass ran
    int passesEnded = 0;
};

Child& TheChild() {
    static Child c;
    return c;
}

std::string HeraldSettingsPath() {
    return LocalHeraldDir() + "herald.ini";
}

bool WriteHeraldSettings() {
    std::error_code ec;
    // new, cur and tmp together make up a Maildir. Creating them also creates the herald's own
    // folder above them, into which the settings file is written next.
    std::filesystem::create_directories(LocalHeraldMaildir() + "new", ec);
    std::filesystem::create_directories(LocalHeraldMaildir() + "cur", ec);
    std::filesystem::create_directories(LocalHeraldMaildir() + "tmp", ec);
    std::filesystem::create_directories(LocalInboxDir(), ec);
    // The herald's outbox is the game's inbox, and UseLocalMailFolders points the game's outbox at
    // the herald's Maildir. The two settings must be changed together, or mail goes where nobody
    // reads it.
    std::string text =
        std::string("; Written by the game for local play; rewritten at each start.\n") +
        "[herald]\nAddress = " + kLocalHeraldAddress + "\nStateDir = " + LocalHeraldDir() +
        "\nHouseKnights = 1\nHouseKnightDelay = 0\nGameID = " +
        std::to_string(Settings().normalGameId) +
        "\n[mail]\nTransport = outbox\nOutbox = " + LocalInboxDir() +
        "\nSent = " + LocalHeraldDir() + "sent\n";
    std::string path = HeraldSettingsPath();
    // Written under another name and then renamed, so the herald does not find a half-written
    // settings file under the real one.
    std::string part = path + ".part";
    {
        // The inner block closes the stream before the file is renamed.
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
    // The pointers lead into the strings of args, which must stay unchanged until posix_spawn has
    // returned. The list has to end with a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added, so standard error joins the output file only
    // after that has been opened as standard output.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        LogMessage("Local play: cannot start %s (%s)\n", program.c_str(), std::strerror(rc));
        return false;
    }
    c.pid = pid;
    // Wakes from before this point are answered by the pass that has just started.
    c.again = false;
    LogMessage("Local play: herald pass started (pid %d)\n", static_cast<int>(pid));
    return true;
}

// After the child was reaped: another pass when one was asked for meanwhile.
void PassEnded(int status) {
    Child& c = TheChild();
    // Cleared before the SpawnPass below, which stores the pid of the next child; clearing it
    // afterwards would lose that child.
    c.pid = -1;
    ++c.passesEnded;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        LogMessage("Local play: herald pass done\n");
    else
        LogMessage("Local play: herald pass ended with status %d; see %sherald.log\n", status,
                   LocalHeraldDir().c_str());
    // Only a flag is kept, so three wakes during one pass lead to one more pass, not three.
    if (c.again) SpawnPass();
}

std::vector<std::filesystem::path> InboxMails() {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(LocalInboxDir(), ec)) {
        const std::string name = e.path().filename().string();
        // The read/ subfolder is no regular file and is not searched, so mails moved there do not
        // come up again.
        if (!e.is_regular_file(ec) || name.empty() || name[0] == '.' ||
            e.path().extension() != ".eml")
            continue;
        found.emplace_back(e.last_write_time(ec), e.path());
    }
    // Oldest first by modification time; with equal times the path decides, which keeps the order
    // fixed.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Keeps at most kInboxMailMax + 1 bytes but counts them all in total. With a limit of 100, a mail
// of 250 bytes would give 101 bytes and a total of 250, so the caller can tell that it is too
// large without holding it all in memory.
bool ReadBounded(const std::filesystem::path& path, std::vector<uint8_t>& out, size_t& total) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.clear();
    total = 0;
    char buf[65536];
    // The last, short read fails but still delivers bytes, which is why gcount is asked as well.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        size_t n = static_cast<size_t>(in.gcount());
        total += n;
        size_t room = kInboxMailMax + 1 > out.size() ? kInboxMailMax + 1 - out.size() : 0;
        out.insert(out.end(), buf, buf + std::min(room, n));
    }
    return true;
}

// A move that fails is only logged; the mail then stays in the inbox and still counts as unread.
void MarkRead(const std::filesystem::path& mail) {
    std::error_code ec;
    const std::string read = LocalInboxDir() + "read/";
    std::filesystem::create_directories(read, ec);
    std::filesystem::rename(mail, read + mail.filename().string(), ec);
    if (ec)
        LogMessage("Local play: cannot move %s into read/: %s\n", mail.c_str(),
                   ec.message().c_str());
}

}  // namespace

bool LocalPlay() {
    return Settings().localPlay;
}

// This and the other folder functions return a path with a closing slash, so that callers can
// append names directly.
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
    // A database shows that the herald has worked here before, and a pass at start-up then deals
    // with what was left over. Otherwise the first pass waits for the first wake.
    const bool earlier = std::filesystem::exists(LocalHeraldDir() + "herald.sqlite", ec);
    if (!WriteHeraldSettings()) return;
    if (earlier) WakeLocalHerald();
}

void WakeLocalHerald() {
    if (!LocalPlay()) return;
    Child& c = TheChild();
    if (c.pid > 0) {
        c.again = true;
        return;
    }
    SpawnPass();
}

void PollLocalHerald() {
    Child& c = TheChild();
    if (c.pid <= 0) return;
    int status = 0;
    // WNOHANG makes the call return 0 at once while the pass still runs, so polling does not hold
    // up the game.
    pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) PassEnded(status);
}

void WaitForLocalHerald() {
    Child& c = TheChild();
    // PassEnded may start another pass, so the loop goes on until no child is left.
    while (c.pid > 0) {
        int status = 0;
        pid_t r = ::waitpid(c.pid, &status, 0);
        // A wait interrupted by a signal is repeated. Any other error counts as the end of the
        // pass, since the loop would otherwise never finish.
        if (r == c.pid || (r < 0 && errno != EINTR)) PassEnded(status);
    }
}

void StopLocalHerald() {
    Child& c = TheChild();
    // The child is reaped here without PassEnded, so no further pass is started.
    c.again = false;
    if (c.pid <= 0) return;
    // A pass takes a moment; one that hangs is stopped. Its database transaction rolls
    // back and the mail it had not taken stays in the Maildir for the next run.
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    int status = 0;
    // Zero means that the pass is still running; an ended child and an error both leave the loop.
    while (::waitpid(c.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait after it comes to an end
            // and leaves no zombie.
            LogMessage("Local play: the herald pass did not end; stopping it\n");
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    c.pid = -1;
}

int UnreadInboxCount() {
    return LocalPlay() ? static_cast<int>(InboxMails().size()) : 0;
}

// Takes the unread mails from the oldest on and passes over those that yield no file. Mails after
// the one opened stay unread for the next call.
bool OpenNextInboxFile() {
    if (!LocalPlay()) return false;
    for (const auto& path : InboxMails()) {
        std::vector<uint8_t> bytes;
        size_t total = 0;
        if (!ReadBounded(path, bytes, total)) continue;
        // The bytes are in memory by now. Moving the mail before it is examined keeps one without
        // a game file from coming up at each call.
        MarkRead(path);
        IncomingMail mail = ReadIncomingMail(bytes, total);
        // Points into mail, which must therefore live until the bytes have been written.
        const MailAttachment* file = nullptr;
        for (const auto& a : mail.attachments)
            if (a.IsDataFile() && !a.tooLarge && !a.bytes.empty()) file = &a;
        if (!file) {
            LogMessage("Local play: mail from the herald without a game file: \"%s\"\n",
                       Printable(mail.subject).c_str());
            continue;
        }
        std::error_code ec;
        const std::string folder = UserDir() + "received/";
        std::filesystem::create_directories(folder, ec);
        // The name comes from the mail's file and not from the attachment, so nothing written
        // inside the mail decides the path: "a1.eml" becomes "a1.cvdft" in received/.
        const std::string saved = folder + path.stem().string() + ".cvdft";
        {
            std::ofstream out(saved, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file->bytes.data()),
                      static_cast<std::streamsize>(file->bytes.size()));
            // The flush brings a full disk to light here; when the stream is closed by its
            // destructor, the error would go unseen.
            if (!out.flush()) {
                LogMessage("Local play: cannot write %s\n", saved.c_str());
                continue;
            }
        }
        LogMessage("Local play: opening %s (\"%s\")\n", saved.c_str(),
                   Printable(mail.subject).c_str());
        // What this run changed in the profiles is kept before the file's updates apply.
        if (Result kept = SaveProfiles(kProfilesFile); !kept.Ok())
            LogMessage("Local play: %s\n", Printable(kept.text).c_str());
        if (ReadIncomingFile(saved).Ok()) return true;
    }
    return false;
}

// Failed passes count too, but not one that StopLocalHerald has ended.
int HeraldPassesEnded() {
    return TheChild().passesEnded;
}

void RegisterLocalHeraldScriptCommands() {
    // Holds the script until the running pass and any that follow it have ended, so that the next
    // command can look for their answers.
    RegisterScriptCommand("herald-wait", [](const std::string&) {
        WaitForLocalHerald();
        return ScriptCommandResult();
    });
}

}  // namespace cv
