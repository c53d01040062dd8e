// `tiltmatch-herald stats`: the figures an operator watches. Players, the challenges
// open, the matches decided on each of the last seven days, and how the outgoing queue
// stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "herald/store.h"

namespace cv::herald {

struct HeraldStats {
    int64_t players = 0;
    int64_t awaitingAnswer = 0;    // challenges sent, not answered yet
    int64_t awaitingOpponent = 0;  // "Find Me An Opponent", nobody paired yet
    // Matches decided per UTC day, oldest first; the last is today.
    struct Day {
        int64_t start = 0;
        int64_t decided = 0;
    };
    std::vector<Day> days;
    int64_t queued = 0;        // outgoing mail not sent yet
    int64_t queuedFailed = 0;  // of those, tried and failed at least once
    struct Oldest {
        int64_t id = 0, createdAt = 0;
        int attempts = 0;
        std::string kind, recipient, lastError;
    };
    std::optional<Oldest> oldestUnsent;
};

HeraldStats ReadStats(Database& db, int64_t now, int days = 7);

// The figures as the command prints them.
std::string FormatStats(const HeraldStats& s, int64_t now);

}  // namespace cv::herald
