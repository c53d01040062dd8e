#include "herald/imap_intake.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>

#include "cvutil/cvu_text.h"
#include "herald/commands.h"
#include "herald/log.h"
#include "mail/mail_imap.h"
#include "mail/mail_intake.h"

namespace cv::herald {
namespace {

constexpr size_t kPassBatch = 500;  // mails taken in one pass at most; the next follows at once
constexpr size_t kSearchReplyMax = 8u << 20;
constexpr long kLongestPoll = 24 * 3600;
constexpr int64_t kFirstRetry = 5, kLongestRetry = 600;

struct Options {
    std::string url;
    std::string user;
    std::string passwordFile;
    long pollSeconds = 0;  // 0: one pass
};

std::optional<Options> ParseOptions(const HeraldSettings& s, const std::vector<std::string>& args,
                                    std::string& error) {
    Options o;
    o.user = s.imapUser;
    o.passwordFile = s.imapPasswordFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--poll" && hasValue) {
            char* end = nullptr;
            const long v = std::strtol(args[++i].c_str(), &end, 10);
            if (!end || *end != 0 || v < 1 || v > kLongestPoll) {
                error =
                    "--poll needs a number of seconds from 1 to " + std::to_string(kLongestPoll);
                return std::nullopt;
            }
            o.pollSeconds = v;
        } else if (a == "--user" && hasValue) {
            o.user = args[++i];
        } else if (a == "--password-file" && hasValue) {
            o.passwordFile = args[++i];
        } else if (o.url.empty() && a.rfind("--", 0) != 0) {
            o.url = a;
        } else {
            error = "imap does not know \"" + Printable(a) + "\"";
            return std::nullopt;
        }
    }
    if (o.url.empty()) error = "imap needs the address of a mailbox (imaps://host/INBOX)";
    return o.url.empty() ? std::nullopt : std::optional<Options>(o);
}

// The sizes the server gives for the mails, by UID, in one request ("* 3 FETCH (UID 9
// RFC822.SIZE 1234)" lines); a mail it does not name is fetched whole.
bool FetchSizes(ImapConnection& imap, const std::string& mailbox,
                const std::vector<unsigned long>& uids, std::map<unsigned long, size_t>& sizes,
                std::string& error) {
    if (uids.empty()) return true;
    std::string set;
    for (unsigned long u : uids) set += (set.empty() ? "" : ",") + std::to_string(u);
    ImapReply reply;
    reply.limit = kSearchReplyMax;
    const std::string command = "UID FETCH " + set + " (UID RFC822.SIZE)";
    if (!imap.Request(mailbox, command.c_str(), reply, error)) return false;
    auto number = [&](const std::string& line, const char* key) -> std::optional<unsigned long> {
        const size_t at = line.find(key);
        if (at == std::string::npos) return std::nullopt;
        size_t i = at + std::strlen(key), j = i;
        while (j < line.size() && j - i < 11 && std::isdigit(static_cast<unsigned char>(line[j])))
            ++j;
        if (j == i) return std::nullopt;
        return std::stoul(line.substr(i, j - i));
    };
    size_t at = 0;
    while (at < reply.data.size()) {
        size_t end = reply.data.find('\n', at);
        if (end == std::string::npos) end = reply.data.size();
        const std::string line = reply.data.substr(at, end - at);
        at = end + 1;
        const auto uid = number(line, "UID ");
        const auto size = number(line, "RFC822.SIZE ");
        if (uid && size) sizes[*uid] = *size;
    }
    return true;
}

struct PassResult {
    bool ok = true;
    bool loginDenied = false;
    bool more = false;  // the batch was full: more mail waits
    int taken = 0;
    std::string error;
};

bool StopAsked(bool polling) {
    if (!polling) return false;
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 &&
           (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1);
}

