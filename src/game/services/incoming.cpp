#include "game/services/incoming.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cvdf/message.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/history_glue.h"
#include "game/services/program_requests.h"
#include "game/services/settings.h"
#include "mail/mail_intake.h"

namespace cv {
namespace {

// Far above any banner; keeps a damaged installation from filling memory.
constexpr size_t kMaxDefaultBanner = 64u << 20;

BannerDataSetter g_bannerSetter;

void WriteAdvert(std::span<const uint8_t> bytes) {
    std::string path = UserPath(kAdvertBannerFile);
    std::string error;
    if (!SaveFileAtomically(path, bytes, nullptr, error))
        LogMessage("Couldn't write %s (%s)\n", path.c_str(), error.c_str());
}

IncomingMode g_mode = IncomingMode::Received;

// The message box shows the text as the player knows it; the result names the file too.
Result Refuse(const std::string& path, const std::string& text) {
    // A kept match is named: the player chose it from a list, not by its path.
    if (g_mode == IncomingMode::FromHistory)
        ShowMessageBox("The kept match " + Printable(path) + " cannot be watched: " + text,
                       "Load Error");
    else
        ShowMessageBox(text, "Load Error");
    // As if no file had been given: nothing of the refused file stays behind, and the
    // console shows the default banner rather than none (or an older file's).
    Match().ResetAsNoFile();
    if (g_mode == IncomingMode::Received) UseDefaultBanner();
    return Result::Failure(path + ": " + text, kIncomingRefused);
}

// The player's words for each reason a file could not be read at all.
std::string ReadRefusal(FileReadFailure failure, const std::string& error) {
    switch (failure) {
        case FileReadFailure::Folder:
            return "The name given is a folder, not a Tiltmatch file.";
        case FileReadFailure::NotRegular:
            return "The name given is not a plain file (a named pipe or a device), so it "
                   "cannot be a Tiltmatch file.";
        case FileReadFailure::TooLarge:
            return "The file is larger than " + std::to_string(kMaxIncomingFile >> 20) +
                   " MB: far too large to be a Tiltmatch file.";
        case FileReadFailure::Unreadable:
            return "The file cannot be read (" + Printable(error) + ").";
        case FileReadFailure::Missing:
        case FileReadFailure::None:
            break;
    }
    return "File does not exist or cannot be found.";
}

// Chunk 5: the advertiser's link and picture, taken only when both lie whole in the chunk.
void ApplyBanner(const std::optional<AdvertBanner>& banner) {
    if (!banner) {
        UseDefaultBanner();
        return;
    }
    if (banner->Picture.empty()) {
        LogMessage("Advert banner chunk holds no picture; using the default banner\n");
        UseDefaultBanner();
        return;
    }
    Settings().bannerLink = banner->Link.Str();
    WriteAdvert(banner->Picture);
}

// Chunks 3 and 4: the scheduler's copy of the profile the file belongs to.
void ApplyProfileUpdates(const MessageParts& parts) {
    if (!parts.Confirmation) return;
    int slot = FindProfileForFile();
    if (slot < 0) return;
    ApplyConfirmation(*parts.Confirmation, slot);
    if (parts.Equipment) ApplyEquipment(*parts.Equipment, slot);
}

// A saved mail rather than a data file: named .eml, or beginning with a header line
// where a data file begins with its first chunk's number.
bool IsSavedMail(const std::string& path, std::span<const uint8_t> bytes) {
    if (EqualsIgnoreCase(std::filesystem::path(path).extension().string(), ".eml")) return true;
    const uint8_t chunkOne[4] = {1, 0, 0, 0};
    if (bytes.size() < 4 || std::memcmp(bytes.data(), chunkOne, 4) == 0) return false;
    size_t i = 0;
    while (i < bytes.size() && i < 80 && bytes[i] > 32 && bytes[i] < 127 && bytes[i] != ':') ++i;
    return i > 0 && i < bytes.size() && bytes[i] == ':';
}

// Replaces the mail in bytes by its data attachment, read as if it had been opened
// itself. Null on success, else the refusal's text.
const char* TakeAttachment(std::vector<uint8_t>& bytes) {
    if (bytes.size() > kMessageMax) return "The mail is too large to be a Tiltmatch mail.";
    StartMime();
    IncomingMail mail = ReadIncomingMail(bytes, bytes.size());
    StopMime();
    if (!mail.isMail) return "File does not appear to be a valid CVDF format.";
    for (MailAttachment& a : mail.attachments) {
        if (!a.IsDataFile() || a.tooLarge || a.bytes.empty()) continue;
        LogMessage("Reading the attachment %s of a saved mail\n", Printable(a.fileName).c_str());
        bytes = std::move(a.bytes);
        return nullptr;
    }
    return "The mail carries no Tiltmatch file.";
}

Result ReadSteps(const std::string& path) {
    MatchContext& m = Match();
    m.ResetAsNoFile();
    if (path.empty()) {
        UseDefaultBanner();
        return Result::Success();
    }
    std::string error;
    FileReadFailure failure = FileReadFailure::None;
    auto bytes = ReadFileBytes(path, kMaxIncomingFile, &error, &failure);
    if (!bytes) {
        LogMessage("Received file: %s\n", Printable(error).c_str());
        // The cause without the path the error begins with.
        const std::string cause =
            error.size() > path.size() + 2 ? error.substr(path.size() + 2) : error;
        return Refuse(path, ReadRefusal(failure, cause));
    }
    if (IsSavedMail(path, *bytes)) {
        if (const char* refusal = TakeAttachment(*bytes)) return Refuse(path, refusal);
    }
    ParsedMessage msg = ParseMessage(*bytes);
    // A chunk walk that broke off before the records the game needs says where it broke,
    // not merely that a record is missing.
    if (msg.Read.Faulty() &&
        (msg.InfoStatus == InfoState::Missing || msg.GameDataStatus == GameDataState::Missing))
        return Refuse(path, msg.Read.Describe());
    if (msg.Read.Faulty()) LogMessage("Received file: %s\n", msg.Read.Describe().c_str());
    if (msg.InfoStatus == InfoState::Missing) return Refuse(path, "No FILEINFO chunk in CVDF.");
    if (msg.InfoStatus != InfoState::Ok)
        return Refuse(path, "File does not appear to be a valid CVDF format.");

    const FileInfo& info = msg.Parts.Info;
    if (info.GameId == Settings().normalGameId) {
        LogMessage("Detected normal Tiltmatch file\n");
        m.IsTournament = 0;
    } else if (info.GameId == kTournamentGameId) {
        LogMessage("Detected Tiltmatch Tournament file\n");
        m.IsTournament = 1;
    } else {
        return Refuse(path, "This file is intended for use with a different Corvane game.");
    }
    m.GameReference = info.GameReference;
    m.PlayerNames = info.Players;

    if (msg.GameDataStatus == GameDataState::Missing ||
        msg.GameDataStatus == GameDataState::TooShort)
        return Refuse(path, "Invalid or non-existent game data in CVDF file.");
    if (msg.Challenge) {
        m.Challenge = std::make_unique<ChallengeRecord>(*msg.Challenge);
        m.Tournament = &m.Challenge->Tournament;
        m.NewTurn();
    } else if (msg.Result) {
        m.Result = std::make_unique<ResultRecord>(*msg.Result);
        m.Tournament = &m.Result->Tournament;
        m.Turn.reset();  // a result is answered by nothing
    } else {
        return Refuse(path, "Invalid game type");
    }
    m.GameDataType = msg.GameDataType;

    for (const std::string& problem : msg.Problems) LogMessage("%s\n", problem.c_str());
    if (g_mode == IncomingMode::FromHistory) return Result::Success();
    if (msg.GameDataType == kGameResult) KeepReceivedResult(path);
    ApplyProfileUpdates(msg.Parts);
    ApplyBanner(msg.Parts.Banner);
    return Result::Success();
}

}  // namespace

void UseDefaultBanner() {
    Settings().bannerLink = Settings().DefaultBannerLink();
    auto bytes = ReadFileBytes(BasePath(kDefaultBannerFile), kMaxDefaultBanner);
    WriteAdvert(bytes ? *bytes : std::vector<uint8_t>());
}

Result ReadIncomingFile(const std::string& path, IncomingMode mode) {
    // The store is loaded before anything else: the file's updates apply to it.
    LoadProfiles(kProfilesFile);
    g_mode = mode;
    Result r = ReadSteps(path);
    g_mode = IncomingMode::Received;
    const MatchContext& m = Match();
    Trace("incoming: code %i type %i tournament %i reference %i\n", r.code, m.GameDataType,
          m.IsTournament, m.GameReference);
    return r;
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
