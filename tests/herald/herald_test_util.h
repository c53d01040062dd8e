// Helpers of the herald's tests: a herald with its own state and outbox, the files the
// game writes (built with the game's own envelope code), and the mail they travel in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "game/match/profiles.h"
#include "mail/mail_intake.h"

namespace heraldtest {

constexpr const char* kHeraldAddress = "herald@tilt.test";

struct Knight {
    std::string email, alias;
    cv::Profile profile;
    bool registered = false;  // a confirmed profile sends an all-zero sender record
};
Knight MakeKnight(const std::string& email, const std::string& alias);

// A turn record with moves in range; `salt` varies the victory cry so that two files of
// one knight differ.
cv::TurnRecord Moves(int salt, uint16_t type = cv::kGameChallenge);

// The .cvdft the game writes for a challenge (reference 0) or response.
std::vector<uint8_t> TurnFile(const Knight& k, const cv::TurnRecord& turn, int32_t reference,
                              const std::string& player0, const std::string& player1);
std::vector<uint8_t> ChatFile(const Knight& k, const std::string& toAlias, const std::string& text);
std::vector<uint8_t> FriendFile(const Knight& k, const std::vector<std::string>& friends);

struct Attachment {
    std::string name;
    std::vector<uint8_t> bytes;
};
// An RFC 5322 mail to the herald.
std::string Mail(const std::string& from, const std::string& messageId,
                 const std::vector<Attachment>& attachments, const std::string& extraHeaders = "",
                 const std::string& body = "Corvane Tiltmatch\n");

// The script that stops and starts the tests' PostgreSQL cluster ("stop", "start");
// empty when the tests run on SQLite.
std::string PostgresControl();

class Herald {
public:
    explicit Herald(const std::string& name, const std::string& extraSettings = "");
    std::string dir, outbox, config;
    std::string store;  // the Database setting, when it is not the default SQLite file

    // Runs tiltmatch-herald with args, the text on standard input; returns the exit status.
    int Run(const std::vector<std::string>& args, const std::string& input = "",
            std::string* out = nullptr) const;
    int Deliver(const std::string& mail) const { return Run({"deliver"}, mail); }
    // Starts one deliver process per mail, all at once, and waits for them all; returns
    // their exit statuses in the order of the mails.
    std::vector<int> DeliverAtOnce(const std::vector<std::string>& mails) const;
    // Starts a delivery and kills it with SIGKILL after delayMicros; returns the status
    // or -9 when it was killed.
    int DeliverKilledAfter(const std::string& mail, long delayMicros) const;
    // Starts tiltmatch-herald with args and returns at once: its process id, or -1.
    int Start(const std::vector<std::string>& args) const;

    struct Sent {
        std::string file, to, subject;
        cv::IncomingMail mail;
    };
    std::vector<Sent> Outbox() const;
    // The mails to an address, receipts left out; and the receipts alone.
    std::vector<Sent> OutboxTo(const std::string& to) const;
    std::vector<Sent> ReceiptsTo(const std::string& to) const;
    static bool IsReceipt(const Sent& s);

private:
    // Each outbox file parsed once for as long as its size and time stay the same: long
    // tests look at the outbox after every delivery.
    struct Parsed {
        uintmax_t size = 0;
        int64_t time = 0;
        Sent sent;
    };
    mutable std::map<std::string, Parsed> parsed_;
};

}  // namespace heraldtest
