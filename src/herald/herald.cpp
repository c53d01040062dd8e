/*
 * Turns one incoming mail into its whole effect on the game: it is parsed, checked against mails
 * already taken, handled, and answered through the outgoing queue. HandleMail builds a new
 * Handling for each attempt inside one transaction, so knights, matches, queued mails and the
 * record of the message are committed together or not at all. Handling reports back through an
 * outcome text whose first word steers the receipt and the return value. A challenge becomes an
 * open match, waits as a queued one, or meets a house knight; a response and a house match both
 * end in Decide. PairWaitingWithHouse sends queued challenges that waited long enough down the
 * same path, without a mail.
 */
#include "herald/herald.h"

#include <glib.h>
#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

#include "cvdf/receipt.h"
#include "cvutil/cvu_text.h"
#include "herald/deadlines.h"
#include "herald/herald_files.h"
#include "herald/house.h"
#include "herald/log.h"
#include "herald/mailbag.h"
#include "herald/player_file.h"
#include "herald/roster.h"
#include "mail/mail_intake.h"
#include "rules/joust.h"
#include "rules/move_check.h"
#include "rules/progression.h"

namespace cv::herald {
namespace {

constexpr int64_t kDay = 24 * 3600;
// Thirty days flat, not a calendar month; StrangerRefusal looks back this far for one recipient.
constexpr int64_t kMonth = 30 * kDay;
// The exact text a response must carry in its forfeit field to turn the stake down. Respond
// compares it byte for byte.
constexpr const char* kForfeitDeclined = "Forfeit Declined";
// Added only to mails that go to people who are not registered: a challenge to a stranger in Relay
// and the invitations of SendToFriend.
constexpr const char* kHowToPlay =
    "Corvane Tiltmatch! is a jousting game played by e-mail: you choose your knight's\n"
    "equipment and, for four passes, where to aim your lance and hold your shield; the\n"
    "herald rides the match and mails both knights the result.\n";

// Gives 64 lower-case hex digits. GLib allocates the string, so it is copied and then freed here.
std::string Sha256Hex(std::span<const uint8_t> bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

// Levels count from 0 in the database and from 1 in what players read: level 0 is shown as "1".
std::string Level(int level) {
    return std::to_string(level + 1);
}

// The receipt of a move is one fixed mail: the same move sent again is answered with the
// same receipt (same Message-ID), never with a second decision.
std::string ReceiptMessageId(const IncomingMail& mail, const std::string& digest,
                             const std::string& heraldAddress) {
    // Without a Message-ID the file's digest and the sender stand in for it, the same pair by
    // which HandleMail recognises a file sent twice. The key must depend on nothing that changes
    // between two deliveries, such as the time, or the first receipt could not be found again.
    std::string key =
        mail.messageId.empty() ? digest + " " + mail.from : BareMessageId(mail.messageId);
    std::string hash = Sha256Hex(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    // The first 40 of the 64 hex digits are kept. The domain is what follows the '@' of the
    // herald's address; with no '@', npos + 1 wraps to 0 and the whole address is used.
    return "<receipt." + hash.substr(0, 40) + "@" +
           heraldAddress.substr(heraldAddress.find('@') + 1) + ">";
}

// Only a move that came as a game file from one sender, in a mail a person sent, is
// given a receipt.
bool WantsReceipt(const IncomingMail& mail, const std::string& digest) {
    // The digest must be tested first: HandleMail fills it only when there is exactly one
    // attachment, and that is what makes attachments[0] exist here.
    return !digest.empty() && !mail.from.empty() && !mail.automatic &&
           mail.attachments[0].IsDataFile();
}

// Reads the decision from the outcome text: one that starts with "refused" gives a refusal,
// everything else counts as taken. A new outcome text in Handling must keep to that first word, or
// the player's game is told the wrong thing.
void QueueReceipt(Database& db, const HeraldSettings& s, const IncomingMail& mail,
                  const std::string& digest, const std::string& outcome, int32_t reference,
                  int64_t now) {
    Receipt r;
    const bool refused = outcome.rfind("refused", 0) == 0;
    r.outcome = refused ? ReceiptOutcome::Refused : ReceiptOutcome::Taken;
    r.gameReference = reference;
    r.takenAt = now;
    r.messageId = mail.messageId.empty() ? digest : BareMessageId(mail.messageId);
    r.note = outcome.substr(0, kReceiptNoteWidth - 1);
    QueuedMail m = NewMail("receipt", reference, mail.from,
                           refused ? "Corvane Tiltmatch receipt: your move was refused"
                                   : "Corvane Tiltmatch receipt: your move has arrived",
                           "The Corvane Tiltmatch herald has " +
                               std::string(refused ? "refused" : "received") +
                               " your move. The game reads the attached receipt by itself.\n",
                           BuildReceiptFile(r), kReceiptFileName);
    // Set before queuing, because HandleMail looks the receipt up by this computed id when the
    // same move comes again.
    m.messageId = ReceiptMessageId(mail, digest, s.address);
    QueueMail(db, std::move(m), s.address, now);
}

// Everything one mail does, as it is worked out.
class Handling {
public:
    // Keeps references, so it must not outlive the settings, database, catalogue and herald it is
    // given. One object serves one mail or one pairing; a retried transaction makes a new one, so
    // the counters start at zero again.
    Handling(const HeraldSettings& s, Database& db, const rules::ItemCatalogue& catalogue,
             const Herald& herald, int64_t now)
        : s_(s), db_(db), catalogue_(catalogue), herald_(herald), now_(now) {}

    // Returns the outcome that is logged and stored. HandleMail relies on its beginning: "ignored"
    // means no receipt, "refused" means a receipt that says so.
    std::string Handle(const IncomingMail& mail);
    // What the mail carried: challenge, response, chat, sendtofriend, stop or junk.
    const std::string& Kind() const { return kind_; }
    // Whether the mail was answered at all, and the newest match the mail it made names
    // (0: none), counted here rather than read back from the queue, which other
    // processes fill at the same time.
    bool Answered() const { return queued_ > 0; }
    int32_t LastReference() const { return lastReference_; }
    // A challenge that waited for an opponent long enough meets a house knight.
    std::string PairQueued(int32_t reference, const Player& challenger, const TurnRecord& turn);

private:
    // A refusal the sender can act on, mailed to him.
    std::string Refuse(const std::string& reason, int32_t reference = 0);
    // A refusal of a mail without a usable file: answered a few times a day at most.
    std::string RefuseMail(const IncomingMail& mail, const std::string& reason);
    void Queue(const std::string& kind, int32_t reference, const std::string& to,
               const std::string& subject, const std::string& body,
               std::vector<uint8_t> attachment = {}, const std::string& name = "");

    std::optional<Player> Register(const PlayerFile& f, std::string& refusal);
    // Whether one more mail may go to an address that never asked for one.
    std::optional<std::string> StrangerRefusal(const std::string& sender,
                                               const std::string& recipient);
    void RecordInvitation(const std::string& sender, const std::string& recipient);
    int32_t Waiting(const std::string& email);
    int32_t NewReference();
    FileHeader Header(int32_t reference, const std::string& p0, const std::string& p1) const;

    std::string Challenge(const PlayerFile& f);
    std::string Relay(const Player& challenger, const PlayerFile& f, const std::string& address,
                      const std::optional<Player>& opponent);
    std::string Respond(const PlayerFile& f);
    // The match against a house knight, decided at once; reference 0 makes a new one.
    std::string HouseMatch(const Player& challenger, const TurnRecord& turn,
                           const HouseKnight& knight, int32_t reference);
    // Rides the match, updates both knights (never a house knight) and mails the results.
    std::string Decide(int32_t reference, Player challenger, const TurnRecord& challengeTurn,
                       Player responder, const TurnRecord& responseTurn, const HouseKnight* house);
    std::string Chat(const PlayerFile& f);
    std::string SendToFriend(const PlayerFile& f);

    const HeraldSettings& s_;
    Database& db_;
    const rules::ItemCatalogue& catalogue_;
    const Herald& herald_;
    int64_t now_;
    // Where refusals go. Handle or PairQueued sets it before any step that can refuse.
    std::string from_;
    // Stays "junk" until the mail proves to be a stop request or a readable file sent from its own
    // address.
    std::string kind_ = "junk";
    // Counts what goes through Queue; the receipt is queued outside this class and is not
    // included.
    int queued_ = 0;
    int32_t lastReference_ = 0;
};

void Handling::Queue(const std::string& kind, int32_t reference, const std::string& to,
                     const std::string& subject, const std::string& body,
                     std::vector<uint8_t> attachment, const std::string& name) {
    QueueMail(db_, NewMail(kind, reference, to, subject, body, std::move(attachment), name),
              s_.address, now_);
    ++queued_;
    // One mail concerns at most one match, and mails about no match pass 0, so the maximum keeps
    // the match number whatever order they are queued in: 0 and then 512 gives 512, and so does
    // 512 and then 0.
    lastReference_ = std::max(lastReference_, reference);
}

// Queues the explanation and returns the outcome text in one step, so callers can return its
// result directly. It undoes nothing: what the handling wrote before, such as a newly registered
// knight, is committed along with the refusal.
std::string Handling::Refuse(const std::string& reason, int32_t reference) {
    Queue("refusal", reference, from_, "Corvane Tiltmatch: your mail could not be used",
          "The Corvane Tiltmatch herald could not use your mail: " + reason +
              ".\n\nNothing was sent on to anybody. Please check the file and send it again "
              "from the game.\n");
    return "refused (" + reason + ")";
}

// Automatic mails are dropped before anything is counted or sent, so that two mail programs do not
// keep answering each other.
std::string Handling::RefuseMail(const IncomingMail& mail, const std::string& reason) {
    if (mail.automatic) return "ignored an automatic mail (" + reason + ")";
    Statement s(db_,
                "SELECT COUNT(*) FROM outgoing WHERE recipient = ? AND kind = 'refusal' AND "
                "created_at > ?");
    s.Bind(1, std::string_view(from_)).Bind(2, now_ - kDay);
    s.Step();
    // The count covers refusals of both kinds to this address in the last 24 hours. With a limit
    // of 3, a sender who already has three gets no fourth from here. The text still begins with
    // "refused", so HandleMail reports the mail as handled.
    if (s.Int(0) >= s_.limits.refusalRepliesPerDay)
        return "refused without an answer, enough answers today (" + reason + ")";
    // Ends the count before Refuse adds a row to the same table.
    s.Reset();
    return Refuse(reason);
}

// player0 is the challenger and player1 the challenged side in both files built here. Respond
// depends on that order when it compares player0 with the stored challenger.
FileHeader Handling::Header(int32_t reference, const std::string& p0, const std::string& p1) const {
    FileHeader h;
    h.gameId = s_.normalGameId;
    h.productTitle = s_.productTitle;
    h.webSite = s_.webSite;
    h.notice = s_.noticeLine;
    h.reference = reference;
    h.player0 = p0;
    h.player1 = p1;
    return h;
}

// Counts matches still open against this address. Callers change the match row first: in Relay the
// new challenge counts itself, so a knight's first one gives 1, while in Decide the match just
// ridden is no longer included.
int32_t Handling::Waiting(const std::string& email) {
    Statement s(db_, "SELECT COUNT(*) FROM matches WHERE state = 'open' AND opponent_email = ?");
    s.Bind(1, std::string_view(email));
    s.Step();
    return static_cast<int32_t>(s.Int(0));
}

// Draws at random until the number is not in use. Numbers are therefore not in order of age;
// created_at is what tells which match is older.
int32_t Handling::NewReference() {
    for (;;) {
        uint32_t r = 0;
        // GLib's generator steps in when the kernel does not deliver all four bytes.
        if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<uint32_t>(g_random_int());
        // Clearing the top bit keeps the number from 1 to 2147483647 once 0 is thrown away; 0
        // means "no match" in Queue and "make a new one" in HouseMatch.
        int32_t ref = static_cast<int32_t>(r & 0x7FFFFFFF);
        if (ref == 0) continue;
        Statement s(db_, "SELECT 1 FROM matches WHERE reference = ?");
        s.Bind(1, int64_t{ref});
        if (!s.Step()) return ref;
    }
}

// Finds the sender by address or registers him from the profile in his file. For a knight already
// known the profile is not looked at, so a file cannot change his alias or equipment. The refusal
// text is set exactly when nothing is returned.
std::optional<Player> Handling::Register(const PlayerFile& f, std::string& refusal) {
    if (auto p = FindPlayerByEmail(db_, f.SenderAddress())) return p;
    if (!f.sender) {
        refusal = "the address " + f.SenderAddress() +
                  " is not registered here and the file carries no profile to register";
        return std::nullopt;
    }
    // An alias has to name one knight only, because challenges and Parleygrams are addressed by
    // it.
    if (auto taken = FindPlayerByAlias(db_, f.sender->alias)) {
        refusal = "the alias \"" + f.sender->alias +
                  "\" is already taken by another knight; please create a profile with another "
                  "alias";
        return std::nullopt;
    }
    Player p;
    p.email = f.SenderAddress();
    p.alias = f.sender->alias;
    p.country = f.sender->country;
    p.ageGroup = f.sender->ageGroup;
    p.gender = f.sender->gender;
    p.character = f.sender->character;
    p.equipment = NewEquipment(catalogue_);
    // Challenge stores the new knight's id in a match right afterwards, so p must carry it from
    // here on.
    InsertPlayer(db_, p, now_);
    HeraldLog("registered %s as \"%s\"", Printable(p.email).c_str(), Printable(p.alias).c_str());
    return p;
}

// Returns the reason not to mail, or nothing when the mail may go. It only looks: the caller must
// follow up with RecordInvitation, since both limits count those rows.
std::optional<std::string> Handling::StrangerRefusal(const std::string& sender,
                                                     const std::string& recipient) {
    {
        Statement s(db_, "SELECT 1 FROM no_mail WHERE email = ?");
        s.Bind(1, std::string_view(recipient));
        if (s.Step()) return recipient + " has asked not to be mailed from here";
    }
    {
        Statement s(db_, "SELECT COUNT(*) FROM invitations WHERE sender = ? AND sent_at > ?");
        // A sliding window of 24 hours rather than a calendar day. With a limit of 5, the sixth
        // stranger is refused until the oldest of the five rows is more than a day old.
        s.Bind(1, std::string_view(sender)).Bind(2, now_ - kDay);
        s.Step();
        if (s.Int(0) >= s_.limits.invitesPerSenderPerDay)
            return "you have mailed " + std::to_string(s.Int(0)) +
                   " people who do not play yet today, as many as one knight may";
    }
    // Counts invitations from all senders together, so several knights cannot each use up a full
    // allowance on the same person.
    Statement s(db_, "SELECT COUNT(*) FROM invitations WHERE recipient = ? AND sent_at > ?");
    s.Bind(1, std::string_view(recipient)).Bind(2, now_ - kMonth);
    s.Step();
    if (s.Int(0) >= s_.limits.invitesPerRecipientPerMonth)
        return recipient + " has been invited often enough this month";
    return std::nullopt;
}

void Handling::RecordInvitation(const std::string& sender, const std::string& recipient) {
    Statement s(db_, "INSERT INTO invitations (sender, recipient, sent_at) VALUES (?, ?, ?)");
    s.Bind(1, std::string_view(sender)).Bind(2, std::string_view(recipient)).Bind(3, now_).Run();
}

// The checks go from the envelope inwards: who sent it, how large it is, what it carries, whether
// the file can be read, whether the file belongs to the sender. Only then does it act on the file
// by its kind.
std::string Handling::Handle(const IncomingMail& mail) {
    from_ = mail.from;
    if (from_.empty()) return "ignored: no single sender address";
    // Comes before everything that can answer, because a reply to an unproven address would reach
    // somebody who may not have written at all.
    if (s_.requireDmarc && !DmarcPassed(mail, s_.authServId))
        return "ignored: the receiving server recorded no DMARC pass for " + Printable(from_);
    // Answering a mail from our own address would start a loop of the herald with itself.
    if (EqualsIgnoreCase(from_, s_.address)) return "ignored: a mail from the herald itself";
    if (mail.tooLarge)
        return RefuseMail(mail, "the mail is larger than 1 MiB (" + std::to_string(mail.size) +
                                    " bytes); a game file is far smaller");
    if (mail.attachments.empty()) {
        // The first line of the text counts, or the subject if there is no text; the subject is
        // then tried on its own as well. The whole line must match: "Stop" and "re: stop" do,
        // "please stop" does not.
        std::string word = mail.firstLine.empty() ? mail.subject : mail.firstLine;
        auto isStop = [](const std::string& w) {
            return EqualsIgnoreCase(w, "stop") || EqualsIgnoreCase(w, "re: stop");
        };
        if (isStop(word) || isStop(mail.subject)) {
            kind_ = "stop";
            // A second request leaves the first row and its date as they are. StrangerRefusal
            // reads this table before people who do not play are mailed.
            Statement s(db_,
                        "INSERT INTO no_mail (email, since) VALUES (?, ?) ON CONFLICT DO NOTHING");
            s.Bind(1, std::string_view(from_)).Bind(2, now_).Run();
            return "no more mail to " + Printable(from_);
        }
        return RefuseMail(mail, "it carries no game file; send your moves from the game");
    }
    if (mail.attachments.size() > 1)
        return RefuseMail(mail, "it carries " + std::to_string(mail.attachments.size()) +
                                    " attachments; the game sends exactly one file");
    const MailAttachment& a = mail.attachments[0];
    if (!a.IsDataFile()) return RefuseMail(mail, "its attachment is not a game file (.cvdft)");
    if (a.tooLarge) return RefuseMail(mail, "its game file is larger than 64 KiB");
    PlayerFile f;
    // The reader returns a reason when it cannot use the file and nothing when f is filled. It is
    // given this herald's game id to check the file against.
    if (auto reason = ReadPlayerFile(a.bytes, s_.normalGameId, f)) return RefuseMail(mail, *reason);
    // The file speaks for one address; only that address may send it. Nothing is
    // answered otherwise, so a forged sender never gets mail from us.
    if (!EqualsIgnoreCase(from_, f.SenderAddress()))
        return "ignored: sent from " + Printable(from_) + " but the file is " +
               Printable(f.SenderAddress()) + "'s";
    // Set only after the address check, so a file sent from somebody else's address is recorded as
    // junk.
    kind_ = FileKindName(f.kind);
    switch (f.kind) {
        case FileKind::Challenge:
            return Challenge(f);
        case FileKind::Response:
            return Respond(f);
        case FileKind::Chat:
            return Chat(f);
        case FileKind::SendToFriend:
            return SendToFriend(f);
    }
    return "ignored";
}

// Registers the sender if needed, checks his move, then settles whom he meets. The order of the
// target tests matters: nobody named, himself, the herald, a house knight, an alias, and last an
// address, which may belong to a stranger.
std::string Handling::Challenge(const PlayerFile& f) {
    std::string refusal;
    std::optional<Player> me = Register(f, refusal);
    if (!me) return Refuse(refusal);
    // The move is checked against the equipment stored here, not against anything the file says
    // the knight owns.
    if (auto r = rules::CheckMove(f.turn, rules::HeldItemsOf(me->equipment))) return Refuse(*r);
    if (me->character != f.turn.Character) {
        me->character = f.turn.Character;
        UpdatePlayer(db_, *me);
    }
    const std::string& target = f.Opponent();
    if (target.empty()) {
        // "Find Me An Opponent": the waiting knight nearest in level, the longest waiting
        // first among equals.
        Statement s(db_,
                    "SELECT m.reference, p.id FROM matches m JOIN players p ON p.id = "
                    "m.challenger WHERE m.state = 'queued' AND m.challenger <> ? ORDER BY "
                    "ABS(p.level - ?), m.created_at, m.reference LIMIT 1");
        // A knight at level 3 who finds levels 1, 4 and 2 waiting sees distances 2, 1 and 1;
        // between the last two, the one who has waited longer is taken.
        s.Bind(1, me->id).Bind(2, int64_t{me->level});
        if (s.Step()) {
            int64_t waitingRef = s.Int(0);
            std::optional<Player> other = FindPlayerById(db_, s.Int(1));
            s.Reset();
            // The waiting challenge is closed and a new match made in which the newcomer is the
            // challenger. The move stored with the waiting one is not used: that knight is mailed
            // the challenge and chooses a new move in his response.
            Statement close(db_, "UPDATE matches SET state = 'withdrawn' WHERE reference = ?");
            close.Bind(1, waitingRef).Run();
            return Relay(*me, f, other->email, other);
        }
        s.Reset();
        // A knight has one waiting challenge at most; asking again replaces the earlier one, and
        // his waiting time starts anew.
        Statement old(db_,
                      "UPDATE matches SET state = 'withdrawn' WHERE state = 'queued' AND "
                      "challenger = ?");
        old.Bind(1, me->id).Run();
        // With no delay there is nothing to wait for, so the match is ridden within this mail and
        // never enters the queue.
        if (s_.houseKnights && s_.houseKnightDelay == 0)
            return HouseMatch(*me, f.turn, HouseKnightForLevel(me->level), 0);
        int32_t ref = NewReference();
        auto turn = f.turn.Bytes();
        // A queued match has no opponent address yet. It leaves the queue when another knight asks
        // for an opponent, when PairOne takes it, or when its owner asks again.
        Statement add(db_,
                      "INSERT INTO matches (reference, state, game_id, challenger, challenge_turn, "
                      "created_at) VALUES (?, 'queued', ?, ?, ?, ?)");
        add.Bind(1, int64_t{ref})
            .Bind(2, int64_t{s_.normalGameId})
            .Bind(3, me->id)
            .Bind(4, std::span<const uint8_t>(turn))
            .Bind(5, now_)
            .Run();
        Queue("notice", ref, me->email, "Corvane Tiltmatch: waiting for an opponent",
              "Your challenge waits for an opponent near your level. As soon as another knight "
              "asks for one, he receives it and answers; the result then comes to you here.\n");
        return "queued " + Printable(me->alias) + " for an opponent";
    }
    if (EqualsIgnoreCase(target, me->email) || EqualsIgnoreCase(target, me->alias))
        return Refuse("you cannot challenge yourself");
    if (EqualsIgnoreCase(target, s_.address)) return Refuse("the herald does not joust");
    // Looked up before the registered knights and before addresses, so that a challenge to a house
    // knight is never relayed as a mail, even when house knights are switched off.
    if (const HouseKnight* house = FindHouseKnight(target)) {
        if (!s_.houseKnights) return Refuse("the house knights do not joust at this herald");
        return HouseMatch(*me, f.turn, *house, 0);
    }
    // Without an '@' the target can only be an alias, and there is no address to mail if nobody
    // bears it.
    if (target.find('@') == std::string::npos) {
        std::optional<Player> other = FindPlayerByAlias(db_, target);
        if (!other) return Refuse("no knight is registered under the alias \"" + target + "\"");
        return Relay(*me, f, other->email, other);
    }
    std::optional<Player> other = FindPlayerByEmail(db_, target);
    if (!other) {
        // Only a stranger is subject to the limits. The row is written in the same transaction as
        // the challenge, so both exist or neither does.
        if (auto r = StrangerRefusal(me->email, target)) return Refuse(*r);
        RecordInvitation(me->email, target);
    }
    // For a registered knight the stored spelling of the address is used, not the one typed in the
    // challenge.
    return Relay(*me, f, other ? other->email : target, other);
}

// Opens a match and mails the challenge. The row goes in before the file is built, because the
// file shows how many challenges wait for this knight.
std::string Handling::Relay(const Player& challenger, const PlayerFile& f,
                            const std::string& address, const std::optional<Player>& opponent) {
    int32_t ref = NewReference();
    auto turn = f.turn.Bytes();
    Statement add(db_,
                  "INSERT INTO matches (reference, state, game_id, challenger, opponent_email, "
                  "challenge_turn, created_at) VALUES (?, 'open', ?, ?, ?, ?, ?)");
    add.Bind(1, int64_t{ref})
        .Bind(2, int64_t{s_.normalGameId})
        .Bind(3, challenger.id)
        .Bind(4, std::string_view(address))
        .Bind(5, std::span<const uint8_t>(turn))
        .Bind(6, now_)
        .Run();

    // Only level, character and forfeit go to the opponent. The challenger's move stays in the
    // database, or the opponent could choose his own passes to suit it.
    ChallengeRecord record;
    record.Level = static_cast<uint8_t>(challenger.level);
    record.Character = static_cast<uint8_t>(challenger.character);
    record.Forfeit = f.turn.Forfeit;
    std::vector<uint8_t> file =
        BuildChallengeFile(Header(ref, challenger.email, address), record,
                           opponent ? &*opponent : nullptr, opponent ? Waiting(address) : 0);
    std::string body = challenger.alias + " (" + Level(challenger.level) +
                       ". level) challenges you to a joust at Corvane Tiltmatch!\n\n";
    body += f.turn.Forfeit.Empty() ? std::string("No forfeit is at stake.\n")
                                   : "The forfeit at stake: " + f.turn.Forfeit.Str() + "\n";
    body +=
        "\nTo answer, open the attached file with Corvane Tiltmatch (for example\n"
        "\"tiltmatch challenge.cvdft\"), accept or decline the forfeit, choose your\n"
        "equipment and your moves for the four passes, and send your response. The herald\n"
        "then rides the match and mails you both the result.\n";
    // A stranger needs to be told what the game is, why he was mailed and how to stop it; a
    // registered knight gets the short text.
    if (!opponent)
        body += std::string("\n") + kHowToPlay + "\nYou were mailed because " + challenger.alias +
                " named this address. To receive no more mail from the herald, reply with the "
                "single word \"stop\".\n";
    Queue("challenge", ref, address, "Corvane Tiltmatch challenge from " + challenger.alias, body,
          std::move(file), "challenge.cvdft");
    HeraldLog("match %d: %s challenges %s", ref, Printable(challenger.alias).c_str(),
              Printable(address).c_str());
    return "relayed match " + std::to_string(ref);
}

// Checks a response against the stored challenge, step by step, and rides the match when
// everything agrees. Each refusal after the match is found carries its reference, so the receipt
// can name the match too.
std::string Handling::Respond(const PlayerFile& f) {
    Statement m(db_,
                "SELECT state, challenger, opponent_email, challenge_turn, ended FROM matches "
                "WHERE reference = ?");
    m.Bind(1, int64_t{f.reference});
    // Its challenged knight is told why an expired challenge is no longer taken.
    const bool found = m.Step();
    // Tested before the general state, which would otherwise give a less useful answer. Anyone
    // other than the challenged knight falls through to the checks below.
    if (found && m.Text(4) == kEndedExpired && EqualsIgnoreCase(m.Text(2), f.SenderAddress()))
        return Refuse("the challenge " + std::to_string(f.reference) +
                          " has expired: it was not answered in time, and the challenger was "
                          "told; ask for a new challenge",
                      f.reference);
    // A waiting or withdrawn challenge was never sent to anybody under this reference, so it is
    // treated as if it did not exist.
    if (!found || m.Text(0) == "queued" || m.Text(0) == "withdrawn")
        return Refuse("no challenge with the game reference " + std::to_string(f.reference) +
                      " is known here");
    std::string state = m.Text(0);
    int64_t challengerId = m.Int(1);
    std::string opponentEmail = m.Text(2);
    TurnRecord challengeTurn;
    challengeTurn.Parse(m.Blob(3));
    m.Reset();
    // Comes before the test of the state, so only the challenged knight learns whether the match
    // has been answered.
    if (!EqualsIgnoreCase(opponentEmail, f.SenderAddress()))
        return Refuse("the challenge " + std::to_string(f.reference) + " was not sent to you",
                      f.reference);
    if (state != "open")
        return Refuse("the challenge " + std::to_string(f.reference) +
                          " has already been answered; the first response counts",
                      f.reference);
    std::optional<Player> challenger = FindPlayerById(db_, challengerId);
    // The reference alone is not enough: the file must also name the challenger the match was
    // stored with.
    if (!EqualsIgnoreCase(f.player0, challenger->email))
        return Refuse("the response names another challenger than the challenge", f.reference);
    // With nothing staked, the response must stake nothing either. If "a barrel of ale" was
    // staked, the response must say exactly that or "Forfeit Declined"; a changed stake is
    // refused.
    if (challengeTurn.Forfeit.Empty() ? !f.turn.Forfeit.Empty()
                                      : (f.turn.Forfeit != challengeTurn.Forfeit &&
                                         f.turn.Forfeit.View() != kForfeitDeclined))
        return Refuse("the forfeit must be accepted as it was staked or declined", f.reference);
    std::string refusal;
    // A challenged stranger becomes a knight with his first response, which must then carry a
    // profile.
    std::optional<Player> responder = Register(f, refusal);
    if (!responder) return Refuse(refusal, f.reference);
    if (auto r = rules::CheckMove(f.turn, rules::HeldItemsOf(responder->equipment)))
        return Refuse(*r, f.reference);
    // Changed in memory only; Decide saves it with the rest of the knight.
    responder->character = f.turn.Character;
    // The challenger may have gone up since he challenged; he rides as he is now.
    challenger = FindPlayerById(db_, challengerId);

    return Decide(f.reference, *challenger, challengeTurn, *responder, f.turn, nullptr);
}

// Both knights come in as copies and are updated here; index 0 is the challenger and 1 the
// responder in each array and in the winner. The knights are saved first, then the match row, then
// the mails are queued, all within the caller's transaction.
std::string Handling::Decide(int32_t reference, Player challenger, const TurnRecord& challengeTurn,
                             Player responder, const TurnRecord& responseTurn,
                             const HouseKnight* house) {
    rules::MatchInput input;
    input.knights = {challenger.Knight(), responder.Knight()};
    // The challenger appears as the character he sent with his challenge, even if he has changed
    // it since. The responder already carries his own.
    input.knights[0].character = challengeTurn.Character;
    input.turns = {challengeTurn, responseTurn};
    // The seed depends on the reference and the secret, so a transaction that is run again with
    // the same knights and moves rides the same match.
    input.seed = herald_.SeedFor(reference);
    rules::JoustResult joust = rules::Joust(input);
    // Nothing about either knight has been saved at this point. The refusal goes to from_: the
    // responder, or the challenger when he meets a house knight.
    if (!joust.ok()) return Refuse(*joust.refused, reference);
    const rules::Match& match = joust.match;

    std::array<Player*, 2> players = {&challenger, &responder};
    std::array<ResultRecord, 2> records;
    for (int k = 0; k < 2; ++k) {
        Player& p = *players[k];
        // Kept because p.points changes below, while the result record still needs the old figure.
        // With 120 points before and 35 earned, Progress gets 120 and 35, the knight ends at 155,
        // and the record starts from 120.
        int32_t before = p.points;
        rules::LevelGain gain = rules::Progress(before, match.points[k].total);
        const TurnRecord& turn = k == 0 ? challengeTurn : responseTurn;
        // Indexed by the kind of an offer, so the order lance, shield, armour, horse must match
        // that enumeration and the first index of equipment.
        const uint8_t rode[] = {turn.LanceSlot, turn.ShieldSlot, turn.ArmourSlot, turn.HorseSlot};
        for (const auto& offer : gain.offers) {
            int kind = static_cast<int>(offer.kind);
            // The slot follows from the one the knight rode with in this match, and whatever lay
            // in it is overwritten.
            int slot = rules::SlotForOffer(rode[kind]);
            const rules::CatalogueItem& item = catalogue_.At(offer.kind, offer.number);
            EquipmentItem& e = p.equipment[kind][slot];
            e.Number = offer.number;
            e.Name.Set(item.name);
            e.Figures = item.figures;
        }
        p.points = before + match.points[k].total;
        p.level = gain.levelAfter;
        p.tokens += gain.trainingTokens;
        p.played += 1;
        // The winner is 0, 1 or negative for a draw; a draw raises the matches played of both and
        // the wins of neither.
        if (match.decision.winner == k) p.won += 1;
        p.character = turn.Character;
        rules::RecipientProgress progress;
        progress.pointsBefore = before;
        progress.trainingTokens = gain.trainingTokens;
        // Read after the win was added, so the record includes this match.
        progress.statFigure = p.won;
        records[k] = rules::MakeResultRecord(match, k, progress);
        // After a response, different texts mean the forfeit was declined, since Respond lets
        // nothing else through. Neither knight's record then shows a stake.
        if (responseTurn.Forfeit != challengeTurn.Forfeit)
            records[k].Forfeit.Set("");
        else
            records[k].Forfeit = challengeTurn.Forfeit;
        // The house knight's figures are made up for one match and have no row to update.
        if (!(house && k == 1)) UpdatePlayer(db_, p);
    }

    // Of the two records, only the challenger's is stored with the match; the responder's goes out
    // in his mail.
    auto stored = records[0].Bytes();
    auto response = responseTurn.Bytes();
    // The test for 'open' keeps a match from being decided twice, and it is why HouseMatch opens a
    // match before coming here.
    Statement done(db_,
                   "UPDATE matches SET state = 'decided', response_turn = ?, result = ?, winner = "
                   "?, decided_at = ? WHERE reference = ? AND state = 'open'");
    done.Bind(1, std::span<const uint8_t>(response))
        .Bind(2, std::span<const uint8_t>(stored))
        .Bind(3, int64_t{match.decision.winner})
        .Bind(4, now_)
        .Bind(5, int64_t{reference})
        .Run();

    std::string names = challenger.alias + " against " + responder.alias;
    std::string outcome = match.decision.winner < 0
                              ? "The match is drawn."
                              : players[match.decision.winner]->alias + " wins the match.";
    for (int k = 0; k < 2; ++k) {
        const Player& p = *players[k];
        if (house && k == 1) continue;  // a house knight is never mailed
        std::string body = "Corvane Tiltmatch: " + names + "\n\n" + outcome + "\n\n";
        if (house) {
            // The words are the house knight's, so "win" and "loss" are seen from his side, index
            // 1.
            const char* words = match.decision.winner == 1   ? house->onWin
                                : match.decision.winner == 0 ? house->onLoss
                                                             : house->onDraw;
            body += std::string(house->manner) + " He bears " + house->crest +
                    " and rides at the " + Level(responder.level) + ". level.\n\n\"" + words +
                    "\"\n\n";
        }
        for (int pass = 1; pass <= 4; ++pass) {
            const auto& a = match.passes[pass - 1][0];
            const auto& b = match.passes[pass - 1][1];
            // A pass in which neither knight dealt a blow ends the list: a match settled in the
            // second pass gives two lines, not four.
            if (a.dealt == rules::BlowKind::None && b.dealt == rules::BlowKind::None) break;
            char line[160];
            std::snprintf(line, sizeof line, "Pass %d: stamina %d to %d\n", pass, a.staminaAfter,
                          b.staminaAfter);
            body += line;
        }
        body += "\nYou earned " + std::to_string(match.points[k].total) + " points; you now have " +
                std::to_string(p.points) + " and ride at the " + Level(p.level) + ". level.\n";
        body += "\nOpen the attached file with Corvane Tiltmatch to watch the match.\n";
        // A house knight has no mailbox: the game shows him, and a rematch finds him, by
        // his name.
        std::vector<uint8_t> file = BuildResultFile(
            Header(reference, challenger.email, house ? house->alias : responder.email), records[k],
            p, Waiting(p.email));
        Queue("result", reference, p.email, "Corvane Tiltmatch result: " + names, body,
              std::move(file), "result.cvdft");
    }
    HeraldLog("match %d decided: %s", reference, Printable(outcome).c_str());
    return "decided match " + std::to_string(reference);
}

// Brings the match into the state Decide needs, open with the house knight's address as opponent,
// by a new row or by changing the queued one. Both callers have set from_ to the challenger, so a
// refusal reaches him.
std::string Handling::HouseMatch(const Player& challenger, const TurnRecord& turn,
                                 const HouseKnight& knight, int32_t reference) {
    auto bytes = turn.Bytes();
    if (reference == 0) {
        reference = NewReference();
        Statement add(db_,
                      "INSERT INTO matches (reference, state, game_id, challenger, opponent_email, "
                      "challenge_turn, created_at) VALUES (?, 'open', ?, ?, ?, ?, ?)");
        add.Bind(1, int64_t{reference})
            .Bind(2, int64_t{s_.normalGameId})
            .Bind(3, challenger.id)
            .Bind(4, std::string_view(knight.email))
            .Bind(5, std::span<const uint8_t>(bytes))
            .Bind(6, now_)
            .Run();
    } else {
        Statement open(db_,
                       "UPDATE matches SET state = 'open', opponent_email = ? WHERE reference = ? "
                       "AND state = 'queued'");
        open.Bind(1, std::string_view(knight.email)).Bind(2, int64_t{reference}).Run();
    }
    // The house knight's level is chosen for this challenger, so the same knight may ride at
    // another level against somebody else.
    const int level = HouseLevelAgainst(knight, challenger.level);
    HeraldLog("match %d: %s meets the house knight %s", reference,
              Printable(challenger.alias).c_str(), knight.alias);
    // His move is drawn from the same seed as the joust, so it too comes out the same when the
    // transaction is run again.
    return Decide(reference, challenger, turn, HousePlayer(knight, level, catalogue_),
                  HouseTurn(knight, herald_.SeedFor(reference), turn), &knight);
}

std::string Handling::PairQueued(int32_t reference, const Player& challenger,
                                 const TurnRecord& turn) {
    // No mail passed through Handle here, so the address for a refusal has to be set by hand.
    from_ = challenger.email;
    return HouseMatch(challenger, turn, HouseKnightForLevel(challenger.level), reference);
}

// The recipient is named by alias only, so a Parleygram can reach registered knights and nobody
// else. No match is involved, hence reference 0, and the text names the sender by alias, not by
// address.
std::string Handling::Chat(const PlayerFile& f) {
    std::string refusal;
    std::optional<Player> me = Register(f, refusal);
    if (!me) return Refuse(refusal);
    std::optional<Player> to = FindPlayerByAlias(db_, f.player1);
    if (!to) return Refuse("no knight is registered under the alias \"" + f.player1 + "\"");
    Queue("parleygram", 0, to->email, "Parleygram Message from " + me->alias,
          me->alias + " sends you a Parleygram:\n\n" + f.chatText +
              "\n\nTo answer, send a Parleygram to " + me->alias + " from Corvane Tiltmatch.\n");
    return "relayed a Parleygram to " + Printable(to->alias);
}

// Deals with each address by itself, so one that is turned down does not stop the others, and then
// sends the knight one list of what became of them.
std::string Handling::SendToFriend(const PlayerFile& f) {
    std::string refusal;
    std::optional<Player> me = Register(f, refusal);
    if (!me) return Refuse(refusal);
    std::vector<std::string> sent, notSent;
    for (const std::string& address : f.friends) {
        // A friend named twice, in whatever letter case, gets one invitation. Without this the
        // second mention would use up another place in the day's limit.
        bool repeated = std::any_of(sent.begin(), sent.end(), [&](const std::string& s) {
            return EqualsIgnoreCase(s, address);
        });
        if (repeated) continue;
        if (EqualsIgnoreCase(address, me->email) || EqualsIgnoreCase(address, s_.address) ||
            FindPlayerByEmail(db_, address)) {
            notSent.push_back(address + " (already plays)");
            continue;
        }
        // The rows written earlier in this loop already count. With a limit of 5 and three
        // strangers mailed today, four new friends give two invitations and two entries in the
        // other list.
        if (auto r = StrangerRefusal(me->email, address)) {
            notSent.push_back(address + " (" + *r + ")");
            continue;
        }
        RecordInvitation(me->email, address);
        Queue("invitation", 0, address, me->alias + " invites you to Corvane Tiltmatch!",
              me->alias + " would like to joust with you at Corvane Tiltmatch!\n\n" + kHowToPlay +
                  "\nCreate a profile in the game and challenge " + me->alias +
                  " by his alias.\n\nYou were mailed because " + me->alias +
                  " named this address. To receive no more mail from the herald, reply with the "
                  "single word \"stop\".\n");
        sent.push_back(address);
    }
    std::string body = "Your invitations:\n";
    for (const auto& a : sent) body += "  sent to " + a + "\n";
    for (const auto& a : notSent) body += "  not sent to " + a + "\n";
    Queue("notice", 0, me->email, "Corvane Tiltmatch: your invitations", body);
    return "sent " + std::to_string(sent.size()) + " invitations";
}

}  // namespace

// Computes HMAC-SHA256 over the reference with the herald's secret as key, so knowing the
// reference, which both players see, is not enough to work out the match. The same reference and
// secret give the same seed in every process; changing the text or the secret changes it for all
// matches.
uint64_t Herald::SeedFor(int32_t reference) const {
    std::string text = "tiltmatch-match:" + std::to_string(reference);
    GHmac* hmac =
        g_hmac_new(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(settings_.secret.data()),
                   settings_.secret.size());
    g_hmac_update(hmac, reinterpret_cast<const guchar*>(text.data()),
                  static_cast<gssize>(text.size()));
    guint8 digest[32];
    // Goes in as the size of the buffer and comes back as the length written, so it must be set
    // before the call.
    gsize len = sizeof digest;
    g_hmac_get_digest(hmac, digest, &len);
    g_hmac_unref(hmac);
    uint64_t seed = 0;
    // Takes the first eight bytes, lowest first, by shifting, so the seed does not depend on the
    // machine's byte order: bytes 1, 2 and then six zeros give 1 + 2 * 256 = 513.
    for (int i = 0; i < 8; ++i) seed |= static_cast<uint64_t>(digest[i]) << (8 * i);
    return seed;
}

// Pairs one waiting match per transaction, so a conflict repeats only that one and the earlier
// ones stay done. It ends because PairOne takes a match out of the queue each time it returns
// true.
int Herald::PairWaitingWithHouse(int64_t now) {
    if (!settings_.houseKnights) return 0;
    int paired = 0;
    for (;;) {
        bool more = RetryConflicts([&] { return PairOne(now); });
        if (!more) return paired;
        ++paired;
    }
}

// Takes the longest waiting match that is due and returns false when there is none.
bool Herald::PairOne(int64_t now) {
    {
        Transaction t(db_);
        Statement s(db_,
                    "SELECT reference, challenger, challenge_turn FROM matches WHERE state = "
                    "'queued' AND created_at <= ? ORDER BY created_at, reference LIMIT 1");
        // With a delay of 600 seconds and now at 10000, challenges made at 9400 or earlier are
        // due.
        s.Bind(1, now - settings_.houseKnightDelay);
        if (!s.Step()) return false;
        const int32_t reference = static_cast<int32_t>(s.Int(0));
        std::optional<Player> challenger = FindPlayerById(db_, s.Int(1));
        TurnRecord turn;
        const bool whole = turn.Parse(s.Blob(2));
        s.Reset();
        Handling handling(settings_, db_, catalogue_, *this, now);
        std::string outcome = "withdrawn: its challenger or turn is gone";
        // A match whose knight or move cannot be read is withdrawn rather than skipped. Left in
        // the queue, it would be the oldest again on the next call and the loop in
        // PairWaitingWithHouse would never end.
        if (challenger && whole) {
            outcome = handling.PairQueued(reference, *challenger, turn);
        } else {
            Statement w(db_, "UPDATE matches SET state = 'withdrawn' WHERE reference = ?");
            w.Bind(1, int64_t{reference}).Run();
        }
        t.Commit();
        HeraldLog("waiting match %d: %s", reference, Printable(outcome).c_str());
        return true;
    }
}

// Tells when the next waiting match falls due, which may already be past. Nothing is returned when
// no match waits or house knights are off.
std::optional<int64_t> Herald::NextPairingAt() {
    if (!settings_.houseKnights) return std::nullopt;
    Statement s(db_, "SELECT MIN(created_at) FROM matches WHERE state = 'queued'");
    // MIN over no rows still yields one row, holding NULL, so the test for a row is not enough.
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Int(0) + settings_.houseKnightDelay;
}

// Works out what does not need the database first, then does the rest in one transaction that may
// run several times. What the closure sets outside itself is therefore assigned afresh, not added
// to.
Taken Herald::HandleMail(std::span<const uint8_t> message, size_t totalSize, int64_t now) {
    const auto started = std::chrono::steady_clock::now();
    IncomingMail mail = ReadIncomingMail(message, totalSize);
    if (!mail.isMail) {
        // The same fields as every other message's line, for the scripts that read them.
        HeraldLog(
            "message id=<> sender=<> kind=notmail outcome=\"refused: not a mail (%zu "
            "bytes)\" ms=%lld",
            totalSize,
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count()));
        return Taken::NotMail;
    }
    std::string digest;
    // Left empty without exactly one attachment that has content. BindOrNull then keeps mails
    // without a file from matching each other by digest, since NULL equals nothing in SQL.
    if (mail.attachments.size() == 1 && !mail.attachments[0].bytes.empty())
        digest = Sha256Hex(mail.attachments[0].bytes);

    // Stays "duplicate" when the mail was seen before, because no Handling is made for it then.
    std::string outcome, kind = "duplicate";
    // On PostgreSQL another process may have changed what this one read: the whole
    // mail is taken again from the start, on what is there now.
    Taken taken = RetryConflicts([&] {
        Transaction t(db_);
        // The same mail delivered again, or the same file sent again by the same sender.
        {
            Statement seen(
                db_, "SELECT 1 FROM messages WHERE message_id = ? OR (digest = ? AND sender = ?)");
            seen.BindOrNull(1, mail.messageId).BindOrNull(2, digest);
            seen.Bind(3, std::string_view(mail.from));
            if (seen.Step()) {
                seen.Reset();
                outcome = "ignored: a duplicate of a mail already taken";
                // The sender did not see our receipt: it goes again, the move is not
                // decided twice.
                if (settings_.receipts && WantsReceipt(mail, digest))
                    if (auto id = FindMailByMessageId(
                            db_, ReceiptMessageId(mail, digest, settings_.address))) {
                        // Queues the stored receipt again instead of building a new one. This is
                        // the only write a duplicate causes, so the other way out of this block
                        // needs no commit.
                        RequeueMail(db_, *id, now);
                        t.Commit();
                        outcome += "; its receipt sent again";
                    }
                return Taken::Ignored;
            }
        }
        Handling handling(settings_, db_, catalogue_, *this, now);
        outcome = handling.Handle(mail);
        kind = handling.Kind();
        const bool answered = handling.Answered();
        // An ignored mail gets no receipt, as its sender may be forged. The receipt is added after
        // Handle because it needs the outcome and the match number.
        if (settings_.receipts && WantsReceipt(mail, digest) && outcome.rfind("ignored", 0) != 0)
            // The match the move went into: the one the mail it caused names.
            QueueReceipt(db_, settings_, mail, digest, outcome, handling.LastReference(), now);

        // Written in the same transaction as the effects of the mail, so a second delivery finds
        // it exactly when those effects were kept. Ignored mails are recorded too.
        Statement record(db_,
                         "INSERT INTO messages (message_id, digest, sender, received_at, outcome, "
                         "kind) VALUES (?, ?, ?, ?, ?, ?)");
        record.BindOrNull(1, mail.messageId).BindOrNull(2, digest);
        record.Bind(3, std::string_view(mail.from))
            .Bind(4, now)
            .Bind(5, std::string_view(outcome))
            .Bind(6, std::string_view(handling.Kind()));
        record.Run();
        t.Commit();
        // A mail can be handled without being answered, as a stop request is; only one that is
        // ignored and caused no mail counts as ignored.
        return answered || outcome.rfind("ignored", 0) != 0 ? Taken::Handled : Taken::Ignored;
    });
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    // One line per message, in fields a script can pick out.
    HeraldLog("message id=<%s> sender=<%s> kind=%s outcome=\"%s\" ms=%lld",
              Printable(mail.messageId).c_str(), Printable(mail.from).c_str(), kind.c_str(),
              Printable(outcome).c_str(), ms);
    return taken;
}

}  // namespace cv::herald
