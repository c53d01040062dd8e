// Challenges nobody answers: the challenged knight is reminded once after RemindAfter,
// and after ExpireAfter the match ends unplayed and both knights are told. Run by
// `tiltmatch-herald tick` from cron or a timer; running it twice changes nothing more.
#pragma once

#include <cstdint>

#include "herald/settings.h"
#include "herald/store.h"

namespace cv::herald {

// What Matches.ended says of a challenge that ran out of time.
constexpr const char* kEndedExpired = "expired";
constexpr const char* kEndedUnpaired = "unpaired";

struct TickCount {
    int reminded = 0;
    int expired = 0;
    int unpaired = 0;
};

// Every reminder and expiry due at now, each match in a transaction of its own (its
// mails queued in it). Throws StoreError when the database fails; what was committed
// before stays done.
TickCount RunDeadlines(const HeraldSettings& settings, Database& db, int64_t now);

}  // namespace cv::herald
