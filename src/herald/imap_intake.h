// `tiltmatch-herald imap URL`: the herald's mail taken from an IMAP mailbox of its own.
// Each mail is fetched, taken in its transaction, and only after the commit marked
// \Deleted and expunged: a crash in between leaves a mail that comes again and is then
// a duplicate the herald ignores. Nothing is lost and nothing is done twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "herald/herald.h"
#include "herald/settings.h"
#include "herald/store.h"

namespace cv::herald {

constexpr int kExitNoPermission = 77;  // sysexits: the server refused the login
constexpr int kExitConfig = 78;        // sysexits: a password that must not be used

// Whether a host is this machine, where IMAP without TLS is allowed.
bool IsLocalHost(const std::string& host);

struct ImapIntake {
    Herald& herald;
    Database& db;
    // Sends the queue (and pairs waiting challenges) after each pass; the clock.
    std::function<void()> flush;
    std::function<int64_t()> now;
};

// args: URL [--poll SECONDS] [--user NAME] [--password-file FILE]. Without --poll one
// pass over the mailbox (0, 75 when the server or the database could not be reached, 77
// when the login was refused); with it, a pass every SECONDS until SIGTERM or SIGINT,
// failures retried with a growing pause.
int RunImapIntake(const HeraldSettings& settings, const std::vector<std::string>& args,
                  ImapIntake intake);

}  // namespace cv::herald
