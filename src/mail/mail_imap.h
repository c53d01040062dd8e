// IMAP through libcurl for whoever fetches mail: the game's inbox and the herald's
// intake. One connection serves a whole fetch (libcurl keeps it, logged in and with the
// mailbox selected, between requests); replies are bounded.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace cv {

bool IsImapSource(const std::string& source);

// The scheme and host of an IMAP address, for the log; false when it is none or it holds
// a password.
bool CheckImapUrl(const std::string& url, std::string& shown, std::string& error);

// The server's host name as the address gives it (without user, port or brackets).
std::string ImapHost(const std::string& url);
// The login the address names (imap://user@host/, escapes decoded), or empty.
std::string ImapUrlUser(const std::string& url);

// The address of the mailbox a source names: without a mailbox, the inbox (a server
// has none selected otherwise and refuses every command on mail).
std::string ImapMailbox(const std::string& url);

struct ImapLogin {
    std::string user;  // empty: the address's own, if any
    std::string password;
    bool requireTls = true;  // TLS or the request fails (imaps://, or STARTTLS)
    long timeoutSeconds = 60;
};

// What a request brought back. With keepPrefix the first `limit` bytes are kept and the
// rest only counted (total), so a mail too big is still seen whole in size; otherwise a
// reply beyond limit ends the transfer (overflow).
struct ImapReply {
    std::string data;
    size_t limit = 1u << 20;
    bool keepPrefix = false;
    size_t total = 0;
    bool overflow = false;
};

class ImapConnection {
public:
    ImapConnection(ImapLogin login, const std::atomic<bool>* cancel = nullptr);
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    // A command (UID SEARCH ..., UID STORE ...) on the mailbox url, or with command null
    // the fetch of the mail url names (mailbox/;UID=n). False with error in libcurl's
    // words, which name the server and the step, never the password; loginDenied tells a
    // refused login apart.
    bool Request(const std::string& url, const char* command, ImapReply& out, std::string& error);
    bool LoginDenied() const { return loginDenied_; }

private:
    ImapLogin login_;
    const std::atomic<bool>* cancel_;
    void* curl_ = nullptr;
    bool loginDenied_ = false;
};

// The UIDs of "* SEARCH 3 7 9" lines.
std::vector<unsigned long> SearchedUids(const std::string& reply);

// A word that may stand quoted in a search: printable, no quote or backslash.
bool SafeSearchWord(const std::string& s);

}  // namespace cv
