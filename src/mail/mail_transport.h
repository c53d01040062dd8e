// The transports behind SendMail. Each returns true only when the mail was handed over
// whole; detail then or otherwise says what happened, for the log (never a secret).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "mail/mail_mime.h"

namespace cv {

// A file name in folder that does not exist yet: stem + ext, else stem-2 + ext, ...
std::string UniqueFileName(const std::string& folder, const std::string& stem,
                           const std::string& ext);

bool DeliverToFolder(const std::string& folder, const std::string& fileName,
                     const std::string& message, std::string& detail);

// program -t -oi with the message on its standard input (local line ends); a program
// that has not finished within timeoutSeconds, or once *cancel is set, is ended.
bool DeliverSendmail(const std::string& program, const std::string& message, long timeoutSeconds,
                     const std::atomic<bool>* cancel, std::string& detail);

struct SmtpOptions {
    std::string url;
    std::string user;
    std::string password;
    bool requireTls = false;
    long timeoutSeconds = 60;
    const std::atomic<bool>* cancel = nullptr;  // set: the transfer is abandoned
};

bool SmtpLibraryStart();
void SmtpLibraryStop();
bool DeliverSmtp(const SmtpOptions& options, const std::string& from, const std::string& to,
                 const std::string& message, std::string& detail);

// xdg-email with recipient, subject, body and the attachment written into a folder of
// its own (the composer may read it long after we return).
bool DeliverDesktop(const std::string& composer, const std::string& handoffFolder,
                    const std::string& recipient, const std::string& subject,
                    const std::string& body, const MimeAttachment* attachment, std::string& detail);

}  // namespace cv
