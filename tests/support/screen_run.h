// The test kit for real screens: received files and profiles built as the scheduler and
// the game write them, a headless run of the whole game on a script, and readers of what
// the run shows (the state trace, dump-gui and dump-texts lines, the log, frames).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/profile.h"
#include "cvdf/records.h"
#include "support/run_game.h"

namespace cvtest {

constexpr int32_t kNormalGame = 8;
constexpr int32_t kTournamentGame = 11;

// --- what a run starts from ---

struct ProfileEntry {
    std::string email, alias;
};
// profiles.cfg holding new profiles with these addresses and aliases, slot by slot.
std::string ProfilesImage(const std::vector<ProfileEntry>& entries);
// profiles.cfg holding these profiles, slot by slot, with slot `current` current.
std::string ProfilesImageOf(const std::vector<cv::Profile>& profiles, int current = 0);

template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}

// A received file: FILEINFO, game data and, when queued is set, a chunk 3 with that
// challenges-queued count.
struct Received {
    int32_t gameId = kNormalGame;
    std::string player0, player1;
    std::vector<uint8_t> gameData;
    std::optional<int32_t> queued = std::nullopt;
};
Received File(int32_t gameId, const std::string& player0, const std::string& player1,
              std::vector<uint8_t> gameData, std::optional<int32_t> queued = std::nullopt);
// False when the file cannot be written.
bool WriteReceived(const std::string& path, const Received& r);

// A challenge notice from a level-`level` knight of character 1.
cv::ChallengeRecord Challenge(const std::string& forfeit, uint8_t level = 2);
// A result between two knights with distinct items, in clear noon weather.
cv::ResultRecord Result(const std::string& forfeit);

// --- a run ---

struct GameRun {
    RunResult r;
    std::string dir, log;

    // The part of standard error from the first `from` on (all of it when empty).
    std::string After(const std::string& from) const;
};

// A headless run from launch in a fresh folder named after `name`, with these profiles,
// the received file when given, the clock at 2026-06-01 12:00 and the frames written into
// the run's folder.
GameRun StartGame(const std::string& name, const std::vector<ProfileEntry>& profiles,
                  const std::optional<Received>& received, const std::string& script,
                  const std::string& installDir = CV_BASE_DIR, int timeoutSeconds = 120);

// The script that leads from launch through click-to-start to a press of the titles' main
// button.
extern const char* const kToTheMenu;

// --- reading a run ---

// Each dump-gui output in text, in order.
std::vector<std::string> Dumps(const std::string& text);
// The caption of the first dump line for an element in text, or "?".
std::string Caption(const std::string& text, const std::string& name);
bool Active(const std::string& text, const std::string& name);
// The texts of every "text:" line in text (dump-texts), in order.
std::vector<std::string> ShownTexts(const std::string& text);
bool ShowsText(const std::string& text, const std::string& shown);
// The state the trace shows after `from`: entered, or refused for want of a screen; -1.
int NextState(const std::string& err, int from);
// Whether the trace shows a change from one state to another.
bool Entered(const std::string& err, int from, int to);

// Copies a frame out of the run's folder (which a passing test removes) into
// CV_TEST_TMP/<folder>/<as>.png, kept to be looked at.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& folder,
               const std::string& as);

}  // namespace cvtest
