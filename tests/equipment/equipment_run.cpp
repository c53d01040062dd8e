#include "equipment/equipment_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cvdf/chunkfile.h"
#include "game/services/envelope.h"
#include "support/screen_run.h"

namespace eqtest {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kNormalGame = 8;

// A challenge from the rival without a forfeit (Next on the challenged screen is open),
// or a result of a match between the two.
void WriteReceived(const std::string& path, Received kind) {
    std::vector<uint8_t> data;
    if (kind == Received::Challenge) {
        cv::ChallengeRecord c;
        c.Level = 1;
        c.Character = 2;
        const auto bytes = c.Bytes();
        data.assign(bytes.begin(), bytes.end());
    } else {
        const auto bytes = cv::ResultRecord().Bytes();
        data.assign(bytes.begin(), bytes.end());
    }
    cv::ChunkFile f;
    auto info = cv::BuildFileInfo(kNormalGame, "notice", 77, kRival, kLocal).Bytes();
    f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(data.size()), data.data());
    f.AddEndChunk();
    ASSERT_EQ(f.WriteToFile(path), 1);
}

std::optional<cv::TurnRecord> ParseTurn(const std::string& hex) {
    if (hex.size() < 2 * cv::TurnRecord::kSize) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < cv::TurnRecord::kSize; ++i)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16)));
    cv::TurnRecord t;
    if (!t.Parse(bytes)) return std::nullopt;
    return t;
}

}  // namespace

std::string ProfilesImage(const cv::Profile& profile) {
    return cvtest::ProfilesImageOf({profile});
}

cv::Profile LocalProfile() {
    cv::Profile p = cv::Profile::NewDefault();
    p.Email.Set(kLocal);
    p.Alias.Set("Sir Here");
    return p;
}

std::string GameRun::After(const std::string& from) const {
    size_t at = r.err.find(from);
    return at == std::string::npos ? std::string() : r.err.substr(at);
}

std::vector<std::string> GameRun::Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = r.err.find(prefix, at)) != std::string::npos) {
        if (at == 0 || r.err[at - 1] == '\n') {
            size_t end = r.err.find('\n', at);
            lines.push_back(r.err.substr(at + prefix.size(), end - at - prefix.size()));
        }
        at += prefix.size();
    }
    return lines;
}

std::string GameRun::LastLine(const std::string& prefix) const {
    std::vector<std::string> lines = Lines(prefix);
    return lines.empty() ? std::string("(none)") : lines.back();
}

std::optional<cv::TurnRecord> GameRun::LastTurn() const {
    std::vector<std::string> turns = Lines("actions: turn ");
    return turns.empty() ? std::nullopt : ParseTurn(turns.back());
}

std::optional<cv::TurnRecord> GameRun::Turn(size_t index) const {
    std::vector<std::string> turns = Lines("actions: turn ");
    return index < turns.size() ? ParseTurn(turns[index]) : std::nullopt;
}

GameRun ToEquipment(const std::string& name, const cv::Profile& profile,
                    const std::string& script) {
    return ToEquipment(name, ProfilesImage(profile), script);
}

GameRun ToEquipment(const std::string& name, const std::optional<std::string>& profilesImage,
                    const std::string& script, const std::string& installDir,
                    const std::string& titlesScript) {
    return FromTitles(name, profilesImage, Received::Challenge, titlesScript + script, installDir);
}

GameRun FromTitles(const std::string& name, const std::optional<std::string>& profilesImage,
                   Received received, const std::string& script, const std::string& installDir) {
    GameRun run;
    run.dir = cvtest::TempDir("equipment_" + name);
    if (profilesImage) cvtest::WriteFile(run.dir + "profiles.cfg", *profilesImage);
    std::vector<std::string> args = {"--frames", run.dir, "--clock", "2026-06-01 12:00"};
    if (received != Received::None) {
        WriteReceived(run.dir + "received.cvdft", received);
        args.push_back(run.dir + "received.cvdft");
    }
    const std::string full = "wait 160\nclick left 100 150\nwait 25\n" + script + "quit\nwait 2\n";
    run.r = cvtest::RunHeadless(
        full, run.dir, args, installDir == CV_BASE_DIR ? "" : "InstallDir = " + installDir + "\n");
    run.log = cvtest::ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

std::string ModdedInstall(const std::string& name, const std::string& file,
                          const std::vector<std::pair<std::string, std::string>>& replace) {
    std::string dir = cvtest::TempDir("equipment_install_" + name);
    for (const auto& e : fs::directory_iterator(CV_BASE_DIR)) {
        std::string entry = e.path().filename().string();
        if (entry == "brc" || entry == "Tiltmatch.log" || entry == "frames") continue;
        fs::create_symlink(fs::canonical(e.path()), dir + entry);
    }
    fs::create_directory(dir + "brc");
    for (const auto& e : fs::directory_iterator(std::string(CV_BASE_DIR) + "/brc")) {
        std::string entry = e.path().filename().string();
        if (entry != file) fs::create_symlink(fs::canonical(e.path()), dir + "brc/" + entry);
    }
    std::string text = cvtest::ReadFile(std::string(CV_BASE_DIR) + "/brc/" + file);
    for (const auto& [from, to] : replace) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    cvtest::WriteFile(dir + "brc/" + file, text);
    return dir;
}

void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/equipment_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

unsigned LastDumpFlags(const GameRun& run, const std::string& name) {
    const std::string key = "gui: " + name + " ";
    size_t at = run.r.err.rfind(key);
    if (at == std::string::npos) return 0;
    size_t flags = run.r.err.find(" 0x", at);
    return flags == std::string::npos
               ? 0
               : static_cast<unsigned>(std::stoul(run.r.err.substr(flags + 3), nullptr, 16));
}

bool LastDumpActive(const GameRun& run, const std::string& name) {
    return (LastDumpFlags(run, name) & 1) != 0;
}

}  // namespace eqtest
