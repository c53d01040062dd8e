// One received mail taken apart with GMime: who sent it, its Message-ID, what the
// receiving server recorded about it, and its attachments, within fixed limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cv {

constexpr size_t kMessageMax = 1u << 20;      // a whole mail
constexpr size_t kAttachmentMax = 64u << 10;  // the one data file it may carry
constexpr size_t kHeaderMax = 64u << 10;      // headers read from a mail that is too big

struct MailAttachment {
    std::string fileName;   // as the sender named it (may be empty)
    std::string mediaType;  // "type/subtype", lower case
    std::vector<uint8_t> bytes;
    bool tooLarge = false;    // more than kAttachmentMax bytes decoded (then bytes is empty)
    bool IsDataFile() const;  // a .cvdft or application/x-cvdf
};

struct IncomingMail {
    bool isMail = false;    // false: no header block GMime can make a message of
    bool tooLarge = false;  // more than kMessageMax bytes; only the headers were read
    size_t size = 0;
    std::string from;       // the one mailbox of From, empty when none or several
    std::string messageId;  // without angle brackets; empty when absent
    std::string subject;    // decoded, UTF-8
    std::string firstLine;  // first non-blank line of the first text part
    // An automatic mail (Auto-Submitted, Precedence bulk/list/junk, a list, a bounce):
    // never answered, so two robots cannot keep mailing each other.
    bool automatic = false;
    std::vector<std::string> authenticationResults;  // topmost first
    std::vector<MailAttachment> attachments;
};

// GMime's start-up and shut-down, once per process.
void StartMime();
void StopMime();

// message holds the mail as received (at most kMessageMax + 1 bytes are looked at);
// totalSize is how many bytes it had in all.
IncomingMail ReadIncomingMail(std::span<const uint8_t> message, size_t totalSize);

// True when the receiving server that authServId names (empty: the topmost result)
// recorded dmarc=pass for the domain of fromAddress.
bool DmarcPassed(const IncomingMail& mail, const std::string& authServId);

}  // namespace cv
