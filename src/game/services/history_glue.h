// The match history of this user folder: where it lives, who the local player of a kept
// file is, and keeping a result as it is received.
#pragma once

#include <cstdint>
#include <string>

#include "game/services/history.h"

namespace cv {

// The user folder's history/ (with a trailing '/').
std::string HistoryFolder();
// 0 when a profile of this folder has player 0's address, else 1 (the addressee).
int LocalPlayerOfFile(const std::string& player0, const std::string& player1);
// The wall clock (the platform's, which tests fix) as UTC seconds.
int64_t HistoryClock();
// Keeps the result file just received in the history; a failure is logged, never stops
// the file from being watched.
void KeepReceivedResult(const std::string& path);

}  // namespace cv
