// The titles while the mailbox is slow: a private dovecot behind a proxy that holds every
// answer of the server back 1 to 2 seconds, the game run windowed (on an Xvfb display)
// fetching from it every few seconds; the game's own log says how evenly the frames came.
// Run by tests/bench/slow_mailbox.sh; not a test: it prints figures.
//
//   bench_slow_mailbox [SECONDS] [DELAY-MS-FROM] [DELAY-MS-TO]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cvdf/message.h"
#include "game/services/envelope.h"
#include "mail/mail_mime.h"
#include "support/imap_server.h"
#include "support/run_game.h"
#include "support/screen_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kScheduler = "herald@tilt.test";
constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    port = ntohs(a.sin_port);
    return fd;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A TCP proxy in front of the IMAP server: what the client says goes on at once, each
// piece the server answers is held back a random time in [from, to] milliseconds.
class SlowProxy {
public:
    SlowProxy(int upstream, int fromMs, int toMs) : upstream_(upstream), from_(fromMs), to_(toMs) {
        fd_ = Listen(port_);
        std::thread([this] { Accept(); }).detach();
    }
    int Port() const { return port_; }
    int Connections() const { return connections_; }

private:
    void Accept() {
        for (;;) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = Connect(upstream_);
            if (server < 0) {
                ::close(client);
                continue;
            }
            ++connections_;
            // Each direction closes its own writing side when its reader ends; the second
            // to finish closes both.
            auto* open = new std::atomic<int>(2);
            auto pump = [this, open, client, server](int in, int out, bool slow) {
                std::mt19937 random(static_cast<unsigned>(in * 7919 + out));
                std::uniform_int_distribution<int> delay(from_, to_);
                char buf[16384];
                for (;;) {
                    const ssize_t n = ::read(in, buf, sizeof buf);
                    if (n <= 0) break;
                    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
                    ssize_t done = 0;
                    while (done < n) {
                        const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
                        if (w <= 0) break;
                        done += w;
                    }
                    if (done < n) break;
                }
                ::shutdown(out, SHUT_WR);
                if (--*open == 0) {
                    ::close(client);
                    ::close(server);
                    delete open;
                }
            };
            std::thread(pump, client, server, false).detach();
            std::thread(pump, server, client, true).detach();
        }
    }

    int upstream_, from_, to_;
    int fd_ = -1, port_ = 0;
    std::atomic<int> connections_{0};
};

// A mail from the scheduler with a challenge file, as the herald sends it.
std::string ChallengeMail(int n) {
    const std::string dir = cvtest::TempDir("bench_slow_mailbox_file");
    cvtest::WriteReceived(dir + "c.cvdft",
                          cvtest::File(cvtest::kNormalGame, kRival, kLocal,
                                       cvtest::Vec(cvtest::Challenge("A goose").Bytes())));
    const std::string bytes = cvtest::ReadFile(dir + "c.cvdft");
    cv::MimeMessage m;
    m.fromAddress = kScheduler;
    m.fromName = "Corvane Tiltmatch Herald";
    m.to = kLocal;
    m.subject = "Corvane Tiltmatch challenge from Rival";
    m.body = "Corvane Tiltmatch\n";
    m.date = cv::FormatMailDate(2026, 6, 1, 12, 0, 0, 1, 0);
    m.messageId = "<bench" + std::to_string(n) + "@tilt.test>";
    m.hasAttachment = true;
    m.attachment = {cv::kOutgoingFileName, cv::kCvdfMediaType,
                    std::vector<uint8_t>(bytes.begin(), bytes.end())};
    return cv::BuildMimeMessage(m);
}

// An Xvfb display of its own; its number comes back on a pipe.
struct Display {
    pid_t pid = -1;
    std::string name;
    bool Start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1600x900x24",
                                         "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) return false;
        ::close(fds[1]);
        char buf[32] = {};
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], buf, sizeof buf - 1) <= 0) return false;
        ::close(fds[0]);
        name = ":" + std::string(buf).substr(0, std::string(buf).find('\n'));
        return true;
    }
    ~Display() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

constexpr int kMails = 4;

