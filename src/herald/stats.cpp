/*
 * Collects counts from the players, matches and outgoing tables and renders them as text.
 * ReadStats runs the SQL and fills a HeraldStats; FormatStats works from that struct alone. Both
 * take the current time in epoch seconds, and given the same value the day list and the printed
 * age agree.
 */
#include "herald/stats.h"

#include <ctime>

#include "cvutil/cvu_text.h"

namespace cv::herald {
namespace {

constexpr int64_t kDay = 24 * 3600;

// COUNT(*) yields one row even for an empty table, so the result of Step needs no check.
int64_t Count(Database& db, const char* sql) {
    Statement s(db, sql);
    s.Step();
    return s.Int(0);
}

std::string Date(int64_t t, const char* format) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// The unit changes only at two of the next one, so rounding down never prints "1 min" or "1 days":
// 119 gives "119 s", 120 gives "2 min", 172800 gives "2 days".
std::string Age(int64_t seconds) {
    if (seconds < 120) return std::to_string(seconds < 0 ? 0 : seconds) + " s";
    if (seconds < 7200) return std::to_string(seconds / 60) + " min";
    if (seconds < 2 * kDay) return std::to_string(seconds / 3600) + " h";
    return std::to_string(seconds / kDay) + " days";
}

}  // namespace

HeraldStats ReadStats(Database& db, int64_t now, int days) {
    HeraldStats s;
    s.players = Count(db, "SELECT COUNT(*) FROM players");
    s.awaitingAnswer = Count(db, "SELECT COUNT(*) FROM matches WHERE state = 'open'");
    s.awaitingOpponent = Count(db, "SELECT COUNT(*) FROM matches WHERE state = 'queued'");
    // Integer division cuts to UTC midnight: now = 1000000 gives today = 950400, and days = 7
    // gives first = 432000, the start of day 5.
    const int64_t today = now / kDay * kDay;
    const int64_t first = today - (days - 1) * kDay;
    // GROUP BY returns no row for a day without decided matches, so each day starts here with
    // zero.
    for (int i = 0; i < days; ++i) s.days.push_back({first + i * kDay, 0});
    {
        Statement d(db,
                    "SELECT decided_at / 86400, COUNT(*) FROM matches WHERE state = 'decided' AND "
                    "decided_at >= ? GROUP BY decided_at / 86400");
        d.Bind(1, first);
        while (d.Step()) {
            // With first on day 5, a row for day 8 lands at index 3. The query has no upper bound,
            // so the check below drops matches dated after today.
            const int64_t index = d.Int(0) - first / kDay;
            if (index >= 0 && index < days) s.days[static_cast<size_t>(index)].decided = d.Int(1);
        }
    }
    s.queued = Count(db, "SELECT COUNT(*) FROM outgoing WHERE sent_at IS NULL");
    s.queuedFailed =
        Count(db, "SELECT COUNT(*) FROM outgoing WHERE sent_at IS NULL AND attempts > 0");
    // The id breaks ties between equal times. A NULL last_error becomes empty text, which
    // FormatStats leaves out.
    Statement o(db,
                "SELECT id, created_at, attempts, kind, recipient, COALESCE(last_error, '') FROM "
                "outgoing WHERE sent_at IS NULL ORDER BY created_at, id LIMIT 1");
    if (o.Step())
        s.oldestUnsent = HeraldStats::Oldest{o.Int(0),  o.Int(1),  static_cast<int>(o.Int(2)),
                                             o.Text(3), o.Text(4), o.Text(5)};
    return s;
}

std::string FormatStats(const HeraldStats& s, int64_t now) {
    std::string out;
    out += "Players:          " + std::to_string(s.players) + "\n";
    out += "Open challenges:  " + std::to_string(s.awaitingAnswer) + " waiting for an answer, " +
           std::to_string(s.awaitingOpponent) + " waiting for an opponent\n";
    out += "Matches decided per day (UTC):\n";
    for (const auto& d : s.days)
        out += "  " + Date(d.start, "%Y-%m-%d") + "  " + std::to_string(d.decided) + "\n";
    out += "Outgoing queue:   " + std::to_string(s.queued) + " waiting to be sent (" +
           std::to_string(s.queuedFailed) + " failed before)\n";
    if (!s.oldestUnsent) {
        out += "Oldest unsent:    none\n";
    } else {
        const auto& m = *s.oldestUnsent;
        out += "Oldest unsent:    #" + std::to_string(m.id) + " " + m.kind + " to " +
               Printable(m.recipient) + ", queued " + Date(m.createdAt, "%Y-%m-%d %H:%M UTC") +
               " (" + Age(now - m.createdAt) + " ago), " + std::to_string(m.attempts) +
               " attempts" + (m.lastError.empty() ? "" : "; last: " + Printable(m.lastError)) +
               "\n";
    }
    return out;
}

}  // namespace cv::herald
