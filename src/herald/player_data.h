// What the herald keeps about one address, for the person it belongs to: `export` writes
// it all as one JSON document, `forget` removes it in one transaction.
//
// Forgetting keeps what other knights' records stand on, without the person in it: his
// player row stays, renamed to a pseudonym ("Forgotten #12", forgotten-12@forgotten.invalid)
// with his profile details cleared, so the matches his opponents played, their
// references and counts stay whole; the moves of those matches are dropped. Mail to him
// is deleted; sent mail to others that names him is deleted (they have their copies),
// unsent mail to others still goes, his names in it replaced by the pseudonym. His
// messages' records keep only their kind and the keys that recognise a copy delivered
// again. An address that asked for no mail stays on that list: forgetting it must not
// open it to mail again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "herald/settings.h"
#include "herald/store.h"

namespace cv::herald {

// The JSON document, or nothing when the herald knows nothing of the address.
std::optional<std::string> ExportAddress(Database& db, const std::string& address, int64_t now);

struct Forgotten {
    bool known = false;     // anything was kept about the address at all
    std::string pseudonym;  // the address that stands in for it now
    int matchesKept = 0;    // matches kept (anonymised) for their opponents
    int challengesWithdrawn = 0;
    int mailsRemoved = 0;
    int messagesAnonymised = 0;
};

// In one transaction (run again when it loses a race); the challenger of an open
// challenge to him is told it was withdrawn. Throws StoreError.
Forgotten ForgetAddress(const HeraldSettings& settings, Database& db, const std::string& address,
                        int64_t now);

}  // namespace cv::herald
