/*
 * Turns an incoming game file, or a saved mail that carries one, into the state of the match.
 * ReadIncomingFile loads the profiles and calls ReadSteps, which empties the match, opens the file
 * and fills the match from its chunks, with the profile updates and the advert banner at the end.
 * Its failures go through Refuse, which empties the match again, so that no half-read file stays
 * behind. The banner lives in two places, its link in Settings() and its picture in a file in the
 * user directory, and RefreshBanner hands the link to the registered setter.
 */
#include "game/shell/incoming.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/shell/savefile.h"
#include "game/shell/settings.h"
#include "game/shell/tiltmatch.h"
#include "mail/mail_intake.h"

namespace cv {
namespace {

// Far above any banner; keeps a damaged installation from filling memory.
constexpr size_t kMaxDefaultBanner = 64u << 20;

// Empty until SetRefreshBannerHook is called; until then RefreshBanner does nothing.
BannerDataSetter g_bannerSetter;

// A failed write is logged and not passed on, so a game file still loads when its banner cannot be
// stored.
void WriteAdvert(std::span<const uint8_t> bytes) {
    std::string path = UserPath(kAdvertBannerFile);
    std::string error;
    if (!SaveFileAtomically(path, bytes, nullptr, error))
        LogMessage("Couldn't write %s (%s)\n", path.c_str(), error.c_str());
}

int Refuse(const char* text) {
    ShowMessageBox(text, "Load Error");
    // As if no file had been given: nothing of the refused file stays behind.
    Match().ResetAsNoFile();
    return kIncomingRefused;
}

// Chunk 5: the advertiser's link and picture, taken only when both lie whole in the chunk.
void ApplyBanner(const Chunk* chunk) {
    if (!chunk || !chunk->HasData()) {
        UseDefaultBanner();
        return;
    }
    std::span<const uint8_t> b = chunk->Bytes();
    // This one check covers the link and the length too, provided that both fields lie before the
    // picture's offset.
    if (b.size() < kBannerPictureOffset) {
        LogMessage("Advert banner chunk too short (%zu bytes); using the default banner\n",
                   b.size());
        UseDefaultBanner();
        return;
    }
    auto link = b.subspan(kBannerLinkOffset, kBannerLinkWidth);
    if (std::find(link.begin(), link.end(), 0) == link.end()) {
        LogMessage("Advert banner link not terminated; using the default banner\n");
        UseDefaultBanner();
        return;
    }
    uint32_t length = GetU32(b, kBannerLengthOffset);
    // The subtraction cannot wrap, because the size was checked above. If the picture began at 300
    // in a chunk of 1000 bytes, a length of 700 would pass and 701 would be refused.
    if (length > b.size() - kBannerPictureOffset) {
        LogMessage(
            "Advert banner of %u bytes does not fit its chunk of %zu; using the default banner\n",
            length, b.size());
        UseDefaultBanner();
        return;
    }
    if (length == 0) {
        LogMessage("Advert banner chunk holds no picture; using the default banner\n");
        UseDefaultBanner();
        return;
    }
    // Reached only after all the checks, so a chunk that fails one cannot leave its link beside
    // the default picture.
    Settings().bannerLink = GetText(b, kBannerLinkOffset, kBannerLinkWidth);
    WriteAdvert(b.subspan(kBannerPictureOffset, length));
}

// Chunks 3 and 4: the scheduler's copy of the profile the file belongs to.
void ApplyProfileUpdates(const ChunkFile& file) {
    // The confirmation is the gate: without it, or without a matching profile, the equipment chunk
    // is not looked at. One that is merely too short is logged, and the equipment is still
    // applied.
    const Chunk* confirmation = file.FindChunk(kChunkProfileConfirmation);
    if (!confirmation || !confirmation->HasData()) return;
    // The search takes no arguments and so depends on shared state; ReadSteps fills the match
    // before it comes here.
    int slot = FindProfileForFile();
    if (slot < 0) return;
    if (!ApplyConfirmation(confirmation->Bytes(), slot))
        LogMessage("Profile confirmation chunk of %u bytes is too short; ignored\n",
                   confirmation->size);
    const Chunk* equipment = file.FindChunk(kChunkEquipmentUpdate);
    if (!equipment || !equipment->HasData()) return;
    if (!ApplyEquipment(equipment->Bytes(), slot))
        LogMessage("Equipment update chunk of %u bytes is too short; ignored\n", equipment->size);
}

// A saved mail rather than a data file: named .eml, or beginning with a header line
// where a data file begins with its first chunk's number.
bool IsSavedMail(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".eml") return true;
    std::vector<uint8_t> head;
    // A file that cannot be read within the limit, or has fewer than four bytes, does not count as
    // mail; ReadSteps then tries it as a data file.
    if (!ReadWholeFile(path, kMessageMax, head) || head.size() < 4) return false;
    const uint8_t chunkOne[4] = {1, 0, 0, 0};
    if (std::memcmp(head.data(), chunkOne, 4) == 0) return false;
    // A header name is printable ASCII without blanks and ends at a colon within the first 80
    // bytes. "Subject: Hi" stops at index 7, on the colon, and passes; "Hello there" stops at
    // index 5, on the blank, and does not.
    size_t i = 0;
    while (i < head.size() && i < 80 && head[i] > 32 && head[i] < 127 && head[i] != ':') ++i;
    return i > 0 && i < head.size() && head[i] == ':';
}

// The mail's data attachment read into file, as if it had been opened itself. Null on
// success, else the refusal's text.
const char* ReadFromSavedMail(const std::string& path, ChunkFile& file) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, kMessageMax, bytes)) return "The mail is too large or cannot be read.";
    StartMime();
    IncomingMail mail = ReadIncomingMail(bytes, bytes.size());
    // Stands before the first return below, so that each StartMime gets its StopMime.
    StopMime();
    if (!mail.isMail) return "File does not appear to be a valid CVDF format.";
    for (const MailAttachment& a : mail.attachments) {
        // The first usable attachment is taken; one that is too large or empty is passed over as
        // if it were not there.
        if (!a.IsDataFile() || a.tooLarge || a.bytes.empty()) continue;
        LogMessage("Reading the attachment %s of a saved mail\n", Printable(a.fileName).c_str());
        file.ReadFromBuffer(a.bytes);
        return nullptr;
    }
    return "The mail carries no Tiltmatch file.";
}