struct Figures {
    std::string frames;  // the game's "frames:" line
    int kept = 0, connections = 0;
    bool failed = false;
};

// One windowed run of `seconds` against the IMAP server on `port`.
Figures RunGame(const std::string& dir, const std::string& display, int port, int seconds) {
    fs::create_directories(dir + "user");
    cvtest::WriteFile(dir + "user/profiles.cfg", cvtest::ProfilesImage({{kLocal, "Sir Here"}}));
    cvtest::WriteFile(dir + "imap.pass", "tilt secret\n");
    fs::permissions(dir + "imap.pass", fs::perms::owner_read | fs::perms::owner_write);
    cvtest::WriteFile(
        dir + "settings.ini",
        std::string("[Corvane Tiltmatch!]\nInstallDir = ") + CV_BASE_DIR + "\nUserDir = " + dir +
            "user\nMusic = 0\nScale = 1\nSchedulerAddress = " + kScheduler +
            "\n[mail]\nTransport = outbox\nInbox = imap://127.0.0.1:" + std::to_string(port) +
            "/INBOX\nImapUser = knight\nImapPasswordFile = " + dir +
            "imap.pass\nImapRequireTls = 0\nInboxPoll = 1\n");
    const std::string settings = dir + "settings.ini";
    std::vector<std::string> args = {CV_TILTMATCH_EXE, "--settings", settings};
    std::vector<std::string> env = {
        "DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "HOME=" + dir,
        "XDG_CONFIG_HOME=" + dir + "config",
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    Figures f;
    if (posix_spawn(&pid, CV_TILTMATCH_EXE, nullptr, nullptr, argv.data(), envp.data()) != 0) {
        f.failed = true;
        return f;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    const std::string log = cvtest::ReadFile(dir + "user/Tiltmatch.log");
    std::smatch m;
    if (std::regex_search(log, m, std::regex("frames: [^\n]*"))) f.frames = m.str();
    const std::regex kept("Inbox: (\\d+) new mail");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kept); it != std::sregex_iterator();
         ++it)
        f.kept += std::atoi((*it)[1].str().c_str());
    f.failed = log.find("fetch failed") != std::string::npos;
    return f;
}

// One run against a fresh mailbox behind a proxy holding each answer [from, to] ms.
bool Run(const std::string& tag, const std::string& display, int seconds, int from, int to) {
    const std::string dir = cvtest::MemoryTempDir("bench_slow_mailbox_" + tag);
    const std::string maildir = dir + "Maildir/";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir + sub);
    for (int i = 0; i < kMails; ++i)
        cvtest::WriteFile(maildir + "new/" + std::to_string(i) + ".bench", ChallengeMail(i));
    cvtest::ImapServer imap;
    std::string why;
    if (!imap.Start(dir + "dovecot/", "maildir:" + maildir, {maildir}, {{"knight", "tilt secret"}},
                    why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    SlowProxy proxy(imap.Port(), from, to);
    Figures f = RunGame(dir + "run/", display, proxy.Port(), seconds);
    f.connections = proxy.Connections();
    std::printf("%s: every answer held back %d-%d ms\n  %s\n", tag.c_str(), from, to,
                f.frames.empty() ? "no frames line in the log" : f.frames.c_str());
    std::printf("  IMAP connections through the proxy: %d; mails fetched: %d of %d%s\n",
                f.connections, f.kept, kMails, f.failed ? "; a fetch failed" : "");
    imap.Stop();
    return !f.frames.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int from = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int to = argc > 3 ? std::atoi(argv[3]) : 2000;
    if (!cvtest::ImapServer::Installed()) {
        std::fprintf(stderr, "%s is not installed (dovecot-imapd)\n", cvtest::ImapServer::kProgram);
        return 1;
    }
    Display display;
    if (!display.Start()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    std::printf("the game windowed on Xvfb %s for %d s a run, fetching every second\n",
                display.name.c_str(), seconds);
    const bool quick = Run("direct", display.name, seconds, 0, 0);
    const bool slow = Run("slow", display.name, seconds, from, to);
    return quick && slow ? 0 : 1;
}
