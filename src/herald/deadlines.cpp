/*
 * Applies the time limits to matches that are still waiting: unanswered challenges are reminded or
 * expired, and those that found no opponent are ended. RunDeadlines repeats one step function
 * through Each until it reports that nothing is due. A step handles one match in a transaction of
 * its own: it finds the oldest due, changes its row, queues the mails that go with it and commits.
 * The change must take the match out of the query that found it, or the repetition would not end.
 * Mail is only queued here, not sent.
 */
#include "herald/deadlines.h"

#include <ctime>
#include <optional>
#include <string>

#include "cvutil/cvu_text.h"
#include "herald/log.h"
#include "herald/mailbag.h"
#include "herald/roster.h"

namespace cv::herald {
namespace {

std::string Day(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

std::string Days(int64_t seconds) {
    // Adding half a unit before dividing rounds to the nearest: 36 hours are 129600 seconds, and
    // (129600 + 43200) / 86400 gives 2 days. Twelve hours already read as "1 day"; below that
    // hours are used, so 5400 seconds give "2 hours".
    const int64_t days = (seconds + 43200) / 86400;
    if (days >= 1) return std::to_string(days) + (days == 1 ? " day" : " days");
    const int64_t hours = (seconds + 1800) / 3600;
    return std::to_string(hours < 1 ? 1 : hours) + (hours == 1 ? " hour" : " hours");
}

// An address that said "stop" is never mailed unasked, not even to be reminded.
bool AsksForNoMail(Database& db, const std::string& email) {
    Statement s(db, "SELECT 1 FROM no_mail WHERE email = ?");
    s.Bind(1, std::string_view(email));
    return s.Step();
}

// The reference ties the mail to its match, which is how a later search by match finds it again.
void Queue(Database& db, const HeraldSettings& s, const char* kind, int32_t reference,
           const std::string& to, const std::string& subject, const std::string& body, int64_t now,
           std::vector<uint8_t> attachment = {}, std::string name = "") {
    QueueMail(db,
              NewMail(kind, reference, to, subject, body, std::move(attachment), std::move(name)),
              s.address, now);
}

struct OpenChallenge {
    int32_t reference = 0;
    Player challenger;
    std::string opponent;
    int64_t createdAt = 0;
};

// The oldest open, unended challenge created at or before `before` (and, for a
// reminder, not reminded yet and not already due to expire).
std::optional<OpenChallenge> OldestDue(Database& db, int64_t before, bool forReminder,
                                       int64_t expiresBefore) {
    // With a reminder after 3 days and expiry after 7, on day 10 `before` is day 7 and
    // `expiresBefore` day 3, so challenges made after day 3 and up to day 7 qualify. For an expiry
    // the second value is 0, which makes the bracket true, and the third has no effect.
    Statement s(db,
                "SELECT reference, challenger, opponent_email, created_at FROM matches WHERE "
                "state = 'open' AND ended = '' AND created_at <= ? AND (? = 0 OR (reminded_at "
                "IS NULL AND created_at > ?)) ORDER BY created_at, reference LIMIT 1");
    s.Bind(1, before).Bind(2, int64_t{forReminder ? 1 : 0}).Bind(3, expiresBefore);
    if (!s.Step()) return std::nullopt;
    OpenChallenge c;
    c.reference = static_cast<int32_t>(s.Int(0));
    const int64_t challengerId = s.Int(1);
    c.opponent = s.Text(2);
    c.createdAt = s.Int(3);
    // The columns are copied out first; the statement is then reset before FindPlayerById runs a
    // query of its own.
    s.Reset();
    std::optional<Player> p = FindPlayerById(db, challengerId);
    if (p) c.challenger = *p;
    return c;
}

// The challenge file as it was first relayed, so a knight who lost that mail can answer
// from the reminder.
std::optional<QueuedMail> RelayedChallenge(Database& db, int32_t reference) {
    // The first mail of the kind "challenge" is the one wanted. If there is none, the reminder
    // goes out without an attachment and with other instructions.
    for (QueuedMail& m : MailsOfMatch(db, reference))
        if (m.kind == "challenge") return std::move(m);
    return std::nullopt;
}

// One reminder; false when none is due.
bool RemindOne(const HeraldSettings& s, Database& db, int64_t now) {
    Transaction t(db);
    // With expiry switched off the bound is 0, and since creation times lie above 0 it then
    // excludes nothing.
    const int64_t expiresBefore = s.expireAfter > 0 ? now - s.expireAfter : 0;
    auto c = OldestDue(db, now - s.remindAfter, true, expiresBefore);
    if (!c) return false;
    // The update repeats the conditions of the search, so it changes a row only if the challenge
    // is still open and not yet reminded. Any count but 1 returns before a mail is queued or the
    // transaction committed.
    Statement mark(db,
                   "UPDATE matches SET reminded_at = ? WHERE reference = ? AND state = 'open' AND "
                   "ended = '' AND reminded_at IS NULL");
    mark.Bind(1, now).Bind(2, int64_t{c->reference}).Run();
    if (db.Changes() != 1) return false;
    // An opponent who wants no mail is still marked as reminded. Without the mark OldestDue would
    // find the same challenge again, and Each would go round without end.
    const bool quiet = AsksForNoMail(db, c->opponent);
    if (!quiet) {
        std::string body = c->challenger.alias +
                           " challenged you to a joust at Corvane Tiltmatch! " +
                           Days(now - c->createdAt) + " ago and still awaits your answer (game " +
                           "reference " + std::to_string(c->reference) + ").\n\n";
        if (s.expireAfter > 0)
            body += "The challenge expires unplayed on " + Day(c->createdAt + s.expireAfter) +
                    " if no response has arrived by then.\n\n";
        std::vector<uint8_t> file;
        std::string name;
        if (auto relayed = RelayedChallenge(db, c->reference)) {
            file = std::move(relayed->attachment);
            name = relayed->attachmentName;
        }
        // The wording depends on whether there is a file, so this has to be settled before the
        // file is moved into the mail below.
        body += file.empty() ? "Open the challenge mail you received with Corvane Tiltmatch to "
                               "answer it.\n"
                             : "To answer, open the attached file with Corvane Tiltmatch, choose "
                               "your equipment and moves, and send your response.\n";
        Queue(db, s, "reminder", c->reference, c->opponent,
              "Corvane Tiltmatch reminder: " + c->challenger.alias + " awaits your answer", body,
              now, std::move(file), name);
    }
    t.Commit();
    HeraldLog("match %d: %s reminded to answer%s", c->reference, Printable(c->opponent).c_str(),
              quiet ? " (not mailed: asked for no mail)" : "");
    return true;
}

// One expiry; false when none is due.
bool ExpireOne(const HeraldSettings& s, Database& db, int64_t now) {
    Transaction t(db);
    auto c = OldestDue(db, now - s.expireAfter, false, 0);
    if (!c) return false;
    // The new state takes the match out of OldestDue's search, and `ended` keeps the reason. The
    // update shares a transaction with the notices, so the expiry is not committed before they are
    // queued.
    Statement end(db,
                  "UPDATE matches SET state = 'withdrawn', ended = ? WHERE reference = ? AND "
                  "state = 'open' AND ended = ''");
    end.Bind(1, kEndedExpired).Bind(2, int64_t{c->reference}).Run();
    if (db.Changes() != 1) return false;
    const std::string ref = std::to_string(c->reference);
    const std::string waited = Days(now - c->createdAt);
    // A challenger without an address gets no notice, but the challenge expires all the same.
    if (!c->challenger.email.empty())
        Queue(db, s, "notice", c->reference, c->challenger.email,
              "Corvane Tiltmatch: your challenge to " + c->opponent + " has expired",
              "Your challenge to " + c->opponent + " (game reference " + ref +
                  ") was not answered in " + waited +
                  " and has expired unplayed; nothing was won or lost.\n\nSend a new challenge "
                  "from the game whenever you like.\n",
              now);
    if (!AsksForNoMail(db, c->opponent))
        Queue(db, s, "notice", c->reference, c->opponent,
              "Corvane Tiltmatch: the challenge from " + c->challenger.alias + " has expired",
              "The challenge from " + c->challenger.alias + " (game reference " + ref +
                  ") was not answered in " + waited +
                  " and has expired unplayed; a response to it is no longer taken.\n",
              now);
    t.Commit();
    HeraldLog("match %d expired unanswered after %s", c->reference, waited.c_str());
    return true;
}

// One waiting "Find Me An Opponent" past its delay; false when none is due.
bool EndUnpairedOne(const HeraldSettings& s, Database& db, int64_t now) {
    Transaction t(db);
    // A 'queued' match has no opponent to tell, so only the challenger is written to. The other
    // two steps look at 'open' matches, so they do not compete for these rows.
    Statement q(db,
                "SELECT reference, challenger, created_at FROM matches WHERE state = 'queued' AND "
                "created_at <= ? ORDER BY created_at, reference LIMIT 1");
    q.Bind(1, now - s.findOpponentExpireAfter);
    if (!q.Step()) return false;
    const int32_t reference = static_cast<int32_t>(q.Int(0));
    const int64_t challengerId = q.Int(1);
    const int64_t createdAt = q.Int(2);
    q.Reset();
    Statement end(db,
                  "UPDATE matches SET state = 'withdrawn', ended = ? WHERE reference = ? AND "
                  "state = 'queued'");
    end.Bind(1, kEndedUnpaired).Bind(2, int64_t{reference}).Run();
    if (db.Changes() != 1) return false;
    const std::string waited = Days(now - createdAt);
    const std::optional<Player> challenger = FindPlayerById(db, challengerId);
    // The match ends even when the challenger's record is gone or has no address; only the notice
    // is left out.
    if (challenger && !challenger->email.empty())
        Queue(db, s, "notice", reference, challenger->email,
              "Corvane Tiltmatch: no opponent was found for your challenge",
              "Your challenge (game reference " + std::to_string(reference) + ") waited " + waited +
                  " for an opponent near your level, but no other knight asked for one; it "
                  "has ended unplayed and nothing was won or lost.\n\nSend a new challenge "
                  "whenever you like, or challenge a knight by his alias or address.\n",
              now);
    t.Commit();
    HeraldLog("match %d: no opponent found in %s; ended", reference, waited.c_str());
    return true;
}

template <class One>
int Each(One&& one) {
    // Counts the calls that dealt with a match; the first false ends the loop. Work already
    // committed stays done if a later call throws.
    int n = 0;
    while (RetryConflicts(one)) ++n;
    return n;
}

}  // namespace

// A delay of 0 or less switches its step off. The steps share one `now`, so the limits meet
// without a gap: a challenge exactly expireAfter seconds old expires, while one a second younger
// can still be reminded.
TickCount RunDeadlines(const HeraldSettings& settings, Database& db, int64_t now) {
    TickCount count;
    // Expiries first: a challenge past both delays ends without a reminder first.
    if (settings.expireAfter > 0)
        count.expired = Each([&] { return ExpireOne(settings, db, now); });
    if (settings.remindAfter > 0)
        count.reminded = Each([&] { return RemindOne(settings, db, now); });
    if (settings.findOpponentExpireAfter > 0)
        count.unpaired = Each([&] { return EndUnpairedOne(settings, db, now); });
    return count;
}

}  // namespace cv::herald
