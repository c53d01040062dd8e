/*
 * Turns the mail store folder into receipts for the ledger and game files for the titles.
 * StoreMails lists the .eml files, Look parses each one, and TakeReceipts settles all but the game
 * files, which UnreadInboxCount counts and OpenNextInboxFile opens. A mail is unread as long as it
 * lies in the store folder itself, and MarkRead ends that by moving it into read/. One static
 * GameInbox holds the fetcher and counters between StartGameInbox and StopGameInbox; the store is
 * read the same way when no fetcher runs.
 */
#include "game/services/inbox.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "cvdf/receipt.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/incoming.h"
#include "game/services/ledger.h"
#include "game/services/local_herald.h"
#include "game/services/script.h"
#include "game/services/settings.h"
#include "mail/mail_client.h"
#include "mail/mail_inbox.h"
#include "mail/mail_intake.h"
#include "platform/platform.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kDefaultResendDelay = 6 * 3600;
constexpr long kDefaultPoll = 120;

// The fetcher stays null without an Inbox setting, in local play and when the IMAP settings are
// refused, so each user tests it first.
struct GameInbox {
    std::unique_ptr<InboxFetcher> fetcher;
    bool mimeStarted = false;
    int64_t resendDelay = kDefaultResendDelay;
    int filesOpened = 0;   // game files taken from the store and opened
    int filesAwaited = 0;  // those (and the ones waiting) that inbox-wait-file has seen
};

GameInbox& TheInbox() {
    static GameInbox inbox;
    return inbox;
}

// A missing key and a blank value both come back as an empty string, which callers take as not
// set.
std::string Setting(const char* name) {
    auto v = Settings().file.GetString(kMailSection, name);
    if (!v) return std::string();
    std::string s = *v;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    return s;
}

