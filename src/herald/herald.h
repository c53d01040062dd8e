// What the herald does with one received mail: the checks that decide whether it is
// taken at all, then registration, relaying, deciding and answering, all in one
// transaction together with the mail it must send.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "herald/settings.h"
#include "herald/store.h"
#include "rules/catalogue.h"

namespace cv::herald {

enum class Taken {
    Handled,  // acted on (or refused with an answer)
    Ignored,  // refused and answered to nobody, or a duplicate
    NotMail,  // not a mail at all
};

class Herald {
public:
    Herald(const HeraldSettings& settings, Database& db, const rules::ItemCatalogue& catalogue)
        : settings_(settings), db_(db), catalogue_(catalogue) {}

    // One mail as received; totalSize counts bytes beyond those given (a mail that was too
    // big is given only in part). Throws StoreError when the database fails, and then
    // nothing of the mail was kept.
    Taken HandleMail(std::span<const uint8_t> message, size_t totalSize, int64_t now);

    // The seed of a match: a keyed digest of its reference with the installation's
    // secret, so nobody outside can foresee or steer a match.
    uint64_t SeedFor(int32_t reference) const;

    // Challenges that waited for an opponent HouseKnightDelay seconds or more meet a
    // house knight, each in a transaction of its own; returns how many. Nothing when house
    // knights are off.
    int PairWaitingWithHouse(int64_t now);
    // When the next waiting challenge is due to meet a house knight, if any.
    std::optional<int64_t> NextPairingAt();

private:
    // One waiting challenge meets a house knight; false when none is due.
    bool PairOne(int64_t now);
    const HeraldSettings& settings_;
    Database& db_;
    const rules::ItemCatalogue& catalogue_;
};

}  // namespace cv::herald
