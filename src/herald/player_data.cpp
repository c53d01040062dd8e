/*
 * Answers two requests about one mail address: an export of what the database holds on it, as
 * JSON, and a forgetting that replaces or deletes it. The export walks the tables in one
 * transaction and yields nothing if none of them knows the address. The forgetting also runs in
 * one transaction, repeated as a whole on a conflict, and puts a pseudonym where the address
 * stood. Its steps depend on their order: rows are found by the old address and alias, so those
 * are overwritten only after the statements that search by them.
 */
#include "herald/player_data.h"

#include <ctime>
#include <utility>
#include <vector>

#include "cvutil/cvu_json.h"
#include "cvutil/cvu_text.h"
#include "herald/house.h"
#include "herald/log.h"
#include "herald/mailbag.h"
#include "herald/roster.h"
#include "mail/mail_mime.h"

namespace cv::herald {
namespace {

constexpr const char* kEndedForgotten = "forgotten";
// The .invalid top-level domain is reserved and never resolves, so mail to a pseudonym can reach
// nobody.
constexpr const char* kForgottenDomain = "@forgotten.invalid";

std::string Iso(int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Writes only the value; the caller must have written the key just before.
void TimeOrNull(JsonWriter& j, const Statement& s, int column) {
    if (s.IsNull(column))
        j.Null();
    else
        j.String(Iso(s.Int(column)));
}

// A LIKE pattern that finds text anywhere, its wildcards taken literally.
std::string Containing(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        // Without the backslash an underscore would match any one character: a_b becomes %a\_b%,
        // which finds a_b but not axb. The query must name the backslash in its ESCAPE clause for
        // this to work.
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

void WritePlayer(JsonWriter& j, Database& db, const Player& p) {
    // Indexed by equipment kind, so the names must stay in the order of p.equipment and number at
    // least kEquipmentKinds.
    static const char* kKinds[] = {"lance", "shield", "armour", "horse"};
    j.BeginObject();
    j.Key("alias").String(p.alias);
    j.Key("address").String(p.email);
    j.Key("country").Number(p.country);
    j.Key("age_group").Number(p.ageGroup);
    j.Key("gender").Number(p.gender);
    j.Key("character").Number(p.character);
    // Levels are stored from 0 and shown from 1: a stored 0 is exported as 1. The slot numbers
    // below are shifted the same way.
    j.Key("level").Number(p.level + 1);
    j.Key("points").Number(p.points);
    j.Key("training_tokens").Number(p.tokens);
    j.Key("matches_played").Number(p.played);
    j.Key("matches_won").Number(p.won);
    j.Key("attributes").BeginArray();
    for (uint8_t a : p.attributes) j.Number(a);
    j.EndArray();
    j.Key("equipment").BeginArray();
    for (int kind = 0; kind < kEquipmentKinds; ++kind)
        for (int slot = 0; slot < 2; ++slot) {
            const EquipmentItem& item = p.equipment[kind][slot];
            // Empty slots are left out, so a position in the array says nothing; each item carries
            // its own kind and slot.
            if (item.Number == kEmptyItem) continue;
            j.BeginObject();
            j.Key("kind").String(kKinds[kind]);
            j.Key("slot").Number(slot + 1);
            j.Key("item").Number(item.Number);
            j.Key("name").String(item.Name.View());
            j.EndObject();
        }
    j.EndArray();
    Statement r(db, "SELECT registered_at FROM players WHERE id = ?");
    r.Bind(1, p.id);
    j.Key("registered_at");
    if (r.Step())
        j.String(Iso(r.Int(0)));
    else
        j.Null();
    j.EndObject();
}

// Fills one array from a query; true when it had a row.
template <class Row>
bool WriteRows(JsonWriter& j, const char* key, Statement& s, Row&& row) {
    bool any = false;
    // The array is written even when the query has no rows, so the key is there in every export.
    // The callback writes keys and values only, as the object around each row is opened and closed
    // here.
    j.Key(key).BeginArray();
    while (s.Step()) {
        any = true;
        j.BeginObject();
        row(s);
        j.EndObject();
    }
    j.EndArray();
    return any;
}

}  // namespace

std::optional<std::string> ExportAddress(Database& db, const std::string& address, int64_t now) {
    // One transaction: one consistent picture, even while mail is being taken.
    Transaction t(db);
    JsonWriter j;
    j.BeginObject();
    j.Key("address").String(address);
    j.Key("exported_at").String(Iso(now));
    const std::optional<Player> p = FindPlayerByEmail(db, address);
    // Becomes true as soon as one section finds something. The sections are joined with |=, which
    // always evaluates its right side; a short-circuiting || would leave out the arrays after the
    // first hit.
    bool known = p.has_value();
    j.Key("player");
    if (p)
        WritePlayer(j, db, *p);
    else
        j.Null();

    // An address can have matches or mail without being a registered player. The -1 then stands in
    // for the player id, so that matches are found through opponent_email alone.
    const int64_t id = p ? p->id : -1;
    {
        // The left join keeps matches whose opponent never registered; COALESCE then gives his
        // address in place of an alias. The challenger is joined strictly, so his players row must
        // exist for the match to appear.
        Statement s(db,
                    "SELECT m.reference, m.state, m.ended, m.created_at, m.decided_at, m.winner, "
                    "m.challenger, c.alias, COALESCE(o.alias, m.opponent_email, '') FROM matches "
                    "m JOIN players c ON c.id = m.challenger LEFT JOIN players o ON o.email = "
                    "m.opponent_email WHERE m.challenger = ? OR m.opponent_email = ? ORDER BY "
                    "m.created_at, m.reference");
        s.Bind(1, id).Bind(2, std::string_view(address));
        known |= WriteRows(j, "matches", s, [&](const Statement& r) {
            const bool challenger = r.Int(6) == id;
            j.Key("reference").Number(r.Int(0));
            j.Key("state").String(r.Text(1));
            if (!r.Text(2).empty()) j.Key("ended").String(r.Text(2));
            j.Key("role").String(challenger ? "challenger" : "opponent");
            // A house knight by his name: his address is one nobody can write to.
            std::string opponent = challenger ? r.Text(8) : r.Text(7);
            if (const HouseKnight* house = FindHouseKnight(opponent)) opponent = house->alias;
            j.Key("opponent").String(opponent);
            j.Key("created_at").String(Iso(r.Int(3)));
            j.Key("decided_at");
            TimeOrNull(j, r, 4);
            j.Key("outcome");
            // The winner is stored as a side: negative for a draw, 0 for the challenger, otherwise
            // the opponent. The last branch turns it to this player's view: with winner 1 and the
            // player as opponent, false == false gives "won". A withdrawn match has no outcome,
            // whatever its winner column holds.
            if (r.Text(1) != "decided" || r.IsNull(5))
                j.Null();
            else if (r.Int(5) < 0)
                j.String("drawn");
            else
                j.String((r.Int(5) == 0) == challenger ? "won" : "lost");
        });
    }
    {
        Statement s(db,
                    "SELECT received_at, kind, outcome, COALESCE(message_id, '') FROM messages "
                    "WHERE sender = ? ORDER BY received_at, id");
        s.Bind(1, std::string_view(address));
        known |= WriteRows(j, "messages_received", s, [&](const Statement& r) {
            j.Key("received_at").String(Iso(r.Int(0)));
            j.Key("kind").String(r.Text(1));
            j.Key("outcome").String(r.Text(2));
            j.Key("message_id").String(r.Text(3));
        });
    }
    {
        Statement s(db,
                    "SELECT id, kind, reference, subject, body, attachment_name, created_at, "
                    "sent_at FROM outgoing WHERE recipient = ? ORDER BY created_at, id");
        s.Bind(1, std::string_view(address));
        known |= WriteRows(j, "mail_to_you", s, [&](const Statement& r) {
            j.Key("number").Number(r.Int(0));
            j.Key("kind").String(r.Text(1));
            // A reference of 0 means the mail belongs to no match, so the key is left out.
            if (r.Int(2) != 0) j.Key("reference").Number(r.Int(2));
            j.Key("subject").String(r.Text(3));
            j.Key("body").String(r.Text(4));
            // Only the file name of an attachment is exported; its bytes are not even selected.
            j.Key("attachment");
            if (r.Text(5).empty())
                j.Null();
            else
                j.String(r.Text(5));
            j.Key("queued_at").String(Iso(r.Int(6)));
            j.Key("sent_at");
            TimeOrNull(j, r, 7);
        });
    }
    {
        Statement s(db,
                    "SELECT sender, recipient, sent_at FROM invitations WHERE sender = ? OR "
                    "recipient = ? ORDER BY sent_at, id");
        s.Bind(1, std::string_view(address)).Bind(2, std::string_view(address));
        known |= WriteRows(j, "invitations", s, [&](const Statement& r) {
            // Decides which of the two addresses is the other party's. An invitation from the
            // address to itself counts as sent.
            const bool sent = EqualsIgnoreCase(r.Text(0), address);
            j.Key("direction").String(sent ? "sent" : "received");
            j.Key(sent ? "to" : "from").String(sent ? r.Text(1) : r.Text(0));
            j.Key("at").String(Iso(r.Int(2)));
        });
    }
    {
        Statement s(db, "SELECT since FROM no_mail WHERE email = ?");
        s.Bind(1, std::string_view(address));
        j.Key("no_mail_since");
        if (s.Step()) {
            // A stop on mail is enough to make an address known, even if every other section is
            // empty.
            known = true;
            j.String(Iso(s.Int(0)));
        } else {
            j.Null();
        }
    }
    j.EndObject();
    if (!known) return std::nullopt;
    return j.Text();
}

namespace {

// "Forgotten #12", unless a knight chose that very alias.
std::string FreeAlias(Database& db, int64_t id) {
    // The id makes this unique among forgotten players; the loop below is for the case where the
    // alias is already taken.
    std::string alias = "Forgotten #" + std::to_string(id);
    while (FindPlayerByAlias(db, alias)) alias = "Forgotten #" + RandomHex(8);
    return alias;
}

Forgotten ForgetOnce(const HeraldSettings& settings, Database& db, const std::string& address,
                     int64_t now) {
    Transaction t(db);
    // Counters start afresh on each attempt, so a retry after a conflict doesn't count the same
    // rows twice.
    Forgotten f;
    const std::optional<Player> p = FindPlayerByEmail(db, address);
    const int64_t id = p ? p->id : -1;
    // A player's pseudonym comes from his id: player 12 gets forgotten-12. An address without a
    // player gets random digits, since there is no id to build on.
    f.pseudonym = "forgotten-" + (p ? std::to_string(p->id) : RandomHex(16)) + kForgottenDomain;
    // The old alias is kept because mail subjects and message outcomes below are searched by it.
    const std::string alias = p ? p->alias : std::string();
    const std::string newAlias = p ? FreeAlias(db, p->id) : std::string();
    auto run = [&](const char* sql, auto&&... values) {
        Statement s(db, sql);
        // The comma fold binds the values from left to right, so they must be passed in the order
        // of the question marks. The result is the number of rows changed, which the counters rely
        // on.
        int i = 0;
        (s.Bind(++i, values), ...);
        s.Run();
        return db.Changes();
    };
    const std::string_view addr(address), pseudo(f.pseudonym);

    // The challenges still to be answered or paired end; whoever challenged him is told.
    std::vector<std::pair<int64_t, int64_t>> open;  // reference, challenger
    {
        // Collected before anything is changed: the updates below alter both the state and the
        // opponent address this query selects by.
        Statement s(db,
                    "SELECT reference, challenger FROM matches WHERE state IN ('open', 'queued') "
                    "AND (challenger = ? OR opponent_email = ?)");
        s.Bind(1, id).Bind(2, addr);
        while (s.Step()) open.emplace_back(s.Int(0), s.Int(1));
    }

    // Mail: to him, none is kept; his own words to others (Parleygrams, invitations) go
    // nowhere; the herald's copies of mail already sent about his matches are dropped.
    // Mail not yet sent about his matches still goes to the opponent as made: it
    // carries the result the opponent's game counts.
    f.mailsRemoved += run("DELETE FROM outgoing WHERE recipient = ?", addr);
    // The queue has no sender column, so his own letters are recognised by kind and by a subject
    // holding his alias. The comparison is exact: a change to the wording of these subjects where
    // the mails are made must be repeated here.
    if (p)
        f.mailsRemoved +=
            run("DELETE FROM outgoing WHERE (kind = 'parleygram' AND subject = ?) OR (kind = "
                "'invitation' AND subject = ?)",
                std::string_view("Parleygram Message from " + alias),
                std::string_view(alias + " invites you to Corvane Tiltmatch!"));
    f.mailsRemoved +=
        run("DELETE FROM outgoing WHERE sent_at IS NOT NULL AND reference <> 0 AND reference IN "
            "(SELECT reference FROM matches WHERE challenger = ? OR opponent_email = ?)",
            id, addr);
    // Runs while matches still hold the old address, because the subquery finds his matches by it.
    run("UPDATE outgoing SET subject = REPLACE(subject, ?, ?), body = REPLACE(body, ?, ?) "
        "WHERE sent_at IS NULL AND reference <> 0 AND reference IN (SELECT reference FROM "
        "matches WHERE challenger = ? OR opponent_email = ?)",
        addr, pseudo, addr, pseudo, id, addr);

    for (const auto& [reference, challenger] : open) {
        run("UPDATE matches SET state = 'withdrawn', ended = ? WHERE reference = ?",
            std::string_view(kEndedForgotten), reference);
        ++f.challengesWithdrawn;
        // When he was the challenger himself, there is nobody to tell: a notice would go to the
        // address being forgotten.
        if (challenger == id) continue;
        if (std::optional<Player> c = FindPlayerById(db, challenger)) {
            // Queued in this same transaction, so the notice exists only if the withdrawal is
            // committed. It comes after the deletions above and is not touched by them.
            QueueMail(db,
                      NewMail("notice", static_cast<int32_t>(reference), c->email,
                              "Corvane Tiltmatch: your challenge was withdrawn",
                              "Your challenge (game reference " + std::to_string(reference) +
                                  ") was withdrawn: the knight you challenged asked the herald "
                                  "to forget him. Nothing was won or lost.\n"),
                      settings.address, now);
        }
    }

    // The matches stay for his opponents, without his moves.
    f.matchesKept =
        run("UPDATE matches SET challenge_turn = ?, response_turn = NULL, result = NULL WHERE "
            "challenger = ? OR opponent_email = ?",
            std::span<const uint8_t>(), id, addr);
    // The update counted all his matches, including those just withdrawn. With five matches, two
    // of them open, it changes 5 rows and 3 are reported as kept.
    f.matchesKept -= f.challengesWithdrawn;
    // From here on his matches can't be found by the old address. The players row gets the same
    // pseudonym below, so the join between opponent_email and players.email still holds.
    run("UPDATE matches SET opponent_email = ? WHERE opponent_email = ?", pseudo, addr);

    // What he sent: its kind and the keys that know a copy again, no more.
    f.messagesAnonymised = run("UPDATE messages SET sender = ?, outcome = ? WHERE sender = ?",
                               pseudo, std::string_view(kEndedForgotten), addr);
    // Other people's messages can name him in their outcome text. LIKE picks the rows that contain
    // the address, and REPLACE changes just that part.
    run("UPDATE messages SET outcome = REPLACE(outcome, ?, ?) WHERE outcome LIKE ? ESCAPE '\\'",
        addr, pseudo, std::string_view(Containing(address)));
    // His own messages already have their outcome overwritten, so this reaches those that others
    // sent to him through the herald.
    if (p)
        run("UPDATE messages SET outcome = ? WHERE outcome = ?",
            std::string_view("relayed a Parleygram to " + newAlias),
            std::string_view("relayed a Parleygram to " + alias));

    const int invitations =
        run("UPDATE invitations SET sender = ? WHERE sender = ?", pseudo, addr) +
        run("DELETE FROM invitations WHERE recipient = ?", addr);
    // The row is kept rather than deleted, since matches refer to their challenger by its id and
    // are listed through a join on it. Points, level and match counts stay.
    if (p)
        run("UPDATE players SET email = ?, alias = ?, country = 0, age_group = 0, gender = 0 "
            "WHERE id = ?",
            pseudo, std::string_view(newAlias), id);

    // Withdrawn challenges were subtracted from matchesKept, so they are added back: an address
    // with two open challenges and nothing else has 0 kept and 2 withdrawn, and is still known.
    f.known = p || f.mailsRemoved > 0 || f.matchesKept + f.challengesWithdrawn > 0 ||
              f.messagesAnonymised > 0 || invitations > 0;
    // no_mail is left as it is: an address that asked for no mail stays asked.
    if (f.known) t.Commit();
    return f;
}

}  // namespace

Forgotten ForgetAddress(const HeraldSettings& settings, Database& db, const std::string& address,
                        int64_t now) {
    // Each attempt starts over from a new transaction and may draw a different random pseudonym,
    // so only the returned one is valid.
    Forgotten f = RetryConflicts([&] { return ForgetOnce(settings, db, address, now); });
    // Logged after the commit, and with the pseudonym alone: naming the address here would keep it
    // in the log file.
    if (f.known)
        HeraldLog("forgot a player's data on the operator's request; it stands as %s now",
                  f.pseudonym.c_str());
    return f;
}

}  // namespace cv::herald
