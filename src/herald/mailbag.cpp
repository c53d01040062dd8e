#include "herald/mailbag.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "herald/log.h"
#include "mail/mail_client.h"
#include "mail/mail_mime.h"

namespace cv::herald {
namespace {

// A claim older than this is taken over even when its process seems alive (a pid that
// was used again).
constexpr int64_t kClaimLifetime = 600;
// How long a process that sent a mail waits for the database to mark it sent.
constexpr std::chrono::seconds kOutcomePatience{30};

constexpr const char* kMailColumns =
    "id, kind, reference, recipient, subject, body, attachment, attachment_name, message_id, "
    "created_at, attempts, next_attempt_at, sent_at, last_error";

QueuedMail FromRow(const Statement& s) {
    QueuedMail m;
    m.id = s.Int(0);
    m.kind = s.Text(1);
    m.reference = static_cast<int32_t>(s.Int(2));
    m.recipient = s.Text(3);
    m.subject = s.Text(4);
    m.body = s.Text(5);
    if (!s.IsNull(6)) m.attachment = s.Blob(6);
    m.attachmentName = s.Text(7);
    m.messageId = s.Text(8);
    m.createdAt = s.Int(9);
    m.attempts = static_cast<int>(s.Int(10));
    m.nextAttemptAt = s.Int(11);
    if (!s.IsNull(12)) m.sentAt = s.Int(12);
    m.lastError = s.Text(13);
    return m;
}

bool TryClaim(Database& db, int64_t id, int64_t now);

bool ClaimantAlive(int64_t pid) {
    if (pid <= 0) return false;
    if (pid == ::getpid()) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Takes the mail for this process; false when another live process holds it (or took
// it in the same moment).
bool Claim(Database& db, int64_t id, int64_t now) {
    try {
        return TryClaim(db, id, now);
    } catch (const StoreError& e) {
        if (e.Conflict()) return false;
        throw;
    }
}

bool TryClaim(Database& db, int64_t id, int64_t now) {
    Transaction t(db);
    Statement read(db, "SELECT claimed_by, claimed_at, sent_at FROM outgoing WHERE id = ?");
    read.Bind(1, id);
    if (!read.Step() || !read.IsNull(2)) return false;
    int64_t by = read.IsNull(0) ? 0 : read.Int(0);
    int64_t at = read.IsNull(1) ? 0 : read.Int(1);
    if (by != 0 && by != ::getpid() && ClaimantAlive(by) && now - at < kClaimLifetime) return false;
    read.Reset();
    Statement claim(db, "UPDATE outgoing SET claimed_by = ?, claimed_at = ? WHERE id = ?");
    claim.Bind(1, int64_t{::getpid()}).Bind(2, now).Bind(3, id).Run();
    t.Commit();
    return true;
}

}  // namespace

int64_t RetryPause(int failures) {
    int64_t pause = 60;
    for (int i = 1; i < failures && pause < 6 * 3600; ++i) pause *= 2;
    return std::min<int64_t>(pause, 6 * 3600);
}

QueuedMail NewMail(std::string kind, int32_t reference, std::string to, std::string subject,
                   std::string body, std::vector<uint8_t> attachment, std::string attachmentName) {
    QueuedMail m;
    m.kind = std::move(kind);
    m.reference = reference;
    m.recipient = std::move(to);
    m.subject = std::move(subject);
    m.body = std::move(body);
    m.attachment = std::move(attachment);
    m.attachmentName = std::move(attachmentName);
    return m;
}

int64_t QueueMail(Database& db, QueuedMail mail, const std::string& heraldAddress, int64_t now) {
    std::string domain = heraldAddress.substr(heraldAddress.find('@') + 1);
    if (mail.messageId.empty())
        mail.messageId =
            "<herald." + std::to_string(now) + "." + RandomHex(20) + "@" + domain + ">";
    // Claimed by this process from the start: it sends the mail as soon as the
    // transaction that made it has committed, and the others leave it alone unless this
    // process dies first.
    Statement s(db,
                "INSERT INTO outgoing (kind, reference, recipient, subject, body, attachment, "
                "attachment_name, message_id, created_at, next_attempt_at, claimed_by, "
                "claimed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    s.Bind(1, std::string_view(mail.kind))
        .Bind(2, int64_t{mail.reference})
        .Bind(3, std::string_view(mail.recipient))
        .Bind(4, std::string_view(mail.subject))
        .Bind(5, std::string_view(mail.body));
    if (mail.attachment.empty())
        s.BindNull(6);
    else
        s.Bind(6, std::span<const uint8_t>(mail.attachment));
    s.Bind(7, std::string_view(mail.attachmentName))
        .Bind(8, std::string_view(mail.messageId))
        .Bind(9, now)
        .Bind(10, now)
        .Bind(11, int64_t{::getpid()})
        .Bind(12, now);
    if (!s.Step()) throw StoreError("database: the queued mail got no number", false);
    return s.Int(0);
}

namespace {

// What became of one mail: sent, or failed and due again later.
struct SendOutcome {
    int64_t id = 0;
    bool sent = false;
    int attempts = 0;
    std::string error;
};

// The mark that says so, right after the transport answered: a mail sent and not marked
// goes again (with its Message-ID) once this process is gone. Such a mark need not wait
// for the disk, and a database that is away for a moment is waited for a while, the
// mail staying claimed by this process meanwhile.
void RecordOutcome(Database& db, const SendOutcome& o, int64_t now) {
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        try {
            RetryConflicts([&] {
                Transaction t(db, Transaction::Durability::Relaxed);
                if (o.sent) {
                    Statement done(db,
                                   "UPDATE outgoing SET sent_at = ?, attempts = attempts + 1, "
                                   "claimed_by = NULL, last_error = NULL WHERE id = ?");
                    done.Bind(1, now).Bind(2, o.id).Run();
                } else {
                    Statement failed(db,
                                     "UPDATE outgoing SET attempts = attempts + 1, "
                                     "next_attempt_at = ?, claimed_by = NULL, last_error = ? "
                                     "WHERE id = ?");
                    failed.Bind(1, now + RetryPause(o.attempts + 1))
                        .Bind(2, o.error)
                        .Bind(3, o.id)
                        .Run();
                }
                t.Commit();
                return true;
            });
            return;
        } catch (const StoreError& e) {
            if (!e.Busy() || std::chrono::steady_clock::now() - started > kOutcomePatience) throw;
            HeraldLog("mail #%lld %s, not yet marked so: %s", static_cast<long long>(o.id),
                      o.sent ? "sent" : "not sent", e.what());
        }
        timespec pause{0, 500 * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

int SendDueMail(Database& db, int64_t now) {
    struct Due {
        int64_t id, by, at;
    };
    std::vector<Due> due;
    {
        Statement s(db,
                    "SELECT id, claimed_by, claimed_at FROM outgoing WHERE sent_at IS NULL AND "
                    "next_attempt_at <= ? ORDER BY id");
        s.Bind(1, now);
        while (s.Step())
            due.push_back({s.Int(0), s.IsNull(1) ? 0 : s.Int(1), s.IsNull(2) ? 0 : s.Int(2)});
    }
    int sent = 0;
    for (const Due& d : due) {
        // A mail its maker is sending right now is left to it without asking the
        // database; this process's own were claimed when they were made.
        const bool mine = d.by == ::getpid();
        if (!mine && d.by != 0 && ClaimantAlive(d.by) && now - d.at < kClaimLifetime) continue;
        if (!mine && !Claim(db, d.id, now)) continue;
        std::optional<QueuedMail> m = FindMail(db, d.id);
        if (!m || m->sentAt) continue;
        OutgoingMail out;
        out.recipient = m->recipient;
        out.subject = m->subject;
        out.body = m->body;
        out.hasAttachment = !m->attachment.empty();
        if (out.hasAttachment) {
            out.attachment.fileName = m->attachmentName;
            out.attachment.mediaType = "application/x-cvdf";
            out.attachment.bytes = m->attachment;
        }
        out.tag.kind = m->kind;
        out.tag.gameReference = m->reference;
        out.tag.fromName = "Corvane Tiltmatch Herald";
        out.tag.messageId = m->messageId;
        Result result = SendMail(out);
        SendOutcome o;
        o.id = d.id;
        o.sent = result.Ok();
        o.attempts = m->attempts;
        if (result.Ok()) {
            ++sent;
            HeraldLog("sent %s #%lld to %s", m->kind.c_str(), static_cast<long long>(d.id),
                      Printable(m->recipient).c_str());
        } else {
            o.error = result.text;
            HeraldLog("could not send %s #%lld to %s (%s); retried later", m->kind.c_str(),
                      static_cast<long long>(d.id), Printable(m->recipient).c_str(),
                      Printable(result.text).c_str());
        }
        RecordOutcome(db, o, now);
    }
    return sent;
}

std::optional<int64_t> NextDueAt(Database& db) {
    Statement s(db, "SELECT MIN(next_attempt_at) FROM outgoing WHERE sent_at IS NULL");
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Int(0);
}

std::optional<int64_t> FindMailByMessageId(Database& db, const std::string& messageId) {
    Statement s(db, "SELECT id FROM outgoing WHERE message_id = ?");
    s.Bind(1, std::string_view(messageId));
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

bool RequeueMail(Database& db, int64_t id, int64_t now) {
    Statement s(db,
                "UPDATE outgoing SET sent_at = NULL, next_attempt_at = ?, claimed_by = NULL "
                "WHERE id = ?");
    s.Bind(1, now).Bind(2, id).Run();
    return db.Changes() == 1;
}

std::vector<QueuedMail> MailsOfMatch(Database& db, int32_t reference) {
    std::string sql =
        std::string("SELECT ") + kMailColumns + " FROM outgoing WHERE reference = ? ORDER BY id";
    Statement s(db, sql.c_str());
    s.Bind(1, int64_t{reference});
    std::vector<QueuedMail> out;
    while (s.Step()) out.push_back(FromRow(s));
    return out;
}

std::optional<QueuedMail> FindMail(Database& db, int64_t id) {
    std::string sql = std::string("SELECT ") + kMailColumns + " FROM outgoing WHERE id = ?";
    Statement s(db, sql.c_str());
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return FromRow(s);
}

}  // namespace cv::herald
