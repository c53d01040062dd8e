// The mail layer: one for the whole run. It sends every outgoing message through one
// transport a Linux user already has and lets the player pick an address from his
// address book. Its message boxes carry the short name "CVMC".
//
// Transports ([mail] Transport in the settings file):
//   outbox    each mail as an .eml file in the outbox folder (the built-in fallback)
//   desktop   the desktop's mail composer through xdg-email
//   smtp      submission with libcurl to an smtp:// or smtps:// server
//   sendmail  piped to "sendmail -t -oi" (or the configured program)
//   auto      desktop when a desktop session and xdg-email are there, else outbox
// Whatever the transport, every message is also kept as an .eml in the sent folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_result.h"
#include "mail/mail_mime.h"

namespace cv {

constexpr const char* kMailSection = "mail";
constexpr const char* kSmtpPasswordEnv = "TILTMATCH_SMTP_PASSWORD";
constexpr const char* kAddressBookTitle = "Address Book (Corvane MailClient)";

enum class MailTransport { Auto, Desktop, Smtp, Sendmail, Outbox };

const char* MailTransportName(MailTransport t);

struct MailConfig {
    std::string transport = "auto";  // as written in the settings
    std::string outboxDir;           // folders end in '/'
    std::string sentDir;
    std::string handoffDir;   // one sub-folder per message handed to the desktop composer
    std::string fromAddress;  // empty: the sender the message names (the profile's)
    std::string composer = "xdg-email";
    std::string sendmail;  // empty: "sendmail" on PATH, else /usr/sbin/sendmail, /usr/lib/sendmail
    std::string smtpUrl;
    std::string smtpUser;
    std::string smtpPasswordFile;  // readable by its owner only
    int smtpRequireTls = -1;       // -1: only when logging in; 0 never; 1 always
    long smtpTimeoutSeconds = 60;
    std::string addressBook;    // a vCard file
    std::string addressDialog;  // zenity, kdialog or a path to one; empty: the first found
    bool headless = false;  // no desktop programs: auto means outbox, the script picks addresses
    // A copy of each mail in the sent folder. A program that keeps its own record of
    // what it sent (the herald's database) turns it off.
    bool keepSentCopies = true;
    bool passwordInSettings = false;  // the settings file held a password (never used)
};

// The [mail] section of a settings file; folders default to mail/outbox/, mail/sent/ and
// mail/handoff/ in the user directory, the address book to contacts.vcf there.
MailConfig ReadMailConfig(const IniFile& file, bool headless);

// A password file (what: "SMTP", "IMAP") must belong to us and be closed to everybody
// else; its first line is the secret. False after a message naming the file and the cause.
bool ReadSecretFile(const std::string& path, const char* what, std::string& secret);

// True when a transport is usable; false after the message naming why (title "CVMC Error").
bool StartMail(const MailConfig& config);
void StopMail();
bool MailStarted();
MailTransport ActiveTransport();

// What the sent copy is named by, and who the mail is from.
struct MailTag {
    std::string kind = "mail";  // challenge, response, chat, sendtofriend
    int32_t gameReference = 0;
    std::string fromAddress;  // used when the settings name no From address
    std::string fromName;
    // Empty: a new Message-ID for every mail. Set ("<...@...>"): the mail keeps it, and
    // its folder copies are named after it and replaced when it is sent again, so a
    // sender that retries after a crash never leaves two copies of one message.
    std::string messageId;
};

// One outgoing mail. The attachment is taken as these bytes: what is sent is exactly
// what the caller checked.
struct OutgoingMail {
    std::string recipient;
    std::string subject;
    std::string body;
    bool hasAttachment = false;
    MimeAttachment attachment;
    MailTag tag;
};

// Runs on the caller's thread and may take up to the transport's timeout; a screen sends
// from a worker thread while nothing else uses the mail layer. Success once the transport
// took the mail whole; else a failure whose text says why.
Result SendMail(const OutgoingMail& mail);
// The attachment is read from the path; a path that names no readable file sends the
// mail without one.
Result SendMail(const std::string& recipient, const std::string& subject, const std::string& body,
                const char* attachmentPath, const MailTag& tag = MailTag());

// From any thread: the send in progress is abandoned as soon as its transport allows
// (SMTP between steps, a sendmail program is ended) and its copy is kept as unsent. The
// request holds for the sends after it until ClearMailCancel.
void CancelMailSend();
void ClearMailCancel();
bool MailCancelRequested();

// The kept copy of the last mail SendMail was given (empty before the first).
const std::string& LastSentCopy();

// Shows the address book; true with one address in buffer (never past size bytes, always
// terminated) when the player picked exactly one.
bool PickAddress(char* buffer, size_t size);

// The answer the next address book gets in a headless run: 1-based entry numbers (none:
// cancelled).
void QueuePickAnswer(const std::vector<size_t>& oneBasedPicks);

}  // namespace cv