// Every mail of the mailbox that is not marked deleted, oldest first, each taken and then
// marked; the marked ones are expunged at the end.
PassResult Pass(ImapConnection& imap, const std::string& mailbox, const ImapIntake& in,
                bool polling) {
    PassResult r;
    ImapReply search;
    search.limit = kSearchReplyMax;
    if (!imap.Request(mailbox, "UID SEARCH UNDELETED", search, r.error)) {
        r.ok = false;
        r.loginDenied = imap.LoginDenied();
        return r;
    }
    std::vector<unsigned long> uids = SearchedUids(search.data);
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    if (uids.size() > kPassBatch) {
        uids.resize(kPassBatch);
        r.more = true;
    }
    std::map<unsigned long, size_t> sizes;
    if (!FetchSizes(imap, mailbox, uids, sizes, r.error)) {
        r.ok = false;
        return r;
    }
    std::string marked;
    for (unsigned long uid : uids) {
        if (StopAsked(polling)) {
            r.more = false;
            break;
        }
        const std::string n = std::to_string(uid);
        ImapReply mail;
        mail.limit = kMessageMax + 1;
        mail.keepPrefix = true;  // a mail too big is refused by its size, not lost
        // Of a mail too big to be a game's, only its header is fetched: enough to answer
        // its sender why, without bringing megabytes over for nothing.
        const auto size = sizes.find(uid);
        const bool tooBig = size != sizes.end() && size->second > kMessageMax;
        const std::string what = mailbox + "/;UID=" + n + (tooBig ? "/;SECTION=HEADER" : "");
        if (!imap.Request(what, nullptr, mail, r.error)) {
            r.ok = false;
            r.error = "mail " + n + " cannot be fetched: " + r.error;
            break;
        }
        // Gone meanwhile (another reader expunged it): nothing to take.
        if (mail.total == 0) continue;
        if (tooBig) mail.total = std::max(mail.total, size->second);
        const auto* bytes = reinterpret_cast<const uint8_t*>(mail.data.data());
        try {
            in.herald.HandleMail(std::span<const uint8_t>(bytes, mail.data.size()), mail.total,
                                 in.now());
        } catch (const StoreError& e) {
            // Nothing of it was kept: it stays in the mailbox for the next pass.
            r.ok = false;
            r.error = std::string("mail ") + n + " left in the mailbox: " + e.what();
            break;
        }
        ++r.taken;
        // Committed: only now is it marked done. Should this fail, the next pass brings
        // it again and the herald knows it.
        ImapReply reply;
        std::string why;
        const std::string store = "UID STORE " + n + " +FLAGS.SILENT (\\Deleted)";
        if (!imap.Request(mailbox, store.c_str(), reply, why)) {
            HeraldLog(
                "imap: mail %s taken but not marked deleted (it comes again and is "
                "known): %s",
                n.c_str(), why.c_str());
            continue;
        }
        marked += (marked.empty() ? "" : ",") + n;
    }
    if (!marked.empty()) {
        ImapReply reply;
        std::string why;
        const std::string expunge = "UID EXPUNGE " + marked;
        // A server without UIDPLUS removes what is marked deleted all at once: in the
        // herald's own mailbox that is only mail already taken.
        if (!imap.Request(mailbox, expunge.c_str(), reply, why) &&
            !imap.Request(mailbox, "EXPUNGE", reply, why))
            HeraldLog("imap: mail taken is marked deleted but not expunged yet: %s", why.c_str());
    }
    return r;
}

// Waits up to seconds; true when SIGTERM or SIGINT asked to stop (they are blocked while
// polling, so one that came during a pass is seen here at once).
bool WaitOrStop(int64_t seconds) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    timespec t{static_cast<time_t>(std::max<int64_t>(seconds, 0)), 0};
    for (;;) {
        const int got = sigtimedwait(&stop, nullptr, &t);
        if (got == SIGTERM || got == SIGINT) return true;
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

}  // namespace

bool IsLocalHost(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || EqualsIgnoreCase(host, "localhost");
}

