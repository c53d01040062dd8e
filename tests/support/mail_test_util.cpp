#include "support/mail_test_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "osutil/osutil.h"
#include "platform/platform.h"
#include "support/run_game.h"

extern char** environ;

namespace mailtest {

std::string Python() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string HelperPath(const std::string& name) {
    return std::string(CV_SOURCE_DIR) + "/tests/mailer/" + name;
}

bool SmtpServer::Start(const std::string& folder, bool maildirs, const std::string& dropFile) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string py = Python(), script = HelperPath("smtp_store.py"), option = "--maildirs",
                drop = "--drop", dropPath = dropFile;
    std::vector<char*> argv = {py.data(), script.data(), const_cast<char*>(folder.c_str())};
    if (maildirs) argv.push_back(option.data());
    if (!dropPath.empty()) {
        argv.push_back(drop.data());
        argv.push_back(dropPath.data());
    }
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, py.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    if (rc != 0) {
        pid_ = -1;
        ::close(out[0]);
        return false;
    }
    // The server prints its port once it listens: a blocking read, no polling.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    return port_ > 0;
}

void SmtpServer::Stop() {
    if (stdinFd_ >= 0) ::close(stdinFd_);
    stdinFd_ = -1;
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::string FromHex(const std::string& hex) {
    if (hex == "-") return std::string();
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

int ParsedMail::Count(const std::string& header) const {
    int n = 0;
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), header.c_str()) == 0) ++n;
    return n;
}

std::string ParsedMail::Header(const std::string& header) const {
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), header.c_str()) == 0) return h.second;
    return std::string();
}

ParsedMail ParseMail(const std::string& emlPath) {
    ParsedMail m;
    std::string out;
    int status = cv::os::RunProgram({Python(), HelperPath("parse_eml.py"), emlPath}, nullptr, &out);
    if (status != 0) return m;
    std::istringstream in(out);
    std::string kind;
    while (in >> kind) {
        if (kind == "header") {
            std::string name, value;
            in >> name >> value;
            m.headers.emplace_back(name, FromHex(value));
        } else if (kind == "text") {
            std::string value;
            in >> value;
            m.text = FromHex(value);
        } else if (kind == "attachment") {
            ParsedMail::Attachment a;
            std::string value;
            in >> a.name >> a.type >> value;
            std::string bytes = FromHex(value);
            a.bytes.assign(bytes.begin(), bytes.end());
            m.attachments.push_back(a);
        } else if (kind == "defects") {
            in >> m.defects;
        }
    }
    m.ok = m.defects >= 0;
    return m;
}

void WriteScript(const std::string& path, const std::string& body) {
    cvtest::WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mailtest
