/*
 * Runs one herald command from start to finish: RunHerald parses the arguments, opens settings,
 * log, database and, for some commands, the item catalogue into one Context, and hands that
 * Context to the function for the command. Mail taken by Deliver and Maildir goes through
 * Herald::HandleMail, and whatever is queued leaves through Flush, which starts the mail transport
 * on first need. Open has to succeed before a command may use the Context. A StoreError that gets
 * as far as RunHerald becomes exit status 75; Deliver and Maildir catch it earlier where a mail
 * must stay for another try.
 */
#include "herald/commands.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cvutil/cvu_file.h"
#include "herald/deadlines.h"
#include "herald/herald.h"
#include "herald/imap_intake.h"
#include "herald/log.h"
#include "herald/mailbag.h"
#include "herald/player_data.h"
#include "herald/settings.h"
#include "herald/stats.h"
#include "herald/store.h"
#include "mail/mail_client.h"
#include "mail/mail_intake.h"
#include "mail/mail_mime.h"
#include "osutil/osutil.h"
#include "rules/catalogue.h"

namespace cv::herald {
namespace {

// Printed on standard output with status 0 for --help, and on standard error with status 64 for a
// missing or unknown command. A new command needs an entry here, in kCommands and in the dispatch
// chain of RunHerald; without the kCommands entry it is refused before the chain is reached.
const char* kUsage =
    "Usage: tiltmatch-herald [--config FILE] [--verbose] COMMAND [ARGS]\n"
    "\n"
    "The Corvane Tiltmatch herald: relays challenges, decides matches and mails the\n"
    "results. Settings: FILE, default $XDG_CONFIG_HOME/corvane-tiltmatch/herald.ini.\n"
    "\n"
    "Commands:\n"
    "  deliver             take one mail on standard input (a mail server's pipe)\n"
    "  maildir DIR [--watch]  take every mail in the Maildir DIR (new/ to cur/);\n"
    "                      --watch goes on taking mail as it arrives\n"
    "  imap URL [--poll SECONDS] [--user NAME] [--password-file FILE]\n"
    "                      take every mail of an IMAP mailbox (imaps://host/INBOX);\n"
    "                      --poll goes on taking mail every SECONDS\n"
    "  flush               send the mail that is due\n"
    "  tick                remind and expire unanswered challenges, end unpaired\n"
    "                      \"Find Me An Opponent\" challenges, then flush\n"
    "                      (from cron or a timer)\n"
    "  status              players, matches and the outgoing queue in numbers\n"
    "  players             every registered knight\n"
    "  matches [--open]    every match (--open: those waiting for an answer)\n"
    "  show REFERENCE      one match and the mail it made\n"
    "  resend ID           send an outgoing mail again\n"
    "  stats               players, open challenges, matches per day, the queue\n"
    "  export ADDRESS      everything kept about one address, as JSON\n"
    "  forget ADDRESS      remove it (the matches stay, anonymised, for the opponents)\n"
    "\n"
    "Exit status: 0 done, 64 usage, 65 the input is not mail, 75 try again later,\n"
    "77 the IMAP login was refused, 78 a password file others may read.\n";

// Set from a signal handler, hence volatile sig_atomic_t, a type a handler may write. It goes from
// 0 to 1 and is not reset; the watch loop in Maildir ends on it.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// A stop signal held back while a pass runs (see Maildir) is seen here.
bool StopAsked() {
    sigset_t pending;
    sigemptyset(&pending);
    // A blocked signal does not run OnSignal, it only becomes pending, so g_stop alone would still
    // read 0 in the middle of a pass. Looking does not consume the signal.
    if (sigpending(&pending) == 0 &&
        (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1))
        g_stop = 1;
    return g_stop != 0;
}

int64_t Now() {
    // Tests run the herald on a clock of their own.
    if (const char* fixed = std::getenv("TILTMATCH_HERALD_CLOCK")) {
        char* end = nullptr;
        long long v = std::strtoll(fixed, &end, 10);
        // The whole value must be a positive decimal number: "1700000000" is used as it stands,
        // while "0", "-5" and "12x" fall through to the system clock. A fixed clock does not
        // advance between calls.
        if (end && *end == 0 && v > 0) return v;
    }
    return static_cast<int64_t>(std::time(nullptr));
}

std::string ExecutableDir() {
    // The link names the running program's own file, so the result does not depend on the working
    // directory: /usr/bin/tiltmatch-herald gives "/usr/bin/". If the link cannot be read, the
    // current folder stands in. Both results end in a slash, so a file name can be appended
    // directly.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : p.parent_path().string() + "/";
}

// UTC to the minute, without naming the zone. A four-digit year makes 16 characters, the width of
// the CREATED column in Matches; 0 gives "1970-01-01 00:00".
std::string When(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

struct Context {
    HeraldSettings settings;
    Database db;
    rules::ItemCatalogue catalogue;
    // Becomes true once StartMail has succeeded, so the transport is started at most once in a run
    // and the destructor stops it only if it was started.
    bool mailStarted = false;

    ~Context() {
        if (mailStarted) StopMail();
    }
};

// Settings, database and catalogue; nothing when one of them cannot be had (said on
// standard error).
bool Open(Context& c, const std::string& configPath, bool verbose, bool withCatalogue) {
    std::string error;
    // Settings come first because they say where the log and the database are. A failure here can
    // therefore be reported only on standard error, while the later ones go to the log as well.
    if (!LoadHeraldSettings(configPath, c.settings, error)) {
        std::fprintf(stderr, "tiltmatch-herald: %s\n", error.c_str());
        return false;
    }
    OpenHeraldLog(c.settings.stateDir + "herald.log", verbose);
    try {
        c.db.Open(c.settings.database);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "tiltmatch-herald: %s\n", e.what());
        HeraldLog("%s", e.what());
        return false;
    }
    // Commands such as status and export skip this, so they still work when the catalogue file is
    // missing or damaged.
    if (withCatalogue) {
        std::string path = c.settings.catalogue;
        if (path.empty()) {
            // Beside the program in a build tree, in the data folder when installed.
            path = ExecutableDir() + "catalogue.txt";
            std::error_code ec;
            const std::string installed = os::InstalledDataDir();
            if (!std::filesystem::exists(path, ec) && !installed.empty())
                path = installed + "catalogue.txt";
        }
        // The loader gives back an error text on failure and nothing on success, so a true value
        // here means that loading failed.
        if (auto e = rules::LoadItemCatalogue(path, c.catalogue)) {
            std::fprintf(stderr, "tiltmatch-herald: %s\n", e->c_str());
            HeraldLog("%s", e->c_str());
            return false;
        }
    }
    return true;
}

// Returns how many mails were sent; 0 also stands for a transport that did not start. A StoreError
// passes through to the caller, so a caller that has already taken a mail must catch it, as
// Deliver and Maildir do.
int Flush(Context& c) {
    if (!c.mailStarted) {
        // The outgoing queue keeps every mail, sent or not; a folder of copies beside it
        // would only grow (and cost two syncs a mail).
        c.settings.mail.keepSentCopies = false;
        c.mailStarted = StartMail(c.settings.mail);
        // The flag stays false after a failure, so the next Flush tries again, and a watching
        // herald picks up a transport that has come back without being restarted.
        if (!c.mailStarted) {
            HeraldLog("the mail transport %s cannot be started; mail stays queued",
                      c.settings.mail.transport.c_str());
            return 0;
        }
    }
    Herald herald(c.settings, c.db, c.catalogue);
    // Pairing comes before sending, so mail it queues as due can leave in this same call. The
    // clock is read anew for the sending, which keeps the send time from lying before the pairing.
    herald.PairWaitingWithHouse(Now());
    return SendDueMail(c.db, Now());
}

int Tick(Context& c) {
    // A waiting challenge due to meet a house knight meets him rather than ending.
    Herald(c.settings, c.db, c.catalogue).PairWaitingWithHouse(Now());
    // The pairing above cannot be left to Flush: Flush runs after the deadlines have ended the
    // waiting challenges, and returns before pairing when the transport does not start.
    const TickCount n = RunDeadlines(c.settings, c.db, Now());
    // Flushing last gives the reminders and notices just queued their first chance to leave in the
    // same run.
    const int sent = Flush(c);
    std::printf("%d reminded, %d expired, %d unpaired ended, %d sent\n", n.reminded, n.expired,
                n.unpaired, sent);
    return kExitOk;
}

// The exit status is the answer to the mail server: 65 says the input is not mail, 75 asks for
// another delivery, and 0 means the herald has taken the mail and it need not come again.
int Deliver(Context& c) {
    size_t total = 0;
    // At most kMessageMax + 1 bytes kept; the rest is counted and dropped, so the mail
    // server is never left writing into a closed pipe.
    std::vector<uint8_t> message = ReadPrefixOf(STDIN_FILENO, kMessageMax + 1, total);
    Herald herald(c.settings, c.db, c.catalogue);
    try {
        // total is the full size of the input, even when message holds less. The one byte kept
        // beyond kMessageMax tells a mail of exactly the limit from a longer one.
        if (herald.HandleMail(message, total, Now()) == Taken::NotMail) return kExitNotMail;
    } catch (const StoreError& e) {
        // Nothing of the mail was kept: the mail server delivers it again later.
        HeraldLog("mail not taken, to be delivered again: %s", e.what());
        std::fprintf(stderr, "tiltmatch-herald: %s\n", e.what());
        return kExitTempFail;
    }
    // The mail is taken by now, so trouble with sending must not change the status: 75 here would
    // make the server deliver the same mail a second time.
    try {
        Flush(c);
    } catch (const StoreError& e) {
        HeraldLog("queue not sent now: %s", e.what());
    }
    return kExitOk;
}

// One pass over new/: every mail taken is moved to cur/. False when the database could
// not be reached (the mail stays in new/ for the next pass).
bool TakeMaildir(Context& c, const std::string& dir) {
    // The names are collected before any file is moved, because renaming entries out of a folder
    // during iteration leaves it unspecified which of them are still seen.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir + "new", ec))
        // Dot files and ".part" files are still being written by whoever delivers them.
        if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.' &&
            e.path().extension() != ".part")
            files.push_back(e.path());
    // Maildir names usually begin with the delivery time, so sorting by name takes the mails
    // roughly in order of arrival; a directory listing has no useful order.
    std::sort(files.begin(), files.end());
    Herald herald(c.settings, c.db, c.catalogue);
    for (const auto& path : files) {
        // Asked between two mails, so the current one is handled and moved before a stop takes
        // effect. The rest wait in new/, and the result is true because the database did not fail.
        if (StopAsked()) return true;
        size_t total = 0;
        const auto data = ReadFilePrefix(path.string(), kMessageMax + 1, total);
        // A file that cannot be read, for instance because another process moved it after the
        // listing, is passed over without ending the pass.
        if (!data) continue;
        try {
            // The result is not looked at: a file that is not mail goes to cur/ like the others,
            // or each pass would meet it again.
            herald.HandleMail(*data, total, Now());
        } catch (const StoreError& e) {
            HeraldLog("%s left in new/: %s", path.filename().c_str(), e.what());
            return false;
        }
        std::string name = path.filename().string();
        // In cur/ a Maildir name carries its flags after ":2,", and S marks a mail as seen.
        // "1700000000.M1.host" becomes "1700000000.M1.host:2,S"; a name that already has flags
        // keeps them.
        if (name.find(":2,") == std::string::npos) name += ":2,S";
        // The move follows HandleMail, so a crash between the two leaves the mail in new/ to be
        // taken again instead of hiding it in cur/ unhandled.
        std::filesystem::rename(path, dir + "cur/" + name, ec);
        if (ec) HeraldLog("cannot move %s to cur/: %s", path.c_str(), ec.message().c_str());
    }
    return true;
}

int Maildir(Context& c, std::string dir, bool watch) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::error_code ec;
    // Errors in making the folders are not looked at one by one; the check on new/ below decides
    // whether the path can be used.
    for (const char* sub : {"new", "cur", "tmp"})
        std::filesystem::create_directories(dir + sub, ec);
    if (!std::filesystem::is_directory(dir + "new", ec)) {
        std::fprintf(stderr, "tiltmatch-herald: %s is no Maildir\n", dir.c_str());
        return kExitUsage;
    }
    if (!watch) {
        bool ok = TakeMaildir(c, dir);
        try {
            Flush(c);
        } catch (const StoreError& e) {
            HeraldLog("queue not sent now: %s", e.what());
        }
        return ok ? kExitOk : kExitTempFail;
    }
    // Non-blocking, so that the loop emptying the descriptor after a wake-up ends when nothing is
    // left to read instead of hanging there.
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // IN_MOVED_TO catches mail written elsewhere and renamed into new/, IN_CLOSE_WRITE mail
    // written straight into it. The watch is set before the first pass, so a mail arriving during
    // that pass leaves an event that cuts the next sleep short.
    if (fd < 0 || inotify_add_watch(fd, (dir + "new").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        std::fprintf(stderr, "tiltmatch-herald: cannot watch %snew\n", dir.c_str());
        if (fd >= 0) ::close(fd);
        return kExitTempFail;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // The stop signals are let in only while it waits: one that came during a pass, after
    // the loop looked, would otherwise be slept through until the next mail or the hour.
    sigset_t stops, waiting;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    // waiting receives the mask in force before this call. The stop signals are then taken out of
    // it, in case the parent process had blocked them, since ppoll sleeps with this mask.
    sigprocmask(SIG_BLOCK, &stops, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    HeraldLog("watching %s", dir.c_str());
    // When to try again after a failed pass. It outlives the round, so a sleep ended early by new
    // mail does not lose the retry; 0 means none is pending.
    int64_t retryAt = 0;
    while (!g_stop) {
        bool ok = TakeMaildir(c, dir);
        // An hour is the longest sleep, and the steps below can only shorten it. A time already
        // past gives 1, which keeps the loop from spinning: mail due 10 seconds ago waits 1
        // second, mail due in 7200 seconds waits 3600 and is looked at again.
        int64_t wait = 3600;
        try {
            Flush(c);
            if (auto next = NextDueAt(c.db)) wait = std::clamp<int64_t>(*next - Now(), 1, 3600);
            Herald herald(c.settings, c.db, c.catalogue);
            if (auto pair = herald.NextPairingAt())
                wait = std::min(wait, std::clamp<int64_t>(*pair - Now(), 1, 3600));
        } catch (const StoreError& e) {
            HeraldLog("queue not sent now: %s", e.what());
            wait = 30;
        }
        // A database that could not be reached is tried again soon.
        if (!ok) retryAt = Now() + 30;
        // A pass that failed at 1000 sets retryAt to 1030, so a planned sleep of 3600 seconds
        // shrinks to 30.
        if (retryAt > Now()) wait = std::min<int64_t>(wait, retryAt - Now());
        if (StopAsked()) break;
        pollfd p{fd, POLLIN, 0};
        const timespec timeout{static_cast<time_t>(wait), 0};
        // ppoll puts the waiting mask in place and goes to sleep as one step. A stop signal that
        // arrived after the last look is delivered here: OnSignal sets g_stop, the call returns
        // early and the loop condition ends the watch.
        int r = ::ppoll(&p, 1, &timeout, &waiting);
        if (r > 0) {
            char events[4096];
            // The events' content does not matter, as the next pass lists the whole folder. They
            // must still be read, or the descriptor would stay readable and ppoll would return at
            // once each time.
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }
    ::close(fd);
    HeraldLog("stopped watching %s", dir.c_str());
    return kExitOk;
}

int Status(Context& c) {
    auto count = [&](const char* sql) {
        // COUNT(*) yields exactly one row even for an empty table, so the result of Step needs no
        // check.
        Statement s(c.db, sql);
        s.Step();
        return static_cast<long long>(s.Int(0));
    };
    std::printf("Herald %s, database %s (schema %d)\n", c.settings.address.c_str(),
                Database::Printable(c.settings.database).c_str(), Database::SchemaVersion());
    std::printf("Players:  %lld\n", count("SELECT COUNT(*) FROM players"));
    // The three numbers need not add up to all matches: those ended by RunDeadlines are in state
    // 'withdrawn' and appear in none of them.
    std::printf("Matches:  %lld open, %lld waiting for an opponent, %lld decided\n",
                count("SELECT COUNT(*) FROM matches WHERE state = 'open'"),
                count("SELECT COUNT(*) FROM matches WHERE state = 'queued'"),
                count("SELECT COUNT(*) FROM matches WHERE state = 'decided'"));
    // The number in brackets is part of the waiting mails, not an addition: "5 waiting to be sent
    // (2 failed before)" means five unsent mails in all.
    std::printf("Mail:     %lld taken, %lld sent, %lld waiting to be sent (%lld failed before)\n",
                count("SELECT COUNT(*) FROM messages"),
                count("SELECT COUNT(*) FROM outgoing WHERE sent_at IS NOT NULL"),
                count("SELECT COUNT(*) FROM outgoing WHERE sent_at IS NULL"),
                count("SELECT COUNT(*) FROM outgoing WHERE sent_at IS NULL AND attempts > 0"));
    return kExitOk;
}

int Players(Context& c) {
    Statement s(c.db,
                "SELECT alias, email, level, points, played, won FROM players ORDER BY alias");
    std::printf("%-17s  %-40s  %5s  %7s  %6s  %4s\n", "ALIAS", "ADDRESS", "LEVEL", "POINTS",
                "PLAYED", "WON");
    // Levels are counted from 0 in the database and from 1 on screen, so a stored 0 prints as 1.
    while (s.Step())
        std::printf("%-17s  %-40s  %5lld  %7lld  %6lld  %4lld\n", Printable(s.Text(0)).c_str(),
                    Printable(s.Text(1)).c_str(), static_cast<long long>(s.Int(2) + 1),
                    static_cast<long long>(s.Int(3)), static_cast<long long>(s.Int(4)),
                    static_cast<long long>(s.Int(5)));
    return kExitOk;
}

int Matches(Context& c, bool openOnly) {
    // The bound flag switches the filter: with 0 the condition holds for every row, with 1 only
    // open matches pass. An opponent need not be registered, so the LEFT JOIN keeps the match and
    // COALESCE falls back from alias to address to empty text.
    Statement s(c.db,
                "SELECT m.reference, m.state, p.alias, COALESCE(o.alias, m.opponent_email, ''), "
                "m.winner, m.created_at FROM matches m JOIN players p ON p.id = m.challenger "
                "LEFT JOIN players o ON o.email = m.opponent_email WHERE ? = 0 OR m.state = "
                "'open' ORDER BY m.created_at, m.reference");
    s.Bind(1, int64_t{openOnly ? 1 : 0});
    std::printf("%-10s  %-9s  %-16s  %-17s  %-17s  %s\n", "REFERENCE", "STATE", "CREATED",
                "CHALLENGER", "OPPONENT", "WINNER");
    while (s.Step()) {
        std::string winner = "-";
        // The winner column is read only for decided matches; the others show "-". Below zero is a
        // draw, 0 the challenger, anything above the opponent.
        if (s.Text(1) == "decided")
            winner = s.Int(4) < 0 ? "draw" : s.Int(4) == 0 ? "challenger" : "opponent";
        std::printf("%-10lld  %-9s  %-16s  %-17s  %-17s  %s\n", static_cast<long long>(s.Int(0)),
                    s.Text(1).c_str(), When(s.Int(5)).c_str(), Printable(s.Text(2)).c_str(),
                    Printable(s.Text(3)).c_str(), winner.c_str());
    }
    return kExitOk;
}

std::optional<int64_t> Number(const std::string& text) {
    // The whole text has to be a number: "42" gives 42, "42x" and "abc" give nothing. Empty text
    // needs its own test, because strtoll then leaves end on the terminator, just as after a
    // complete number.
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0) return std::nullopt;
    return v;
}

int Show(Context& c, const std::string& ref) {
    auto r = Number(ref);
    if (!r) {
        std::fprintf(stderr, "tiltmatch-herald: show needs a game reference\n");
        return kExitUsage;
    }
    Statement s(c.db,
                "SELECT m.state, p.alias, p.email, m.opponent_email, m.winner, m.created_at, "
                "m.decided_at FROM matches m JOIN players p ON p.id = m.challenger WHERE "
                "m.reference = ?");
    s.Bind(1, *r);
    if (!s.Step()) {
        std::fprintf(stderr, "tiltmatch-herald: no match has the reference %lld\n",
                     static_cast<long long>(*r));
        // Status 1 means a well-formed request that found nothing, as opposed to 64 for a bad
        // argument; Resend, Export and Forget keep to the same split.
        return 1;
    }
    std::printf("Match %lld: %s\n", static_cast<long long>(*r), s.Text(0).c_str());
    std::printf("  challenger  %s <%s>\n", Printable(s.Text(1)).c_str(),
                Printable(s.Text(2)).c_str());
    std::printf("  opponent    %s\n", Printable(s.Text(3)).c_str());
    std::printf("  created     %s\n", When(s.Int(5)).c_str());
    if (s.Text(0) == "decided") {
        std::printf("  decided     %s\n", When(s.Int(6)).c_str());
        std::printf("  winner      %s\n", s.Int(4) < 0    ? "none (drawn)"
                                          : s.Int(4) == 0 ? "the challenger"
                                                          : "the opponent");
    }
    // Ends the read before MailsOfMatch queries the same database. No column of s may be read
    // after this.
    s.Reset();
    std::printf("Mail:\n");
    for (const QueuedMail& m : MailsOfMatch(c.db, static_cast<int32_t>(*r)))
        std::printf("  #%lld  %-10s to %-40s %s\n", static_cast<long long>(m.id), m.kind.c_str(),
                    Printable(m.recipient).c_str(),
                    m.sentAt ? ("sent " + When(*m.sentAt)).c_str() : "not sent yet");
    return kExitOk;
}

int Resend(Context& c, const std::string& id) {
    auto n = Number(id);
    if (!n) {
        std::fprintf(stderr, "tiltmatch-herald: resend needs the number of an outgoing mail\n");
        return kExitUsage;
    }
    if (!RequeueMail(c.db, *n, Now())) {
        std::fprintf(stderr, "tiltmatch-herald: no outgoing mail has the number %lld\n",
                     static_cast<long long>(*n));
        return 1;
    }
    HeraldLog("mail #%lld queued again by the operator", static_cast<long long>(*n));
    Flush(c);
    // Looked up again after the flush, because Flush returns only a total that may concern other
    // mails; the stored sent time tells whether this one went out.
    std::optional<QueuedMail> m = FindMail(c.db, *n);
    std::printf("Mail #%lld %s\n", static_cast<long long>(*n),
                m && m->sentAt ? "sent" : "queued; it is sent as soon as the transport takes it");
    return kExitOk;
}

bool CheckAddress(const std::string& command, const std::string& address) {
    // Checked before the database is asked, so a malformed address gives a usage error and not the
    // answer that nothing is kept about it.
    if (IsSafeMailAddress(address)) return true;
    std::fprintf(stderr, "tiltmatch-herald: %s needs a mail address, not \"%s\"\n", command.c_str(),
                 Printable(address).c_str());
    return false;
}

int Export(Context& c, const std::string& address) {
    if (!CheckAddress("export", address)) return kExitUsage;
    std::optional<std::string> json = ExportAddress(c.db, address, Now());
    if (!json) {
        std::fprintf(stderr, "tiltmatch-herald: nothing is kept about %s\n",
                     Printable(address).c_str());
        return 1;
    }
    std::fputs(json->c_str(), stdout);
    return kExitOk;
}

int Forget(Context& c, const std::string& address) {
    if (!CheckAddress("forget", address)) return kExitUsage;
    const Forgotten f = ForgetAddress(c.settings, c.db, address, Now());
    if (!f.known) {
        std::fprintf(stderr, "tiltmatch-herald: nothing is kept about %s\n",
                     Printable(address).c_str());
        return 1;
    }
    std::printf(
        "Forgot %s: it stands as %s now; %d matches kept for the opponents, %d challenges "
        "withdrawn, %d mails removed, %d received messages anonymised\n",
        Printable(address).c_str(), f.pseudonym.c_str(), f.matchesKept, f.challengesWithdrawn,
        f.mailsRemoved, f.messagesAnonymised);
    // A notice to a challenger whose challenge ended goes with the next flush or tick.
    return kExitOk;
}

}  // namespace

int RunHerald(const std::vector<std::string>& args) {
    std::string config = DefaultHeraldConfigPath();
    bool verbose = false;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        // Options count only before the command: "--verbose status" sets the flag, "status
        // --verbose" passes it on in rest. A "--config" with nothing after it ends the loop and is
        // then refused as an unknown command.
        if (args[i] == "--config" && i + 1 < args.size()) {
            config = args[++i];
        } else if (args[i] == "--verbose") {
            verbose = true;
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    std::string command = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    static const char* kCommands[] = {"deliver", "maildir", "imap",    "flush", "tick",
                                      "status",  "players", "matches", "show",  "resend",
                                      "stats",   "export",  "forget"};
    // Done before anything is opened, so a mistyped command touches neither log nor database.
    if (std::find_if(std::begin(kCommands), std::end(kCommands),
                     [&](const char* k) { return command == k; }) == std::end(kCommands)) {
        std::fprintf(stderr, "tiltmatch-herald: unknown command \"%s\"\n%s", command.c_str(),
                     kUsage);
        return kExitUsage;
    }
    // flush and tick may pair waiting challenges with house knights, who need the
    // catalogue.
    bool takesMail = command == "deliver" || command == "maildir" || command == "imap" ||
                     command == "flush" || command == "tick";
    Context c;
    StartMime();
    int status = kExitOk;
    if (!Open(c, config, verbose, takesMail)) {
        // This covers broken settings too: with deliver, 75 tells the mail server to keep the mail
        // and try again later instead of bouncing it.
        status = kExitTempFail;
    } else {
        try {
            if (command == "deliver") {
                status = Deliver(c);
            } else if (command == "maildir") {
                // Flag and folder may come in either order: the first argument other than --watch
                // is the folder. Without one the status is 64 and no pass runs.
                bool watch = std::find(rest.begin(), rest.end(), "--watch") != rest.end();
                auto dir = std::find_if(rest.begin(), rest.end(),
                                        [](const std::string& a) { return a != "--watch"; });
                status = dir == rest.end() ? kExitUsage : Maildir(c, *dir, watch);
            } else if (command == "imap") {
                Herald herald(c.settings, c.db, c.catalogue);
                // The intake gets sending and time as callbacks, so it shares the transport
                // started by Flush and the clock that tests can set.
                status = RunImapIntake(c.settings, rest,
                                       {herald, c.db, [&] { Flush(c); }, [] { return Now(); }});
            } else if (command == "flush") {
                std::printf("%d sent\n", Flush(c));
            } else if (command == "tick") {
                status = Tick(c);
            } else if (command == "status") {
                status = Status(c);
            } else if (command == "players") {
                status = Players(c);
            } else if (command == "matches") {
                status = Matches(c, std::find(rest.begin(), rest.end(), "--open") != rest.end());
            } else if (command == "show") {
                status = rest.size() == 1 ? Show(c, rest[0]) : kExitUsage;
            } else if (command == "resend") {
                status = rest.size() == 1 ? Resend(c, rest[0]) : kExitUsage;
            } else if (command == "stats") {
                // One reading of the clock serves both calls, so the figures and their text refer
                // to the same moment.
                const int64_t now = Now();
                std::fputs(FormatStats(ReadStats(c.db, now), now).c_str(), stdout);
            } else if (command == "export") {
                status = rest.size() == 1 ? Export(c, rest[0]) : kExitUsage;
            } else if (command == "forget") {
                status = rest.size() == 1 ? Forget(c, rest[0]) : kExitUsage;
            }
        } catch (const StoreError& e) {
            std::fprintf(stderr, "tiltmatch-herald: %s\n", e.what());
            status = kExitTempFail;
        }
    }
    // Reached when Open failed, when the command ended in a StoreError and when all went well, so
    // the early exits belong above, before StartMime.
    c.db.Close();
    StopMime();
    CloseHeraldLog();
    return status;
}

}  // namespace cv::herald