int RunImapIntake(const HeraldSettings& settings, const std::vector<std::string>& args,
                  ImapIntake in) {
    std::string error;
    const std::optional<Options> o = ParseOptions(settings, args, error);
    if (!o) {
        std::fprintf(stderr, "tiltmatch-herald: %s\n", error.c_str());
        return kExitUsage;
    }
    std::string shown;
    if (!CheckImapUrl(o->url, shown, error)) {
        std::fprintf(stderr, "tiltmatch-herald: %s\n", error.c_str());
        return kExitUsage;
    }
    ImapLogin login;
    // The password goes with whichever login is named, on the command line, in the
    // settings or in the address.
    login.user = o->user.empty() ? ImapUrlUser(o->url) : o->user;
    // Without TLS the password and every player's mail would cross the network in clear:
    // only this machine's own server may be spoken to so.
    const bool local = IsLocalHost(ImapHost(o->url));
    login.requireTls = !local;
    if (!o->passwordFile.empty()) {
        if (!ReadPrivateFile(o->passwordFile, "IMAP password", login.password, error)) {
            std::fprintf(stderr, "tiltmatch-herald: %s\n", error.c_str());
            HeraldLog("imap: %s", error.c_str());
            return kExitConfig;
        }
    } else if (const char* env = std::getenv(kImapPasswordEnv)) {
        login.password = env;
    }
    if (!login.user.empty() && login.password.empty()) {
        std::fprintf(stderr,
                     "tiltmatch-herald: no password for the IMAP login %s: set [herald] "
                     "ImapPasswordFile, --password-file or %s\n",
                     Printable(login.user).c_str(), kImapPasswordEnv);
        return kExitConfig;
    }
    const std::string mailbox = ImapMailbox(o->url);
    const bool polling = o->pollSeconds > 0;
    sigset_t stop, before;
    if (polling) {
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGINT);
        sigprocmask(SIG_BLOCK, &stop, &before);
        HeraldLog("imap: taking mail from %s every %ld s%s", shown.c_str(), o->pollSeconds,
                  local ? "" : " (TLS)");
    }
    int64_t retry = 0;
    int status = kExitOk;
    for (;;) {
        PassResult r;
        {
            // One connection a pass: logged in and the mailbox selected once.
            ImapConnection imap(login);
            do {
                const PassResult p = Pass(imap, mailbox, in, polling);
                r.taken += p.taken;
                r.ok = p.ok;
                r.loginDenied = p.loginDenied;
                r.error = p.error;
                r.more = p.more;
            } while (r.ok && r.more && !StopAsked(polling));
        }
        if (r.taken > 0) HeraldLog("imap: %d mail(s) taken from %s", r.taken, shown.c_str());
        try {
            in.flush();
        } catch (const StoreError& e) {
            HeraldLog("queue not sent now: %s", e.what());
        }
        if (!r.ok) {
            retry = retry == 0 ? kFirstRetry : std::min(retry * 2, kLongestRetry);
            if (!polling) {
                HeraldLog("imap: %s: %s", shown.c_str(), r.error.c_str());
                std::fprintf(stderr, "tiltmatch-herald: %s: %s\n", shown.c_str(), r.error.c_str());
                status = r.loginDenied ? kExitNoPermission : kExitTempFail;
                break;
            }
            HeraldLog("imap: %s: %s; trying again in %lld s", shown.c_str(), r.error.c_str(),
                      static_cast<long long>(retry));
        } else {
            if (retry > 0) HeraldLog("imap: %s reached again", shown.c_str());
            retry = 0;
        }
        if (!polling) break;
        if (WaitOrStop(r.ok ? o->pollSeconds : retry)) break;
    }
    if (polling) {
        HeraldLog("imap: stopped taking mail from %s", shown.c_str());
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    std::fill(login.password.begin(), login.password.end(), '\0');
    return status;
}

}  // namespace cv::herald