int ReadSteps(const std::string& path) {
    MatchContext& m = Match();
    // The match is emptied even when no file follows, so nothing of an earlier one shows through.
    m.ResetAsNoFile();
    if (path.empty()) {
        UseDefaultBanner();
        return 0;
    }
    ChunkFile file;
    // Only a regular file is opened: a FIFO would stall start-up, a folder is no file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        UseDefaultBanner();
        return Refuse("File does not exist or cannot be found.");
    }
    if (IsSavedMail(path)) {
        if (const char* refusal = ReadFromSavedMail(path, file)) {
            UseDefaultBanner();
            return Refuse(refusal);
        }
    } else if (!file.ReadFromFile(path)) {
        UseDefaultBanner();
        return Refuse("File does not exist or cannot be found.");
    }

    const Chunk* infoChunk = file.FindChunk(kChunkFileInfo);
    if (!infoChunk || !infoChunk->HasData()) return Refuse("No FILEINFO chunk in CVDF.");
    std::span<const uint8_t> info = infoChunk->Bytes();
    // The size is tested first, so that the comparison stays inside the chunk. Five bytes take in
    // the zero after the four letters, so "CVDFX" does not match.
    if (info.size() < kFileInfoSize || std::memcmp(info.data(), "CVDF", 5) != 0)
        return Refuse("File does not appear to be a valid CVDF format.");

    int32_t gameId = GetS32(info, kFileInfoGameId);
    // The normal number comes from the settings and is tested first; if it equalled the tournament
    // number, the file would count as a normal one.
    if (gameId == Settings().normalGameId) {
        LogMessage("Detected normal Tiltmatch file\n");
        m.IsTournament = 0;
    } else if (gameId == kTournamentGameId) {
        LogMessage("Detected Tiltmatch Tournament file\n");
        m.IsTournament = 1;
    } else {
        return Refuse("This file is intended for use with a different Corvane game.");
    }
    m.GameReference = GetS32(info, kFileInfoReference);
    m.PlayerNames[0].Parse(info, kFileInfoPlayer0);
    m.PlayerNames[1].Parse(info, kFileInfoPlayer1);

    const Chunk* data = file.FindChunk(kChunkGameData);
    if (!data || !data->HasData()) return Refuse("Invalid or non-existent game data in CVDF file.");
    std::span<const uint8_t> game = data->Bytes();
    // The first byte selects the record type. Reading it relies on the HasData test above to rule
    // out an empty chunk.
    uint8_t type = game[0];
    if (type == kGameChallengeNotice) {
        auto challenge = std::make_unique<ChallengeRecord>();
        if (!challenge->Parse(game))
            return Refuse("Invalid or non-existent game data in CVDF file.");
        m.Challenge = std::move(challenge);
        // Points into the record that the match now owns, so it is valid only as long as that
        // record is; hence it is set after the move.
        m.Tournament = &m.Challenge->Tournament;
        m.NewTurn();
    } else if (type == kGameResult) {
        auto result = std::make_unique<ResultRecord>();
        if (!result->Parse(game)) return Refuse("Invalid or non-existent game data in CVDF file.");
        m.Result = std::move(result);
        m.Tournament = &m.Result->Tournament;
        m.Turn.reset();  // a result is answered by nothing
    } else {
        return Refuse("Invalid game type");
    }
    m.GameDataType = type;

    // These two change things outside the match and therefore wait until no refusal can follow. A
    // file whose chunks are refused has changed neither the profiles nor the banner.
    ApplyProfileUpdates(file);
    ApplyBanner(file.FindChunk(kChunkAdvertBanner));
    return 0;
}

}  // namespace

void UseDefaultBanner() {
    Settings().bannerLink = Settings().DefaultBannerLink();
    std::vector<uint8_t> bytes;
    // If the default picture cannot be read, an empty one is written, so that the picture of an
    // earlier advert does not stay beside the default link.
    if (!ReadWholeFile(BasePath(kDefaultBannerFile), kMaxDefaultBanner, bytes)) bytes.clear();
    WriteAdvert(bytes);
}

int ReadIncomingFile(const std::string& path) {
    // The store is loaded before anything else: the file's updates apply to it.
    LoadProfiles(kProfilesFile);
    int code = ReadSteps(path);
    const MatchContext& m = Match();
    Trace("incoming: code %i type %i tournament %i reference %i\n", code, m.GameDataType,
          m.IsTournament, m.GameReference);
    return code;
}

std::string BannerData() {
    return "0 " + Settings().bannerLink;
}

void SetRefreshBannerHook(BannerDataSetter setter) {
    g_bannerSetter = std::move(setter);
}

void RefreshBanner() {
    if (g_bannerSetter) g_bannerSetter(kBannerElement, BannerData());
}

}  // namespace cv
