/*
 * Fetches mail from a Maildir or an IMAP mailbox and copies the scheduler's game mails into the
 * store folder. FetchInboxOnce picks the way by the source; both ways parse each mail, test it
 * with IsSchedulerMail and store it with Keep. InboxFetcher repeats this on its own thread, waking
 * when the poll time is over, when FetchSoon asks or when Stop ends it. The request and stop flags
 * change under mutex_ while the thread runs, and the stop flag doubles as the cancel flag of a
 * running fetch.
 */
#include "mail/mail_inbox.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "mail/mail_imap.h"
#include "mail/mail_intake.h"
#include "mail/mail_transport.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFetchBatch = 50;  // mails taken in one fetch at most
constexpr size_t kSearchReplyMax = 1u << 20;
constexpr size_t kLeftUidsMax = 100000;  // remembered mails left to the player

// A store file name from the mail's Message-ID (so a mail fetched twice is kept once),
// else from where it came.
std::string StoreName(const IncomingMail& mail, const std::string& fallback) {
    std::string name;
    const std::string& from = mail.messageId.empty() ? fallback : mail.messageId;
    for (char c : from)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')
            name += c;
        else if (c == '@' || c == ':' || c == ',' || c == '_')
            name += '_';
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    // An ID made up of dropped characters only, such as "///", would leave nothing before the
    // extension.
    if (name.empty()) name = "mail";
    return name.substr(0, 180) + ".eml";
}

// A mail with no From address or several has an empty from, which does not match a scheduler
// address. An attachment that was too large or came out empty does not count as a game file.
bool IsSchedulerMail(const IncomingMail& mail, const std::string& scheduler) {
    if (!mail.isMail || mail.tooLarge || !EqualsIgnoreCase(mail.from, scheduler)) return false;
    for (const MailAttachment& a : mail.attachments)
        if (a.IsDataFile() && !a.tooLarge && !a.bytes.empty()) return true;
    return false;
}

// Keeps the mail in the store unless it is there already (or was read). True when kept.
bool Keep(const InboxConfig& c, const IncomingMail& mail, const std::string& bytes,
          const std::string& fallback) {
    const std::string name = StoreName(mail, fallback);
    std::error_code ec;
    // The read/ folder is looked at too, so a mail that was already taken from the store does not
    // come back when it is fetched again.
    if (fs::exists(c.storeDir + name, ec) || fs::exists(c.storeDir + "read/" + name, ec))
        return false;
    // An error here is not looked at, since the write that follows then fails and is logged.
    fs::create_directories(c.storeDir, ec);
    if (std::string error; !SaveFileAtomically(c.storeDir + name, AsBytes(bytes), {}, error)) {
        LogMessage("Inbox: cannot write %s%s\n", c.storeDir.c_str(), name.c_str());
        return false;
    }
    return true;
}

IncomingMail Parse(const std::string& bytes, size_t total) {
    return ReadIncomingMail(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        total);
}

