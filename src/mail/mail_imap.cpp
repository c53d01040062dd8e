/*
 * Takes IMAP addresses apart and sends single requests over a libcurl handle that is kept for the
 * next one. The address functions work on the text between "://" and the path and need no network.
 * ImapConnection::Request sets up the handle; while the transfer runs, libcurl hands reply bytes
 * to Collect and asks CheckCancel whether to go on, and both reach their state through the user
 * pointers set there. The reply to a UID SEARCH then goes through SearchedUids.
 */
#include "mail/mail_imap.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

// libcurl calls this for each piece of a reply and aborts when the result is not the byte count,
// so 0 ends the transfer, with overflow telling the caller why. With limit 10, 8 bytes held and 5
// arriving, keepPrefix appends 2 and still returns 5. The subtraction cannot wrap as long as data
// starts out within limit.
size_t Collect(char* p, size_t size, size_t n, void* user) {
    ImapReply& r = *static_cast<ImapReply*>(user);
    const size_t bytes = size * n;
    r.total += bytes;
    if (r.data.size() + bytes > r.limit) {
        r.overflow = true;
        if (!r.keepPrefix) return 0;
        r.data.append(p, r.limit - r.data.size());
        return bytes;
    }
    r.data.append(p, bytes);
    return bytes;
}

// A nonzero result makes libcurl abort the transfer. Without a cancel flag it runs until it ends
// or times out.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

// What lies between "scheme://" and the path.
std::string Authority(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::string();
    const std::string rest = url.substr(scheme + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

}  // namespace

bool IsImapSource(const std::string& source) {
    const std::string l = ToLower(source);
    return l.rfind("imap://", 0) == 0 || l.rfind("imaps://", 0) == 0;
}

bool CheckImapUrl(const std::string& url, std::string& shown, std::string& error) {
    const size_t schemeEnd = url.find("://");
    if (!IsImapSource(url) || schemeEnd == std::string::npos) {
        error = "Inbox is not an imap:// or imaps:// address";
        return false;
    }
    std::string authority = Authority(url);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        if (authority.substr(0, at).find(':') != std::string::npos) {
            error = "the IMAP address must not hold a password; use ImapPasswordFile";
            return false;
        }
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        error = "the IMAP address names no server";
        return false;
    }
    shown = ToLower(url.substr(0, schemeEnd)) + "://" + authority;
    return true;
}

std::string ImapHost(const std::string& url) {
    std::string authority = Authority(url);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    // An IPv6 address has colons of its own and so stands in brackets: "[::1]:143" gives "::1".
    // Without the closing bracket the result is empty.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::string ImapUrlUser(const std::string& url) {
    const std::string authority = Authority(url);
    const size_t at = authority.rfind('@');
    if (at == std::string::npos) return std::string();
    // As libcurl reads it: percent-escapes decoded (user%40example.org).
    int length = 0;
    char* user = curl_easy_unescape(nullptr, authority.c_str(), static_cast<int>(at), &length);
    std::string out = user ? std::string(user, static_cast<size_t>(length)) : std::string();
    curl_free(user);
    return out;
}

std::string ImapMailbox(const std::string& url) {
    std::string mailbox = url;
    while (!mailbox.empty() && mailbox.back() == '/') mailbox.pop_back();
    const size_t host = mailbox.find("://");
    if (host != std::string::npos && mailbox.find('/', host + 3) == std::string::npos)
        mailbox += "/INBOX";
    return mailbox;
}

// The cancel flag is borrowed and must outlive the connection. A handle that could not be made
// stays null, which Request reports.
ImapConnection::ImapConnection(ImapLogin login, const std::atomic<bool>* cancel)
    : login_(std::move(login)), cancel_(cancel), curl_(curl_easy_init()) {}

ImapConnection::~ImapConnection() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    std::fill(login_.password.begin(), login_.password.end(), '\0');
}

bool ImapConnection::Request(const std::string& url, const char* command, ImapReply& out,
                             std::string& error) {
    loginDenied_ = false;
    CURL* h = static_cast<CURL*>(curl_);
    if (!h) {
        error = "libcurl cannot start";
        return false;
    }
    char message[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    // Options stay on the handle between requests, so command is set even when null: that clears
    // the one before and makes this a plain fetch.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(h, CURLOPT_USE_SSL, login_.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    if (!login_.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, login_.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, login_.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    // At least 1, because libcurl takes 0 as its own default here and as no limit below. A
    // timeoutSeconds of 300 gives 60 seconds to connect and 300 for the whole request.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, std::max(1L, std::min(login_.timeoutSeconds, 60L)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, std::max(1L, login_.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel_));
    // libcurl calls CheckCancel only while this option is 0.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(h);
    // The buffer lives on this stack frame only.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        loginDenied_ = rc == CURLE_LOGIN_DENIED;
        // The buffer is not filled for every error; the general text for the code then takes its
        // place.
        error = Printable(message[0] ? message : curl_easy_strerror(rc));
        return false;
    }
    return true;
}

std::vector<unsigned long> SearchedUids(const std::string& reply) {
    std::vector<unsigned long> uids;
    size_t at = 0;
    while ((at = reply.find("* SEARCH", at)) != std::string::npos) {
        at += 8;
        size_t end = reply.find('\n', at);
        std::string line = reply.substr(at, end == std::string::npos ? end : end - at);
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
            size_t j = i;
            while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
            // An IMAP UID is a 32-bit number of at most 10 digits, so a longer run is passed over,
            // not converted. "* SEARCH 3 7 9" gives 3, 7 and 9; a bare "* SEARCH" gives none.
            if (j > i && j - i < 11) uids.push_back(std::stoul(line.substr(i, j - i)));
            i = j;
        }
    }
    return uids;
}

bool SafeSearchWord(const std::string& s) {
    if (s.empty() || s.size() > 254) return false;
    // Only '!' to '~' may pass. Without spaces, line breaks, quotes and backslashes the word
    // cannot end the quoted string it is put into.
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
}

}  // namespace cv
