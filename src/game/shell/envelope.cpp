/*
 * Packs one outgoing message into a chunk file and mails it to the scheduler address.
 * ComposeAndSend chooses the chunks, subject and tag by kind, adds the sender record and end chunk
 * that all kinds share, writes the file to the user directory, reads it back and attaches those
 * bytes. The record builders fill zeroed arrays of fixed size at fixed offsets, so bytes they do
 * not set go out as zero. Settings, the current profile and the match context are shared state,
 * and composing a turn writes to the match context before anything is sent.
 */
#include "game/shell/envelope.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/shell/inbox.h"
#include "game/shell/ledger.h"
#include "game/shell/local_herald.h"
#include "game/shell/settings.h"
#include "mail/mail_client.h"
#include "platform/platform.h"

namespace cv {
namespace {

// 1,048,576 bytes. The limit is tested after each block is added, so the buffer can pass it by up
// to one block before the read is refused.
constexpr size_t kReadBackMax = 1u << 20;

// The file exactly as it is on disk now, or false when it cannot be read whole.
bool ReadBack(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.clear();
    char buf[8192];
    // The last block normally comes up short, which makes read fail although bytes arrived; gcount
    // catches them. A file of 10000 bytes comes in as 8192 and then 1808, and without the second
    // test the 1808 would be lost.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        out.insert(out.end(), buf, buf + f.gcount());
        if (out.size() > kReadBackMax) return false;
    }
    // Reaching the end of the file and a device error both stop the loop; only the bad state tells
    // the error apart.
    return !f.bad();
}

// The platform's clock comes first, so the mail's time follows whichever platform is installed;
// the system clock serves when there is none.
platform::CalendarTime LocalNow() {
    if (platform::Installed()) return platform::Get().LocalTime();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 become
    // 2000 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

}  // namespace

// The three fields lie back to back: 64 + 64 + 100 gives the 228 bytes of kChatRecordSize.
std::array<uint8_t, kChatRecordSize> ChatRecord::Bytes() const {
    std::array<uint8_t, kChatRecordSize> b{};
    SenderEmail.Serialize(b, 0);
    RecipientAlias.Serialize(b, 64);
    Text.Serialize(b, 128);
    return b;
}

std::array<uint8_t, kFriendListSize> FriendList::Bytes() const {
    std::array<uint8_t, kFriendListSize> b{};
    // The held count drives the loop as well as the stored number, so a Count of 12 is written as
    // 10 and never indexes past Addresses. The tenth address starts at 4 + 9 * 64 = 580 and ends
    // at 644, the end of the record.
    int32_t count = std::clamp<int32_t>(Count, 0, kMaxFriends);
    PutS32(b, 0, count);
    for (int i = 0; i < count; ++i) Addresses[i].Serialize(b, 4 + static_cast<size_t>(i) * 64);
    return b;
}

std::array<uint8_t, kFileInfoSize> BuildFileInfo(int32_t gameId, std::string_view notice,
                                                 int32_t gameReference, std::string_view player0,
                                                 std::string_view player1) {
    // Each width equals the gap to the next offset, for example 9 + 64 = 73 for the title, so a
    // width and the offsets after it must change together. The last field ends at 397 + 64 = 461,
    // which leaves the final byte zero.
    std::array<uint8_t, kFileInfoSize> b{};
    const ProgramSettings& s = Settings();
    PutText(b, kInfoMagic, 5, "CVDF");
    PutS32(b, kInfoGameId, gameId);
    PutText(b, kInfoTitle, 64, s.productTitle);
    PutText(b, kInfoWebSite, 128, s.webSite);
    PutText(b, kInfoNotice, 128, notice);
    PutS32(b, kInfoGameReference, gameReference);
    PutText(b, kInfoPlayer0, 64, player0);
    PutText(b, kInfoPlayer1, 64, player1);
    return b;
}

std::array<uint8_t, kSenderRecordSize> BuildSenderRecord(const Profile& p) {
    std::array<uint8_t, kSenderRecordSize> b{};
    // The record keeps its full size even when blank, so the sender chunk has the same shape for
    // both kinds of profile.
    if (p.Registered) return b;
    // The alias field is zero-padded, not terminated: 17 characters fill it.
    std::string_view alias = p.Alias.View();
    // Cutting at 17 bytes keeps a longer alias from running into the address, which starts at
    // offset 17.
    std::memcpy(b.data(), alias.data(), std::min(alias.size(), kSenderAliasWidth));
    // The address ends at 17 + 64 = 81, where the four numbers begin. They end at 97, and the rest
    // of the 121 bytes stays zero.
    PutText(b, 17, 64, p.Email.View());
    PutS32(b, 81, p.Country);
    PutS32(b, 85, p.AgeGroup);
    PutS32(b, 89, p.Gender);
    PutS32(b, 93, p.Character);
    return b;
}

std::string MailBody(const std::string& alias) {
    platform::CalendarTime t = LocalNow();
    char when[64];
    // The double remainder keeps the year within 0 to 99 even if it is negative: 2005 gives 05,
    // and -1 gives 99 rather than a minus sign.
    std::snprintf(when, sizeof when, "%02d:%02d:%02d on %02d/%02d/%02d", t.hour, t.minute, t.second,
                  t.month, t.day, ((t.year % 100) + 100) % 100);
    return "\nCorvane Tiltmatch\nFrom: " + alias + "\n\nCreated: " + when + "\n";
}

int ComposeAndSend(int kind, const ChatRecord* chat, const FriendList* friends) {
    const ProgramSettings& s = Settings();
    Profile* profile = CurrentProfile();
    if (!profile) {
        LogMessage("ComposeAndSend: no current profile\n");
        return kComposeFailed;
    }
    // A reference to the shared context, so what the turn case sets here stays set after the call.
    MatchContext& match = Match();
    ChunkFile file;
    std::string subject;
    MailTag tag;
    tag.fromAddress = profile->Email.Str();
    tag.fromName = profile->Alias.Str();

    switch (kind) {
        case kComposeTurn: {
            if (!match.Turn) {
                LogMessage("ComposeAndSend: no turn record to send\n");
                return kComposeFailed;
            }
            // An index other than 1 counts as player 0, which keeps the write below within the two
            // names. The name must be set before BuildFileInfo copies both into the record.
            int local = match.LocalIndex == 1 ? 1 : 0;
            match.PlayerNames[local].Set(profile->Email.View());
            // One rule for the texts and the kind of message: only a received challenge
            // is answered; anything else leaves as a new challenge.
            bool response = match.GameDataType == kGameChallengeNotice;
            // Type and Character have to be set before Bytes() is called below, because the chunk
            // carries the record as it stands at that moment.
            match.Turn->Type = response ? kGameResponse : kGameChallenge;
            match.Turn->Character = profile->Character;
            auto info = BuildFileInfo(s.normalGameId, s.noticeLine, match.GameReference,
                                      match.PlayerNames[0].View(), match.PlayerNames[1].View());
            auto turn = match.Turn->Bytes();
            if (!file.AddChunk(kChunkFileInfo, 1, kFileInfoSize, info.data()) ||
                !file.AddChunk(kChunkGameData, 1, TurnRecord::kSize, turn.data()))
                return kComposeFailed;
            subject =
                response ? "Corvane Tiltmatch response from " : "Corvane Tiltmatch challenge from ";
            tag.kind = response ? "response" : "challenge";
            tag.gameReference = match.GameReference;
            // A fixed Message-ID: the herald's receipt names it, and a resend keeps it.
            tag.messageId = NewMoveMessageId(profile->Email.Str(), WallClockNow());
            break;
        }
        case kComposeChat: {
            if (!chat) return kComposeFailed;
            // A chat has no game data: its text travels in the notice field and its two parties in
            // the player fields, so the game data chunk is added empty.
            auto info = BuildFileInfo(kChatGameId, chat->Text.View(), 0, chat->SenderEmail.View(),
                                      chat->RecipientAlias.View());
            if (!file.AddChunk(kChunkFileInfo, 1, kFileInfoSize, info.data()) ||
                !file.AddChunk(kChunkGameData, 1, 0, nullptr))
                return kComposeFailed;
            subject = "Parleygram Message from ";
            tag.kind = "chat";
            break;
        }
        case kComposeSendToFriend: {
            if (!friends) return kComposeFailed;
            auto info = BuildFileInfo(kSendToFriendGameId, "SendToFriend Request", 0,
                                      profile->Email.View(), "Send2Friend");
            // The addresses get a chunk of their own between the file information and an empty
            // game data chunk.
            auto list = friends->Bytes();
            if (!file.AddChunk(kChunkFileInfo, 1, kFileInfoSize, info.data()) ||
                !file.AddChunk(kChunkFriendList, 1, kFriendListSize, list.data()) ||
                !file.AddChunk(kChunkGameData, 1, 0, nullptr))
                return kComposeFailed;
            subject = "SendToFriend Request from ";
            tag.kind = "sendtofriend";
            break;
        }
        // An unknown kind ends here, before the file on disk is touched.
        default:
            return kComposeFailed;
    }

    // Shared by all kinds and added after their own chunks. The end chunk closes the file, so a
    // new chunk has to go in before it.
    auto sender = BuildSenderRecord(*profile);
    if (!file.AddChunk(kChunkSender, 1, kSenderRecordSize, sender.data()) || !file.AddEndChunk())
        return kComposeFailed;

    // What is mailed is what is on disk, checked byte for byte: a file that cannot be
    // written or read back whole is not sent.
    std::string path = UserPath(kOutgoingFileName);
    std::vector<uint8_t> image = file.WriteToVector();
    std::vector<uint8_t> onDisk;
    if (file.WriteToFile(path) != 1 || !ReadBack(path, onDisk) || onDisk != image) {
        LogMessage("ComposeAndSend: %s could not be written and read back whole\n", path.c_str());
        return kComposeFailed;
    }

    OutgoingMail mail;
    mail.recipient = s.schedulerAddress;
    mail.subject = subject + profile->Alias.Str();
    mail.body = MailBody(profile->Alias.Str());
    mail.hasAttachment = true;
    mail.attachment.fileName = kOutgoingFileName;
    mail.attachment.mediaType = kCvdfMediaType;
    // Moved out only after the comparison above; onDisk must not be read from here on.
    mail.attachment.bytes = std::move(onDisk);
    mail.tag = tag;
    // A move is recorded only once the mail layer has taken it, so a refused one leaves no entry.
    // The entry is in place before the herald is woken and the inbox is asked for, and chats and
    // friend lists are not recorded.
    if (!SendMail(mail)) return kComposeFailed;
    if (kind == kComposeTurn) RecordSentMove(mail, WallClockNow());
    WakeLocalHerald();  // in local play the herald takes the mail at once
    FetchInboxSoon();
    return kComposeOk;
}

}  // namespace cv