int FetchMaildir(const InboxConfig& c, const std::atomic<bool>* cancel, std::string& error) {
    const std::string newDir = c.source + "new/";
    std::error_code ec;
    if (!fs::is_directory(newDir, ec)) {
        error = "the Maildir " + c.source + " has no new/ folder";
        return -1;
    }
    fs::create_directories(c.source + "cur/", ec);
    // The paths are gathered before any file is moved, because renaming entries while the iterator
    // walks the folder could change what it visits.
    std::vector<fs::path> mails;
    for (const auto& e : fs::directory_iterator(newDir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.' || !e.is_regular_file(ec)) continue;
        mails.push_back(e.path());
    }
    // Maildir names usually begin with the delivery time, so sorting by name tends to take older
    // mails first.
    std::sort(mails.begin(), mails.end());
    int kept = 0;
    size_t looked = 0;
    for (const fs::path& path : mails) {
        // Counts the files looked at, not those kept: at most 50 * 4 = 200 in one fetch.
        if ((cancel && cancel->load()) || looked++ >= kFetchBatch * 4) break;
        size_t total = 0;
        const auto read = ReadFilePrefix(path.string(), kMessageMax + 1, total);
        if (!read) continue;
        const std::string bytes(read->begin(), read->end());
        IncomingMail mail = Parse(bytes, total);
        if (!IsSchedulerMail(mail, c.schedulerAddress)) continue;
        const std::string base = path.filename().string();
        if (Keep(c, mail, bytes, base)) ++kept;
        // Seen, as a mail reader marks what it has read: the fetcher never brings it again.
        std::string seen = base.substr(0, base.find(':')) + ":2,S";
        // The flags after ':' are replaced: "17.M1.host:2," in new/ becomes "17.M1.host:2,S" in
        // cur/. A mail the store already had is moved too.
        fs::rename(path, c.source + "cur/" + seen, ec);
        if (ec)
            LogMessage("Inbox: cannot move %s into cur/: %s\n", path.c_str(), ec.message().c_str());
    }
    return kept;
}

// Fetching marked the mail seen; one that is not for the game is the player's to read.
void LeaveUnread(ImapConnection& imap, const std::string& mailbox, unsigned long uid) {
    ImapReply reply;
    reply.limit = kSearchReplyMax;
    std::string why;
    // SILENT asks the server not to send the changed flags back. For mail 7 the command is: UID
    // STORE 7 -FLAGS.SILENT (\Seen).
    const std::string command = "UID STORE " + std::to_string(uid) + " -FLAGS.SILENT (\\Seen)";
    if (!imap.Request(mailbox, command.c_str(), reply, why))
        LogMessage("Inbox: mail %lu is left marked as read: %s\n", uid, why.c_str());
}

// Only a failed search, or an address that cannot be searched for, gives -1. Trouble with a single
// mail is logged and the loop goes on with the next. All requests share one connection.
int FetchImap(const InboxConfig& c, const std::atomic<bool>* cancel, std::string& error,
              InboxMemory* memory) {
    if (!SafeSearchWord(c.schedulerAddress)) {
        error = "the scheduler address cannot be searched for";
        return -1;
    }
    const std::string mailbox = ImapMailbox(c.source);
    ImapLogin login;
    login.user = c.user;
    login.password = c.password;
    // With -1 the choice follows the configured user: TLS is required if there is one and optional
    // if it is empty. 1 requires it either way, and 0 does not.
    login.requireTls = c.requireTls == 1 || (c.requireTls == -1 && !c.user.empty());
    login.timeoutSeconds = c.timeoutSeconds;
    ImapConnection imap(std::move(login), cancel);
    ImapReply search;
    search.limit = kSearchReplyMax;
    const std::string command = "UID SEARCH UNSEEN FROM \"" + c.schedulerAddress + "\"";
    if (!imap.Request(mailbox, command.c_str(), search, error)) return -1;
    std::vector<unsigned long> uids = SearchedUids(search.data);
    // Mails read and left last time are found again while unread: not fetched twice.
    if (memory)
        std::erase_if(uids, [&](unsigned long u) { return memory->leftUids.count(u) != 0; });
    // The cut comes after the remembered mails are taken out, so they use up no places: of 60
    // found with 20 remembered, all 40 others are fetched.
    if (uids.size() > kFetchBatch) uids.resize(kFetchBatch);
    auto leave = [&](unsigned long uid) {
        LeaveUnread(imap, mailbox, uid);
        // Once the set is full, a further mail is not remembered, and a later search that finds it
        // fetches it again.
        if (memory && memory->leftUids.size() < kLeftUidsMax) memory->leftUids.insert(uid);
    };
    int kept = 0;
    for (unsigned long uid : uids) {
        if (cancel && cancel->load()) break;
        // Collect appends and adds to total, so each mail needs a fresh reply.
        ImapReply mail;
        // A mail one byte over kMessageMax still arrives and is then turned away as tooLarge by
        // the parser; a longer one ends the transfer with overflow.
        mail.limit = kMessageMax + 1;
        std::string why;
        const std::string fallback = "imap-" + std::to_string(uid);
        if (!imap.Request(mailbox + "/;UID=" + std::to_string(uid), nullptr, mail, why)) {
            if (mail.overflow) {
                LogMessage("Inbox: mail %lu is larger than a game mail; left alone\n", uid);
                leave(uid);
            } else {
                LogMessage("Inbox: cannot fetch mail %lu: %s\n", uid, why.c_str());
            }
            continue;
        }
        IncomingMail parsed = Parse(mail.data, mail.data.size());
        if (!IsSchedulerMail(parsed, c.schedulerAddress))
            leave(uid);
        else if (Keep(c, parsed, mail.data, fallback))
            ++kept;
    }
    return kept;
}

}  // namespace

int FetchInboxOnce(const InboxConfig& config, const std::atomic<bool>* cancel, std::string& error,
                   InboxMemory* memory) {
    return IsImapSource(config.source) ? FetchImap(config, cancel, error, memory)
                                       : FetchMaildir(config, cancel, error);
}

// The old thread has to end first, because it reads config_ and memory_ without a lock. For the
// same reason the flags can be set here without one: no thread is running yet.
void InboxFetcher::Start(InboxConfig config) {
    Stop();
    config_ = std::move(config);
    memory_ = {};
    stop_ = false;
    soon_ = true;  // the first fetch at once
    // Counted by libcurl: the sending side may start and stop it too.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    thread_ = std::thread([this] { Loop(); });
}

// Setting the flag under the mutex keeps the wake-up from falling between the worker's test and
// its sleep. A request made during a fetch stays set and starts another right after it; several
// requests made meanwhile become one.
void InboxFetcher::FetchSoon() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        soon_ = true;
    }
    wake_.notify_one();
}

// The join comes before the libcurl cleanup and the overwriting of the password, as the thread may
// use both until it ends. The early return keeps a second call from undoing curl_global_init
// twice. The fetch thread must not call this, since it would join itself.
void InboxFetcher::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    curl_global_cleanup();
    std::fill(config_.password.begin(), config_.password.end(), '\0');
}

void InboxFetcher::Loop() {
    std::string lastError;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A poll time of 0 or less becomes 1 second, so the loop does not spin.
            wake_.wait_for(lock, std::chrono::seconds(std::max(1L, config_.pollSeconds)),
                           [this] { return soon_ || stop_.load(); });
            if (stop_) return;
            // Cleared before the fetch, so a request that arrives while it runs is not lost. The
            // lock ends with this block, and FetchSoon need not wait for the network.
            soon_ = false;
        }
        std::string error;
        const int kept = FetchInboxOnce(config_, &stop_, error, &memory_);
        // A repeated error is logged once. The outcomes A, A, B, success, A log A, B and A again,
        // because a success clears lastError.
        if (kept < 0 && error != lastError) LogMessage("Inbox: fetch failed: %s\n", error.c_str());
        lastError = kept < 0 ? error : std::string();
        if (kept > 0) {
            LogMessage("Inbox: %d new mail(s) from the scheduler\n", kept);
            ++arrivals_;
        }
        // Counted last, failed fetches included, so whoever sees this number grow also sees the
        // arrival of the same fetch.
        ++fetches_;
    }
}

}  // namespace cv
