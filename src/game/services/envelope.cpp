/*
 * Turns a turn record, a chat message or a friend list into a message file on disk and one mail
 * that carries it. ComposeAndSend fills the parts, subject and mail tag by kind; after that the
 * kinds share one path: sender record, file image, write, read back, compare, mail. It works on
 * shared state, namely the settings, the current profile and the match context, whose turn record
 * and player names it changes on the way. Each failure ends the call at once, so a move is
 * recorded as sent only after the mail layer took it.
 */
#include "game/services/envelope.h"

#include <cstdio>
#include <vector>

#include "cvdf/message.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_savefile.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/inbox.h"
#include "game/services/ledger.h"
#include "game/services/local_herald.h"
#include "game/services/settings.h"
#include "mail/mail_client.h"
#include "platform/platform.h"
#include "rules/move_check.h"

namespace cv {
namespace {

// Ceiling for reading the outgoing file back: 1,048,576 bytes. An image that outgrows it would be
// written but could not be read back, and so would not be mailed.
constexpr size_t kReadBackMax = 1u << 20;

// Takes the clock from the platform layer when one is installed, else from the C library. The C
// fields count years from 1900 and months from 0, so 126 and 5 become 2026 and 6.
platform::CalendarTime LocalNow() {
    if (platform::Installed()) return platform::Get().LocalTime();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

}  // namespace

// The notice and player slots change meaning with the message: a turn passes the settings' notice
// line and both match players, a chat passes its own text with sender and recipient, and a friend
// request passes fixed words.
FileInfo BuildFileInfo(int32_t gameId, std::string_view notice, int32_t gameReference,
                       std::string_view player0, std::string_view player1) {
    const ProgramSettings& s = Settings();
    FileInfo info;
    info.GameId = gameId;
    info.Title.Set(s.productTitle);
    info.WebSite.Set(s.webSite);
    info.Notice.Set(notice);
    info.GameReference = gameReference;
    info.Players[0].Set(player0);
    info.Players[1].Set(player1);
    return info;
}

SenderRecord BuildSenderRecord(const Profile& p) {
    SenderRecord r;
    // The early return must stay ahead of the setters: a registered profile sends the record as
    // constructed, with none of its details copied in.
    if (p.Registered) return r;
    r.SetAlias(p.Alias.View());
    r.Email.Set(p.Email.View());
    r.Country = p.Country;
    r.AgeGroup = p.AgeGroup;
    r.Gender = p.Gender;
    r.Character = p.Character;
    return r;
}

// The time is the sender's local one with no zone named. 1 June 2026, 09:05:07 gives "09:05:07 on
// 06/01/26".
std::string MailBody(const std::string& alias) {
    platform::CalendarTime t = LocalNow();
    char when[64];
    // Adding 100 before the second remainder keeps the two-digit year non-negative: 2026 gives 26,
    // and a year of -5 would give 95 rather than -5.
    std::snprintf(when, sizeof when, "%02d:%02d:%02d on %02d/%02d/%02d", t.hour, t.minute, t.second,
                  t.month, t.day, ((t.year % 100) + 100) % 100);
    return "\nCorvane Tiltmatch\nFrom: " + alias + "\n\nCreated: " + when + "\n";
}

Result ComposeAndSend(int kind, const ChatRecord* chat, const FriendList* friends) {
    // Logs and returns the same text, so the caller's message and the log agree. A refused move
    // does not go through here, because it needs its own code.
    auto fail = [](const std::string& text) {
        LogMessage("ComposeAndSend: %s\n", text.c_str());
        return Result::Failure(text, kComposeFailed);
    };
    const ProgramSettings& s = Settings();
    Profile* profile = CurrentProfile();
    if (!profile) return fail("no current profile");
    MatchContext& match = Match();
    MessageParts parts;
    std::string subject;
    MailTag tag;
    tag.fromAddress = profile->Email.Str();
    tag.fromName = profile->Alias.Str();

    switch (kind) {
        case kComposeTurn: {
            if (!match.Turn) return fail("no turn record to send");
            // Any index other than 1 counts as player 0, which keeps the write below inside the
            // two name slots.
            int local = match.LocalIndex == 1 ? 1 : 0;
            match.PlayerNames[local].Set(profile->Email.View());
            // One rule for the texts and the kind of message: only a received challenge
            // is answered; anything else leaves as a new challenge.
            bool response = match.GameDataType == kGameChallengeNotice;
            // Type and character go into the shared turn record before the check and before its
            // bytes are taken. They stay there even when the move is refused or the mail fails.
            match.Turn->Type = response ? kGameResponse : kGameChallenge;
            match.Turn->Character = profile->Character;
            // The herald's own checks, before anything is written: a move it would refuse
            // never leaves.
            if (auto refused =
                    rules::CheckMove(*match.Turn, rules::HeldItemsOf(profile->Equipment))) {
                LogMessage("ComposeAndSend: the %s is not sent: %s\n",
                           response ? "response" : "challenge", refused->c_str());
                return Result::Failure(*refused, kComposeRefused);
            }
            parts.Info = BuildFileInfo(s.normalGameId, s.noticeLine, match.GameReference,
                                       match.PlayerNames[0].View(), match.PlayerNames[1].View());
            // Copies the record as it stands now; a field set on the turn after this point would
            // not reach the file.
            auto turn = match.Turn->Bytes();
            parts.GameData.assign(turn.begin(), turn.end());
            subject =
                response ? "Corvane Tiltmatch response from " : "Corvane Tiltmatch challenge from ";
            tag.kind = response ? "response" : "challenge";
            tag.gameReference = match.GameReference;
            // A fixed Message-ID: the herald's receipt names it, and a resend keeps it.
            tag.messageId = NewMoveMessageId(profile->Email.Str(), WallClockNow());
            break;
        }
        case kComposeChat:
            if (!chat) return fail("no chat message to send");
            // The chat text travels in the notice slot of the file info, with game reference 0,
            // since it belongs to no match.
            parts.Info = BuildFileInfo(kChatGameId, chat->Text.View(), 0, chat->SenderEmail.View(),
                                       chat->RecipientAlias.View());
            subject = "Parleygram Message from ";
            tag.kind = "chat";
            break;
        case kComposeSendToFriend:
            if (!friends) return fail("no send-to-friend list to send");
            parts.Info = BuildFileInfo(kSendToFriendGameId, "SendToFriend Request", 0,
                                       profile->Email.View(), "Send2Friend");
            parts.Friends = *friends;
            subject = "SendToFriend Request from ";
            tag.kind = "sendtofriend";
            break;
        default:
            return fail("unknown message kind " + std::to_string(kind));
    }
    parts.Sender = BuildSenderRecord(*profile);

    // What is mailed is what is on disk, checked byte for byte: a file that cannot be
    // written or read back whole is not sent.
    std::string path = UserPath(kOutgoingFileName);
    // This image is the reference for the comparison below, so parts must be complete by now.
    std::vector<uint8_t> image = BuildMessage(parts);
    std::string error;
    if (!SaveFileAtomically(path, image, nullptr, error))
        return fail("cannot write " + path + " (" + error + ")");
    std::optional<std::vector<uint8_t>> onDisk = ReadFileBytes(path, kReadBackMax, &error);
    if (!onDisk) return fail("cannot read back " + error);
    if (*onDisk != image) return fail(path + " changed on disk before it was sent");

    OutgoingMail mail;
    mail.recipient = s.schedulerAddress;
    mail.subject = subject + profile->Alias.Str();
    mail.body = MailBody(profile->Alias.Str());
    mail.hasAttachment = true;
    mail.attachment.fileName = kOutgoingFileName;
    mail.attachment.mediaType = kCvdfMediaType;
    // The attachment is the buffer read from disk, already found equal to the image. It is moved
    // out, so onDisk must not be used after this.
    mail.attachment.bytes = std::move(*onDisk);
    mail.tag = tag;
    Result sent = SendMail(mail);
    if (!sent.Ok()) return fail("the mail was not sent: " + sent.text);
    // Only turns are recorded, and with the whole mail, so the Message-ID set above is kept along
    // with the move.
    if (kind == kComposeTurn) RecordSentMove(mail, WallClockNow());
    WakeLocalHerald();  // in local play the herald takes the mail at once
    FetchInboxSoon();
    return sent;
}

}  // namespace cv
