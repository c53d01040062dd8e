// The roads through the whole game, driven by its screens: the scripts that lead a
// player from the titles to a sent turn and through a result, and readers of what the
// mail and the user folder hold afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "game/match/profiles.h"
#include "mail/mail_intake.h"
#include "support/screen_run.h"

namespace roadtest {

// Launch and click-to-start; the titles then show (frame "titles").
extern const char* const kToTheTitles;

// On the titles offering "Create Profile": the form filled in (the address left as the
// form has it when email is empty) and created, back to the titles.
std::string CreateProfile(const std::string& email, const std::string& alias);
// The profile CreateProfile makes, as the game stores it.
cv::Profile CreatedProfile(const std::string& email, const std::string& alias);

// On the equipment screen: Next, a whole strategy, the cry (and on a challenge the
// forfeit), on to the sending screen and the send awaited.
std::string StrategyCryAndSend(bool challenge);
// The turn that StrategyCryAndSend leaves in the file it sends (the type aside).
cv::TurnRecord ChosenTurn(bool challenge);
extern const char* const kCry;
extern const char* const kForfeit;

// On the titles offering "View Match": the challenged screen, the whole playback, the
// victory and level-up screens, on to the play-again screen.
extern const char* const kThroughTheResult;

// A headless run in the folder dir (kept between runs: a player's user folder) with
// these extra settings and arguments.
cvtest::GameRun RunIn(const std::string& dir, const std::string& script,
                      const std::string& settings = "", const std::vector<std::string>& args = {});

// The profiles the game saved in dir, slot by slot (empty when none could be read).
std::vector<cv::Profile> SavedProfiles(const std::string& dir);

// A mail as the project's reader sees it.
cv::IncomingMail ReadMail(const std::string& emlPath);
// The data file a mail carries (read with the game's own readers), or nothing.
std::optional<cv::ChunkFile> AttachedFile(const std::string& emlPath);

// The unread mail of a Maildir, oldest first, the herald's receipts left out.
std::vector<std::string> MaildirMail(const std::string& maildir);

// Processes of tiltmatch-herald whose command line names `text`.
std::vector<int> HeraldProcesses(const std::string& text);

// The points a result file confirms (chunk 3) and the level it gives (chunk 4); -1 when
// the chunk is missing.
int64_t ConfirmedPoints(const cv::ChunkFile& f);
int LevelGiven(const cv::ChunkFile& f);

}  // namespace roadtest
