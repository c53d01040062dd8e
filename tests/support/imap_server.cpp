#include "support/imap_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/run_game.h"

extern char** environ;

namespace cvtest {

namespace fs = std::filesystem;

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

}  // namespace

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

bool ImapServer::Installed() {
    return ::access(kProgram, X_OK) == 0;
}

bool ImapServer::Start(const std::string& dir, const std::string& mailLocation,
                       const std::vector<std::string>& mailFolders,
                       const std::vector<Account>& accounts, std::string& why, int port) {
    uid_t mailUid = ::getuid();
    gid_t mailGid = ::getgid();
    std::string internal, login;
    if (const passwd* me = ::getpwuid(::geteuid())) internal = login = me->pw_name;
    if (::geteuid() == 0) {
        const passwd* mail = ::getpwnam("dovecot");
        const passwd* null = ::getpwnam("dovenull");
        if (!mail || !null) {
            why = "the dovecot and dovenull users are missing";
            return false;
        }
        mailUid = mail->pw_uid;
        mailGid = mail->pw_gid;
        internal = "dovecot";
        login = "dovenull";
    }
    port_ = port > 0 ? port : FreePort();
    for (const char* sub : {"run", "state", "home"}) fs::create_directories(dir + sub);
    std::string passwd;
    for (const Account& a : accounts) passwd += a.login + ":{PLAIN}" + a.password + "\n";
    WriteFile(dir + "passwd", passwd);
    const std::string conf = dir + "dovecot.conf";
    WriteFile(conf,
              "base_dir = " + dir + "run\nstate_dir = " + dir + "state\nlog_path = " + dir +
                  "dovecot.log\nprotocols = imap\nlisten = 127.0.0.1\n"
                  "ssl = no\ndisable_plaintext_auth = no\nauth_mechanisms = plain login\n"
                  "mail_location = " +
                  mailLocation + "\ndefault_internal_user = " + internal +
                  "\ndefault_internal_group = " + internal + "\ndefault_login_user = " + login +
                  "\nfirst_valid_uid = " + std::to_string(mailUid) +
                  "\npassdb {\n  driver = passwd-file\n  args = " + dir +
                  "passwd\n}\nuserdb {\n  driver = static\n  args = uid=" +
                  std::to_string(mailUid) + " gid=" + std::to_string(mailGid) + " home=" + dir +
                  "home\n}\n"
                  "service imap-login {\n  chroot =\n  inet_listener imap {\n"
                  "    address = 127.0.0.1\n    port = " +
                  std::to_string(port_) +
                  "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
                  "service anvil {\n  chroot =\n}\n");
    std::vector<std::string> owned = mailFolders;
    owned.push_back(dir + "home");
    for (const std::string& p : owned) {
        if (::chown(p.c_str(), mailUid, mailGid) != 0) {
            why = "cannot hand " + p + " to the mail user";
            return false;
        }
        for (const auto& e : fs::recursive_directory_iterator(p))
            if (::chown(e.path().c_str(), mailUid, mailGid) != 0) {
                why = "cannot hand " + e.path().string() + " to the mail user";
                return false;
            }
    }
    std::string exe = kProgram, foreground = "-F", config = "-c";
    std::vector<char*> argv = {exe.data(), foreground.data(), config.data(),
                               const_cast<char*>(conf.c_str()), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        why = "dovecot cannot be started";
        return false;
    }
    // Ready once it accepts; a start that fails ends the process.
    for (int i = 0; i < 200; ++i) {
        if (Accepts(port_)) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "dovecot did not listen: " + ReadFile(dir + "dovecot.log");
    return false;
}

void ImapServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace cvtest
