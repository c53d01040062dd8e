#include "support/screen_run.h"

#include <filesystem>
#include <memory>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "game/match/profiles.h"
#include "game/services/envelope.h"

namespace cvtest {

namespace fs = std::filesystem;

const char* const kToTheMenu =
    "wait 160\n"
    "click left 100 150\n"  // ends click-to-start away from every button
    "wait 25\n"
    "screenshot titles\n"
    "dump-gui\n"
    "press buttonOne\n"
    "wait 8\n";

std::string ProfilesImageOf(const std::vector<cv::Profile>& profiles, int current) {
    cv::ProfileStore store;
    for (size_t i = 0; i < profiles.size() && i < store.Slots.size(); ++i)
        store.Slots[i] = std::make_unique<cv::Profile>(profiles[i]);
    store.Current = current;
    std::vector<uint8_t> image = cv::SerializeProfiles(store);
    return std::string(image.begin(), image.end());
}

std::string ProfilesImage(const std::vector<ProfileEntry>& entries) {
    std::vector<cv::Profile> profiles;
    for (const ProfileEntry& e : entries) {
        profiles.push_back(cv::Profile::NewDefault());
        profiles.back().Email.Set(e.email);
        profiles.back().Alias.Set(e.alias);
    }
    return ProfilesImageOf(profiles);
}

Received File(int32_t gameId, const std::string& player0, const std::string& player1,
              std::vector<uint8_t> gameData, std::optional<int32_t> queued) {
    return Received{gameId, player0, player1, std::move(gameData), queued};
}

bool WriteReceived(const std::string& path, const Received& r) {
    cv::ChunkFile f;
    auto info = cv::BuildFileInfo(r.gameId, "notice", 77, r.player0, r.player1).Bytes();
    f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(r.gameData.size()), r.gameData.data());
    if (r.queued) {
        std::vector<uint8_t> conf(cv::ProfileConfirmation::kSize, 0);
        cv::PutText(conf, 0, 21, "Sir Here");
        cv::PutS32(conf, 33, *r.queued);
        f.AddChunk(cv::kChunkProfileConfirmation, 1, static_cast<uint32_t>(conf.size()),
                   conf.data());
    }
    f.AddEndChunk();
    return f.WriteToFile(path) == 1;
}

cv::ChallengeRecord Challenge(const std::string& forfeit, uint8_t level) {
    cv::ChallengeRecord c;
    c.Level = level;
    c.Character = 1;
    c.Forfeit.Set(forfeit);
    return c;
}

cv::ResultRecord Result(const std::string& forfeit) {
    cv::ResultRecord r;
    r.WeatherFlags = 265;
    r.Knights[0].Character = 0;
    r.Knights[0].Armour = 3;
    r.Knights[0].Lance = 2;
    r.Knights[0].Shield = 4;
    r.Knights[0].Horse = 5;
    r.Knights[0].Level = 0;
    r.Knights[1].Character = 3;
    r.Knights[1].Armour = 10;
    r.Knights[1].Lance = 7;
    r.Knights[1].Shield = 12;
    r.Knights[1].Horse = 20;
    r.Knights[1].Level = 21;
    r.Forfeit.Set(forfeit);
    return r;
}

std::string GameRun::After(const std::string& from) const {
    size_t at = from.empty() ? 0 : r.err.find(from);
    return at == std::string::npos ? std::string() : r.err.substr(at);
}

GameRun StartGame(const std::string& name, const std::vector<ProfileEntry>& profiles,
                  const std::optional<Received>& received, const std::string& script,
                  const std::string& installDir, int timeoutSeconds) {
    GameRun run;
    run.dir = TempDir("run_" + name);
    if (!profiles.empty()) WriteFile(run.dir + "profiles.cfg", ProfilesImage(profiles));
    std::vector<std::string> args = {"--frames", run.dir, "--clock", "2026-06-01 12:00"};
    if (received) {
        if (!WriteReceived(run.dir + "received.cvdft", *received)) return run;
        args.push_back(run.dir + "received.cvdft");
    }
    // InstallDir given again: the later value holds, so a modded installation can be used.
    run.r = RunHeadless(script, run.dir, args,
                        installDir == CV_BASE_DIR ? "" : "InstallDir = " + installDir + "\n",
                        timeoutSeconds);
    run.log = ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

std::vector<std::string> Dumps(const std::string& text) {
    // A dump ends where its lines end, or where the next dump's first element comes again.
    std::vector<std::string> dumps;
    std::string first;
    bool inDump = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at + 1);
        at = end + 1;
        const bool gui = line.rfind("gui: ", 0) == 0;
        const std::string name = gui ? line.substr(5, line.find(' ', 5) - 5) : "";
        if (gui && (!inDump || name == first)) {
            dumps.emplace_back();
            first = name;
        }
        if (gui) dumps.back() += line;
        inDump = gui;
    }
    return dumps;
}

std::string Caption(const std::string& text, const std::string& name) {
    size_t at = text.find("gui: " + name + " ");
    if (at == std::string::npos) return "?";
    size_t q = text.find('"', at), end = text.find('\n', at);
    if (q == std::string::npos || q > end) return "?";
    return text.substr(q + 1, text.rfind('"', end) - q - 1);
}

bool Active(const std::string& text, const std::string& name) {
    size_t at = text.find("gui: " + name + " ");
    size_t flags = at == std::string::npos ? at : text.find(" 0x", at);
    return flags != std::string::npos && (std::stoul(text.substr(flags + 3), nullptr, 16) & 1);
}

std::vector<std::string> ShownTexts(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = text.find("text: ", at)) != std::string::npos) {
        const bool lineStart = at == 0 || text[at - 1] == '\n';
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        size_t q = text.find('"', at);
        if (lineStart && q != std::string::npos && q < end) {
            size_t close = text.rfind('"', end);
            if (close > q) out.push_back(text.substr(q + 1, close - q - 1));
        }
        at = end;
    }
    return out;
}

bool ShowsText(const std::string& text, const std::string& shown) {
    for (const std::string& t : ShownTexts(text))
        if (t == shown) return true;
    return false;
}

int NextState(const std::string& err, int from) {
    const std::string key = "state: " + std::to_string(from) + " -> ";
    const std::string refused = "no screen is registered for state ";
    size_t at = err.find(key), no = err.find(refused);
    if (no != std::string::npos && (at == std::string::npos || no < at))
        return std::stoi(err.substr(no + refused.size()));
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + key.size()));
}

bool Entered(const std::string& err, int from, int to) {
    return err.find("state: " + std::to_string(from) + " -> " + std::to_string(to) + "\n") !=
           std::string::npos;
}

void KeepFrame(const GameRun& run, const std::string& frame, const std::string& folder,
               const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/" + folder + "/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
}

}  // namespace cvtest
