// Headless runs that reach the equipment screen the way a player does: the titles with
// one profile and a received challenge, Respond, the challenged screen, Next.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cvdf/records.h"
#include "game/match/profiles.h"
#include "support/run_game.h"

namespace eqtest {

constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

// A new profile of the local player.
cv::Profile LocalProfile();

struct GameRun {
    cvtest::RunResult r;
    std::string dir, log;

    // Standard error from the first `from` on (empty when it never came).
    std::string After(const std::string& from) const;
    // Every trace line that starts with prefix, in order, without the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;
    std::string LastLine(const std::string& prefix) const;
    // The turn record the actions screen left last, parsed from its trace.
    std::optional<cv::TurnRecord> LastTurn() const;
    std::optional<cv::TurnRecord> Turn(size_t index) const;
};

// "profiles.cfg" holding this one profile.
std::string ProfilesImage(const cv::Profile& profile);

// From the start to the equipment screen, then `script` (a quit is added).
// profilesImage: the profiles file as it stands; none: no profiles file at all.
// installDir: a modded installation (see ModdedInstall).
GameRun ToEquipment(
    const std::string& name, const std::optional<std::string>& profilesImage,
    const std::string& script, const std::string& installDir = CV_BASE_DIR,
    const std::string& titlesScript = "press buttonOne\nwait 8\npress buttonTwo\nwait 8\n");

GameRun ToEquipment(const std::string& name, const cv::Profile& profile, const std::string& script);

enum class Received { None, Challenge, Result };

// From the start to the titles menu, with a received file of that kind or none, then
// `script` (a quit is added).
GameRun FromTitles(const std::string& name, const std::optional<std::string>& profilesImage,
                   Received received, const std::string& script,
                   const std::string& installDir = CV_BASE_DIR);

// An installation (the rest linked) whose GUI file `file` is the shipped one with each
// of `replace`'s texts replaced.
std::string ModdedInstall(const std::string& name, const std::string& file,
                          const std::vector<std::pair<std::string, std::string>>& replace);

// Copies a frame of a run into build/testtmp/equipment_frames/ to be looked at.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as);

// The flags of an element in the last dump-gui that shows it (0 when none does), and
// whether they say it is active.
unsigned LastDumpFlags(const GameRun& run, const std::string& name);
bool LastDumpActive(const GameRun& run, const std::string& name);

}  // namespace eqtest
