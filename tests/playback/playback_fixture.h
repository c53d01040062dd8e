// Headless runs of the playback: a profile for the local player, a received result built
// with the records' own writer, the run from the titles through the challenged screen
// into state 9, and what the run traced.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cvdf/records.h"
#include "support/run_game.h"

namespace cvtest {

constexpr const char* kLocalAddress = "knight@here.example";
constexpr const char* kRivalAddress = "rival@there.example";

// A match of two plain knights at speed 14 with stamina 20, in the default weather; every
// pass a miss on both sides with stamina unchanged unless a case says otherwise.
cv::ResultRecord PlainResult();

// Sets what happened to one knight in a pass (1-4).
void SetPass(cv::ResultRecord& r, int pass, int player, int impact, int staminaAfter,
             int spark = 0);

struct PlaybackRun {
    RunResult r;
    std::string dir, log;
    // Standard error from entering state 9 on (empty when it was never entered).
    std::string playback;

    std::vector<std::string> Lines(const std::string& prefix) const;
    bool Has(const std::string& text) const { return playback.find(text) != std::string::npos; }
    // The winner of the "playback: outcome" trace line, or -2 when there is none.
    int Winner() const;
    std::string OutcomeText() const;
    // The path of a frame the script took.
    std::string Frame(const std::string& name) const { return dir + name + ".png"; }
};

// Plays the result as player `local` (0 or 1) sees it: the script runs from the first
// tick of the playback (after "press buttonTwo" on the challenged screen).
PlaybackRun PlayResult(const std::string& name, const cv::ResultRecord& result,
                       const std::string& script, int local = 1,
                       const std::string& clock = "2026-06-01 12:00",
                       const std::string& installDir = "", const std::string& toPlayback = "");

// An installation of links to the built one, without the entries named in `omit` and
// with the GUI file brc/<guiFile> edited by replacing texts.
struct Modding {
    std::vector<std::string> omit;
    std::string guiFile;
    std::vector<std::pair<std::string, std::string>> replace;
};
std::string ModdedInstall(const std::string& name, const Modding& modding);

// Copies a frame into build/testtmp/playback_frames/ under a name, to look at.
void KeepFrame(const PlaybackRun& run, const std::string& frame, const std::string& as);

// The ticks a whole match may take at the plain speed: the run waits this long.
constexpr int kMatchTicks = 3000;

}  // namespace cvtest
