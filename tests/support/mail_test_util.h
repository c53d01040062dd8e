// Helpers of the mail tests: a real SMTP server on 127.0.0.1, messages parsed by
// Python's e-mail package, stand-in programs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mailtest {

// Debian's interpreter, which has python3-aiosmtpd.
std::string Python();

// A folder of tests/mailer (the Python helpers).
std::string HelperPath(const std::string& name);

// smtp_store.py serving on a free port; every message lands in folder. With
// maildirs it is also each recipient's mail host: folder/ADDRESS/ is his Maildir. With
// dropFile the mail its lines "ADDRESS COUNT" name is taken and lost (the first COUNT
// to ADDRESS); the file is read again for every message.
class SmtpServer {
public:
    ~SmtpServer() { Stop(); }
    bool Start(const std::string& folder, bool maildirs = false, const std::string& dropFile = "");
    void Stop();
    int Port() const { return port_; }
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
};

struct ParsedMail {
    bool ok = false;
    std::vector<std::pair<std::string, std::string>> headers;  // decoded
    std::string text;
    struct Attachment {
        std::string name, type;
        std::vector<uint8_t> bytes;
    };
    std::vector<Attachment> attachments;
    int defects = -1;

    int Count(const std::string& header) const;
    std::string Header(const std::string& header) const;  // the first one
};

ParsedMail ParseMail(const std::string& emlPath);

// An executable shell script.
void WriteScript(const std::string& path, const std::string& body);

// Files of a folder, sorted by name.
std::vector<std::string> ListFolder(const std::string& folder);

std::string FromHex(const std::string& hex);

}  // namespace mailtest
