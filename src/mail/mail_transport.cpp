#include "mail/mail_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cvutil/cvu_savefile.h"
#include "cvutil/cvu_text.h"
#include "osutil/osutil.h"
#include "platform/platform.h"

namespace cv {
namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// Mails are the player's private correspondence: readable by him alone.
constexpr unsigned kMailFileMode = 0600;

bool SaveMailFile(const std::string& path, const std::string& text, std::string& why) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return SaveFileAtomically(path, bytes, nullptr, why, kMailFileMode);
}

}  // namespace

std::string UniqueFileName(const std::string& folder, const std::string& stem,
                           const std::string& ext) {
    std::string name = stem + ext;
    for (int n = 2; Exists(folder + name) && n < 10000; ++n)
        name = stem + "-" + std::to_string(n) + ext;
    return name;
}

bool DeliverToFolder(const std::string& folder, const std::string& fileName,
                     const std::string& message, std::string& detail) {
    if (!MakeFolder(folder)) {
        detail = "cannot create the folder " + folder;
        return false;
    }
    std::string path = folder + fileName;
    std::string why;
    if (!SaveMailFile(path, message, why)) {
        detail = "cannot write " + path;
        return false;
    }
    detail = path;
    return true;
}

bool DeliverSendmail(const std::string& program, const std::string& message, long timeoutSeconds,
                     const std::atomic<bool>* cancel, std::string& detail) {
    // sendmail takes local line ends and turns them into CR LF itself.
    std::string local;
    local.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        local += message[i];
    }
    const int timeoutMs = static_cast<int>(std::clamp(timeoutSeconds, 1L, 3600L) * 1000);
    os::RunOutcome run = os::RunProgramWithin({program, "-t", "-oi"}, local, timeoutMs, cancel);
    switch (run.end) {
        case os::RunEnd::Exited:
            if (run.status != 0) {
                detail = program + " ended with status " + std::to_string(run.status);
                return false;
            }
            // A program that stopped reading and still said yes has not taken the mail:
            // what it has may be cut short anywhere, the attachment too.
            if (run.inputTaken < local.size()) {
                detail = program + " read only " + std::to_string(run.inputTaken) + " of the " +
                         std::to_string(local.size()) + " bytes of the message";
                return false;
            }
            break;
        case os::RunEnd::NotStarted:
            detail = program + " could not be started";
            return false;
        case os::RunEnd::TimedOut:
            detail = program + " did not finish within " + std::to_string(timeoutMs / 1000) +
                     " seconds and was ended";
            return false;
        case os::RunEnd::Cancelled:
            detail = "cancelled; " + program + " was ended";
            return false;
        case os::RunEnd::Signalled:
            detail = program + " was ended by a signal";
            return false;
    }
    detail = "handed to " + program;
    return true;
}

bool DeliverDesktop(const std::string& composer, const std::string& handoffFolder,
                    const std::string& recipient, const std::string& subject,
                    const std::string& body, const MimeAttachment* attachment,
                    std::string& detail) {
    std::vector<std::string> argv = {composer,    "--utf8",
                                     "--subject", Latin1ToUtf8(WithoutControls(subject)),
                                     "--body",    Latin1ToUtf8(body)};
    if (attachment) {
        if (!MakeFolder(handoffFolder)) {
            detail = "cannot create the folder " + handoffFolder;
            return false;
        }
        std::string path = handoffFolder + attachment->fileName;
        std::string why;
        if (!SaveFileAtomically(path, attachment->bytes, nullptr, why, kMailFileMode)) {
            detail = "cannot write " + path + " (" + why + ")";
            return false;
        }
        argv.push_back("--attach");
        argv.push_back(path);
    }
    argv.push_back(recipient);
    int status = os::RunProgram(argv);
    if (status != 0) {
        detail = status < 0 ? composer + " could not be started"
                            : composer + " ended with status " + std::to_string(status);
        return false;
    }
    detail = "handed to " + composer;
    return true;
}

}  // namespace cv
