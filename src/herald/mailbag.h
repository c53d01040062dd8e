// The outgoing queue. What a message makes the herald send is written here in the same
// transaction as everything else the message changed, and sent only after the commit:
// a crash loses nothing, and a mail is marked sent only once a transport took it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "herald/store.h"

namespace cv::herald {

struct QueuedMail {
    int64_t id = 0;
    std::string kind;  // challenge, result, parleygram, invitation, refusal, notice
    int32_t reference = 0;
    std::string recipient;
    std::string subject;
    std::string body;
    std::vector<uint8_t> attachment;  // a .cvdft, or empty
    std::string attachmentName;
    std::string messageId;  // fixed when queued, so a retry is the same message
    int64_t createdAt = 0;
    int attempts = 0;
    int64_t nextAttemptAt = 0;
    std::optional<int64_t> sentAt;
    std::string lastError;
};

// A mail not yet queued, as every part of the herald writes one.
QueuedMail NewMail(std::string kind, int32_t reference, std::string to, std::string subject,
                   std::string body, std::vector<uint8_t> attachment = {},
                   std::string attachmentName = {});

// Inside the caller's transaction; the Message-ID is made here unless the mail brings
// one. Returns the id.
int64_t QueueMail(Database& db, QueuedMail mail, const std::string& heraldAddress, int64_t now);

// Sends every mail that is due through the started mail layer, each claimed first so two
// heralds never send one mail at once. Returns how many were sent; failures are retried
// later with a growing pause.
int SendDueMail(Database& db, int64_t now);

// When the next unsent mail is due, if any.
std::optional<int64_t> NextDueAt(Database& db);

// Puts a mail back in the queue, due at once. False when no mail has this id.
bool RequeueMail(Database& db, int64_t id, int64_t now);

std::vector<QueuedMail> MailsOfMatch(Database& db, int32_t reference);
std::optional<QueuedMail> FindMail(Database& db, int64_t id);
std::optional<int64_t> FindMailByMessageId(Database& db, const std::string& messageId);

// The pause before attempt n + 1 after n failures: one minute, doubling, at most six hours.
int64_t RetryPause(int failures);

}  // namespace cv::herald