// With HOME=/home/a, "~/mail" becomes "/home/a/mail/", while "mail" is placed under the user
// folder. An empty value stays empty; anything else ends in '/'.
std::string SettingFolder(const std::string& v) {
    std::string p = v;
    if (p.rfind("~/", 0) == 0) p = std::string(getenv("HOME") ? getenv("HOME") : "") + p.substr(1);
    if (!p.empty() && p[0] != '/') p = UserDir() + p;
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

std::vector<fs::path> StoreMails() {
    // The time stands first in the pair so that sorting puts the oldest mail first, with the path
    // settling equal times.
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(InboxStoreDir(), ec)) {
        const std::string name = e.path().filename().string();
        // This also passes over read/, which lies in the same folder but is not a regular file.
        if (!e.is_regular_file(ec) || name.empty() || name[0] == '.' ||
            e.path().extension() != ".eml")
            continue;
        found.emplace_back(e.last_write_time(ec), e.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

void MarkRead(const fs::path& mail) {
    std::error_code ec;
    const std::string read = InboxStoreDir() + "read/";
    fs::create_directories(read, ec);
    fs::rename(mail, read + mail.filename().string(), ec);
    if (ec)
        LogMessage("Inbox: cannot move %s into read/: %s\n", mail.c_str(), ec.message().c_str());
}

// Returns the first usable attachment, or null. The pointer leads into the given mail and is valid
// only as long as its attachments are.
const MailAttachment* DataFile(const IncomingMail& mail) {
    for (const auto& a : mail.attachments)
        if (a.IsDataFile() && !a.tooLarge && !a.bytes.empty()) return &a;
    return nullptr;
}

// One mail of the store as the inbox sees it.
struct StoreMail {
    fs::path path;
    IncomingMail mail;
    // Points into the attachments of mail in this same object. A copied StoreMail would still
    // point into the one it was copied from, so these are moved instead.
    const MailAttachment* file = nullptr;
    std::optional<Receipt> receipt;
};

std::optional<StoreMail> Look(const fs::path& path) {
    StoreMail m;
    m.path = path;
    size_t total = 0;
    const auto bytes = ReadFilePrefix(path.string(), kMessageMax + 1, total);
    if (!bytes) return std::nullopt;
    m.mail = ReadIncomingMail(*bytes, total);
    m.file = DataFile(m.mail);
    // A receipt travels as a data file too, so file is set for both kinds and only receipt tells
    // them apart.
    if (m.file) m.receipt = ReadReceiptFile(m.file->bytes);
    return m;
}

// Receipts go into the ledger; mails without a game file are logged and put aside.
// Returns the game files left.
std::vector<StoreMail> TakeReceipts() {
    std::vector<StoreMail> files;
    for (const fs::path& path : StoreMails()) {
        std::optional<StoreMail> m = Look(path);
        // A mail that cannot be read is left in the store and tried again on the next pass.
        if (!m) continue;
        // This test has to come before the one for a missing file: a receipt has a file as well
        // and would otherwise be returned as a game file.
        if (m->receipt) {
            // The mail is put aside even when the ledger knows no such move, so a stray receipt is
            // not reported again on every pass.
            ApplyReceipt(*m->receipt);
            MarkRead(path);
            continue;
        }
        if (!m->file) {
            LogMessage("Inbox: mail from the scheduler without a game file: \"%s\"\n",
                       Printable(m->mail.subject).c_str());
            MarkRead(path);
            continue;
        }
        files.push_back(std::move(*m));
    }
    return files;
}

}  // namespace

std::string InboxStoreDir() {
    return LocalInboxDir();
}

void StartGameInbox() {
    GameInbox& g = TheInbox();
    // GMime reads every mail of the inbox, on the fetcher's thread as on ours.
    if (!g.mimeStarted) StartMime();
    g.mimeStarted = true;
    // Set before the early returns below, because the resend delay applies with or without a
    // fetcher.
    if (auto v = Settings().file.GetNumber(kMailSection, "ResendAfter"); v && *v > 0)
        g.resendDelay = *v;
    std::error_code ec;
    fs::create_directories(InboxStoreDir(), ec);
    const std::string source = Setting("Inbox");
    if (source.empty()) return;
    if (LocalPlay()) {
        LogMessage("Inbox: local play; the herald of this machine fills the inbox\n");
        return;
    }
    InboxConfig c;
    c.schedulerAddress = Settings().schedulerAddress;
    c.storeDir = InboxStoreDir();
    // Accepts 1 to 86400 seconds, a day at most; 0 or 90000 gives the default of 120.
    if (auto v = Settings().file.GetNumber(kMailSection, "InboxPoll"); v && *v > 0 && *v <= 86400)
        c.pollSeconds = static_cast<long>(*v);
    else
        c.pollSeconds = kDefaultPoll;
    std::string shown;
    if (IsImapSource(source)) {
        std::string error;
        if (!CheckImapUrl(source, shown, error)) {
            LogMessage("Inbox: %s; no mail is fetched\n", error.c_str());
            return;
        }
        c.source = source;
        c.user = Setting("ImapUser");
        if (auto v = Settings().file.GetNumber(kMailSection, "ImapRequireTls"))
            c.requireTls = *v != 0;
        if (!c.user.empty()) {
            const std::string file = Setting("ImapPasswordFile");
            if (file.empty()) {
                LogMessage("Inbox: ImapUser is set but no ImapPasswordFile; no mail is fetched\n");
                return;
            }
            std::string path = SettingFolder(file);
            // SettingFolder ends its result in '/', but this setting names a file, so the slash is
            // taken off again.
            path.pop_back();
            if (!ReadSecretFile(path, "IMAP", c.password)) return;
        }
    } else {
        c.source = SettingFolder(source);
        shown = c.source;
    }
    g.fetcher = std::make_unique<InboxFetcher>();
    g.fetcher->Start(std::move(c));
    LogMessage("Inbox: fetching the scheduler's mail from %s\n", shown.c_str());
}

void StopGameInbox() {
    GameInbox& g = TheInbox();
    // The fetcher must stop first, since its thread reads mails with GMime, which is shut down
    // below.
    if (g.fetcher) g.fetcher->Stop();
    g.fetcher.reset();
    if (g.mimeStarted) StopMime();
    g.mimeStarted = false;
}

void FetchInboxSoon() {
    if (TheInbox().fetcher) TheInbox().fetcher->FetchSoon();
}

int InboxArrivals() {
    const GameInbox& g = TheInbox();
    // The sum is meant to be compared with an earlier value; it is not a number of mails.
    return HeraldPassesEnded() + (g.fetcher ? g.fetcher->Arrivals() : 0);
}

int UnreadInboxCount() {
    // Each call reads and parses the whole store anew, and moves receipts and mails without a game
    // file into read/ on the way.
    return static_cast<int>(TakeReceipts().size());
}

// Goes through the game files until one is accepted. The profiles are saved first because
// ReadIncomingFile begins by loading them from the same file.
bool OpenNextInboxFile() {
    for (StoreMail& m : TakeReceipts()) {
        // Put aside before the file is tried, so a refused one is not met again on the next call.
        MarkRead(m.path);
        std::error_code ec;
        const std::string folder = UserDir() + "received/";
        fs::create_directories(folder, ec);
        const std::string saved = folder + m.path.stem().string() + ".cvdft";
        {
            // The inner block closes the stream before ReadIncomingFile opens the same path, and
            // the flush brings write errors out while they can still be reported.
            std::ofstream out(saved, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(m.file->bytes.data()),
                      static_cast<std::streamsize>(m.file->bytes.size()));
            if (!out.flush()) {
                LogMessage("Inbox: cannot write %s\n", saved.c_str());
                continue;
            }
        }
        LogMessage("Inbox: opening %s (\"%s\")\n", saved.c_str(),
                   Printable(m.mail.subject).c_str());
        // What this run changed in the profiles is kept before the file's updates apply.
        if (Result kept = SaveProfiles(kProfilesFile); !kept.Ok())
            LogMessage("Inbox: %s\n", Printable(kept.text).c_str());
        if (ReadIncomingFile(saved).Ok()) {
            ++TheInbox().filesOpened;
            // ReadIncomingFile has just filled Match(), so the type and reference are those of
            // this file. A challenge leaves the ledger as it is.
            if (Match().GameDataType == kGameResult) ApplyResult(Match().GameReference);
            return true;
        }
    }
    return false;
}

int64_t ResendDelaySeconds() {
    return TheInbox().resendDelay;
}

void RegisterInboxScriptCommands() {
    RegisterScriptCommand("inbox-wait", [](const std::string&) {
        ScriptCommandResult r;
        InboxFetcher* f = TheInbox().fetcher.get();
        if (!f) return r;
        // The fetch asked for now, whole: the one running may have begun before the mail.
        const int target = f->Fetches() + 2;
        f->FetchSoon();
        while (f->Fetches() < target) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Asks for the second fetch as soon as the first has ended, rather than leaving it to
            // the poll interval.
            if (f->Fetches() == target - 1) f->FetchSoon();
        }
        return r;
    });
    // A player waiting for the other's move: fetches until a game file came that no
    // earlier inbox-wait-file saw, waiting in the store or already opened by the titles;
    // at most SECONDS of real time (default 300).
    RegisterScriptCommand("inbox-wait-file", [](const std::string& args) {
        ScriptCommandResult r;
        const long seconds = args.empty() ? 300 : LeadingInteger(args);
        if (seconds <= 0) {
            r.error = "inbox-wait-file needs a number of seconds";
            r.exitCode = 2;
            return r;
        }
        InboxFetcher* f = TheInbox().fetcher.get();
        if (!f) {
            r.error = "inbox-wait-file: no inbox is fetched";
            r.exitCode = 3;
            return r;
        }
        // The steady clock keeps the limit in real time even when the wall clock is set.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        GameInbox& g = TheInbox();
        int came = 0;
        // Opening a file moves it from the unread count to filesOpened, so the sum stays the same.
        // With 1 file seen before and a new one come, the sum is 2 whether the new one is waiting
        // (1 + 1) or opened (2 + 0). It is tested before any fetch, so a file already waiting ends
        // the command at once.
        while ((came = g.filesOpened + UnreadInboxCount()) <= g.filesAwaited) {
            // SIGTERM or SIGINT: the main loop quits in order right after.
            if (platform::TerminationRequested()) return r;
            if (std::chrono::steady_clock::now() >= end) {
                r.error =
                    "inbox-wait-file: no game file came within " + std::to_string(seconds) + " s";
                r.exitCode = 3;
                return r;
            }
            const int target = f->Fetches() + 1;
            f->FetchSoon();
            // The deadline and the termination request are tested here too, so a slow fetch cannot
            // hold up either; the outer loop then reports the outcome.
            while (f->Fetches() < target && std::chrono::steady_clock::now() < end &&
                   !platform::TerminationRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The other player's herald pass takes its time: no need to ask again at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        g.filesAwaited = came;
        return r;
    });
}

}  // namespace cv
