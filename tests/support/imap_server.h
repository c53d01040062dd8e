// A private IMAP server for the tests: Debian's dovecot, started in the foreground in a
// folder of its own, reached only on 127.0.0.1 without TLS, with plain-password logins.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cvtest {

// A free TCP port of 127.0.0.1 (free when asked; the server takes it right after).
int FreePort();
// True when something accepts connections on the port of 127.0.0.1.
bool Accepts(int port);

class ImapServer {
public:
    static constexpr const char* kProgram = "/usr/sbin/dovecot";
    // True when the package (dovecot-imapd) is installed.
    static bool Installed();

    struct Account {
        std::string login, password;
    };

    ~ImapServer() { Stop(); }
    // Serves the accounts with their mail at mailLocation, dovecot's own setting:
    // "maildir:DIR" for one Maildir, "maildir:HOST/%u" for a Maildir per login under
    // HOST. The folders given (the Maildirs, existing already) are handed to the user that
    // holds the mail. Run as root, dovecot will not hold mail as uid 0 nor log in as
    // root: the package's own users take those parts, so every folder must be reachable
    // by them (a memory folder, see MemoryTempDir).
    // port 0: a free one; a port given brings a stopped server back where it was.
    bool Start(const std::string& dir, const std::string& mailLocation,
               const std::vector<std::string>& mailFolders, const std::vector<Account>& accounts,
               std::string& why, int port = 0);
    void Stop();
    int Port() const { return port_; }
    std::string Url() const { return "imap://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace cvtest
