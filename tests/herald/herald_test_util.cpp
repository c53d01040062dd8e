#include "herald/herald_test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_text.h"
#include "game/services/envelope.h"
#include "mail/mail_mime.h"
#include "support/run_game.h"

extern char** environ;

namespace heraldtest {
namespace fs = std::filesystem;

Knight MakeKnight(const std::string& email, const std::string& alias) {
    Knight k;
    k.email = email;
    k.alias = alias;
    k.profile = cv::Profile::NewDefault();
    k.profile.Email.Set(email);
    k.profile.Alias.Set(alias);
    k.profile.Country = 1;
    k.profile.AgeGroup = 4;
    k.profile.Gender = 0;
    k.profile.Character = 2;
    return k;
}

cv::TurnRecord Moves(int salt, uint16_t type) {
    cv::TurnRecord t;
    t.Type = type;
    t.Character = 2;
    for (int p = 0; p < 4; ++p) {
        t.LanceAim[p] = static_cast<uint8_t>((salt + p * 5) % 16);
        t.ShieldCell[p] = static_cast<uint8_t>((salt + p) % 3 + 4 * ((salt / 3 + p) % 3));
        t.Stance[p] = static_cast<uint8_t>(salt % 3);
    }
    t.VictoryCry.Set("For glory " + std::to_string(salt) + "!");
    return t;
}

namespace {

std::vector<uint8_t> Assemble(const Knight& k, const cv::FileInfo& fileInfo,
                              const std::vector<uint8_t>& game,
                              const std::vector<uint8_t>* friends) {
    cv::Profile p = k.profile;
    p.Registered = k.registered ? 1 : 0;
    auto sender = cv::BuildSenderRecord(p).Bytes();
    auto info = fileInfo.Bytes();
    cv::ChunkFile f;
    f.AddChunk(cv::kChunkFileInfo, 1, info.size(), info.data());
    if (friends) f.AddChunk(cv::kChunkFriendList, 1, friends->size(), friends->data());
    f.AddChunk(cv::kChunkGameData, 1, game.size(), game.empty() ? nullptr : game.data());
    f.AddChunk(cv::kChunkSender, 1, sender.size(), sender.data());
    f.AddEndChunk();
    return f.WriteToVector();
}

std::string Base64(const std::vector<uint8_t>& b) {
    return cv::Base64Encode(b.data(), b.size(), true);
}

}  // namespace

std::vector<uint8_t> TurnFile(const Knight& k, const cv::TurnRecord& turn, int32_t reference,
                              const std::string& player0, const std::string& player1) {
    auto info = cv::BuildFileInfo(8, "notice", reference, player0, player1);
    auto t = turn.Bytes();
    return Assemble(k, info, std::vector<uint8_t>(t.begin(), t.end()), nullptr);
}

std::vector<uint8_t> ChatFile(const Knight& k, const std::string& toAlias,
                              const std::string& text) {
    auto info = cv::BuildFileInfo(cv::kChatGameId, text, 0, k.email, toAlias);
    return Assemble(k, info, {}, nullptr);
}

std::vector<uint8_t> FriendFile(const Knight& k, const std::vector<std::string>& friends) {
    cv::FriendList list;
    list.Count = static_cast<int32_t>(friends.size());
    for (size_t i = 0; i < friends.size(); ++i) list.Addresses[i].Set(friends[i]);
    auto bytes = list.Bytes();
    std::vector<uint8_t> v(bytes.begin(), bytes.end());
    auto info = cv::BuildFileInfo(cv::kSendToFriendGameId, "SendToFriend Request", 0, k.email,
                                  "Send2Friend");
    return Assemble(k, info, {}, &v);
}

std::string Mail(const std::string& from, const std::string& messageId,
                 const std::vector<Attachment>& attachments, const std::string& extraHeaders,
                 const std::string& body) {
    std::string m = "From: " + from + "\r\nTo: " + kHeraldAddress +
                    "\r\nSubject: Corvane Tiltmatch challenge\r\nDate: Tue, 1 Jun 2027 12:00:00 "
                    "+0000\r\nMessage-ID: <" +
                    messageId + ">\r\nMIME-Version: 1.0\r\n" + extraHeaders;
    if (attachments.empty()) return m + "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body;
    m += "Content-Type: multipart/mixed; boundary=\"=-b-=\"\r\n\r\n--=-b-=\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\n\r\n" +
         body + "\r\n";
    for (const Attachment& a : attachments)
        m += "--=-b-=\r\nContent-Type: application/x-cvdf\r\nContent-Disposition: attachment; "
             "filename=\"" +
             a.name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(a.bytes) + "\r\n";
    return m + "--=-b-=--\r\n";
}

namespace {

// With CV_HERALD_POSTGRES naming the state file of the tests' private cluster, each
// herald gets a database of its own there; otherwise its SQLite file in its state folder.
std::string StoreSetting(const std::string& name) {
    const char* state = std::getenv("CV_HERALD_POSTGRES");
    if (!state || !*state) return "";
    std::string text = cvtest::ReadFile(state);
    std::string socket = text.substr(0, text.find('\n'));
    if (socket.empty()) {
        ADD_FAILURE() << "the PostgreSQL cluster's state file " << state << " is empty";
        return "";
    }
    static int counter = 0;
    std::string db = "h_";
    for (char c : name) db += std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(c) : '_';
    db += "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string conninfo = "host=" + socket + " user=herald dbname=postgres";
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        ADD_FAILURE() << "cannot reach the tests' PostgreSQL cluster: " << PQerrorMessage(c);
    } else {
        PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + db).c_str()));
        PGresult* r = PQexec(c, ("CREATE DATABASE " + db).c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ADD_FAILURE() << "cannot create the database " << db << ": " << PQerrorMessage(c);
        PQclear(r);
    }
    PQfinish(c);
    return "Database = postgresql://herald@/" + db + "?host=" + socket + "\n";
}

}  // namespace

std::string PostgresControl() {
    const char* state = std::getenv("CV_HERALD_POSTGRES");
    if (!state || !*state) return "";
    std::string text = cvtest::ReadFile(state);
    size_t nl = text.find('\n');
    if (nl == std::string::npos) return "";
    std::string rest = text.substr(nl + 1);
    return rest.substr(0, rest.find('\n'));
}

Herald::Herald(const std::string& name, const std::string& extraSettings) {
    dir = cvtest::MemoryTempDir("herald_" + name);
    store = StoreSetting(name);
    outbox = dir + "outbox/";
    config = dir + "herald.ini";
    cvtest::WriteFile(
        config, std::string("[herald]\nAddress = ") + kHeraldAddress + "\nStateDir = " + dir +
                    "state\nCatalogue = " CV_BASE_DIR "/catalogue.txt\n" + store + extraSettings +
                    "\n[mail]\nTransport = outbox\nOutbox = " + outbox + "\n");
}

namespace {

pid_t Spawn(const std::vector<std::string>& argv, const std::string& inputPath,
            const std::string& outputPath) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

}  // namespace

int Herald::Run(const std::vector<std::string>& args, const std::string& input,
                std::string* out) const {
    cvtest::WriteFile(dir + "stdin.eml", input);
    std::vector<std::string> argv = {CV_HERALD_EXE, "--config", config};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = Spawn(argv, dir + "stdin.eml", dir + "stdout.txt");
    if (pid < 0) return -1000;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = cvtest::ReadFile(dir + "stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<int> Herald::DeliverAtOnce(const std::vector<std::string>& mails) const {
    std::vector<pid_t> pids;
    for (size_t i = 0; i < mails.size(); ++i) {
        std::string in = dir + "at_once." + std::to_string(i) + ".eml";
        cvtest::WriteFile(in, mails[i]);
        pids.push_back(Spawn({CV_HERALD_EXE, "--config", config, "deliver"}, in,
                             dir + "at_once." + std::to_string(i) + ".out"));
    }
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) {
            statuses.push_back(-1000);
            continue;
        }
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    }
    return statuses;
}

int Herald::DeliverKilledAfter(const std::string& mail, long delayMicros) const {
    cvtest::WriteFile(dir + "stdin.eml", mail);
    pid_t pid = Spawn({CV_HERALD_EXE, "--config", config, "deliver"}, dir + "stdin.eml",
                      dir + "stdout.txt");
    if (pid < 0) return -1000;
    usleep(static_cast<useconds_t>(delayMicros));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int Herald::Start(const std::vector<std::string>& args) const {
    cvtest::WriteFile(dir + "started.in", "");
    std::vector<std::string> argv = {CV_HERALD_EXE, "--config", config};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(argv, dir + "started.in", dir + "started.out");
}

std::vector<Herald::Sent> Herald::Outbox() const {
    static const bool mime = (cv::StartMime(), true);
    (void)mime;
    std::vector<Sent> out;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(outbox, ec))
        if (e.path().extension() == ".eml") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        const uintmax_t size = fs::file_size(f, ec);
        const int64_t time =
            static_cast<int64_t>(fs::last_write_time(f, ec).time_since_epoch().count());
        if (auto it = parsed_.find(f.string());
            it != parsed_.end() && it->second.size == size && it->second.time == time) {
            out.push_back(it->second.sent);
            continue;
        }
        Sent s;
        s.file = f.string();
        std::string text = cvtest::ReadFile(s.file);
        size_t to = text.find("\r\nTo: ");
        if (to != std::string::npos) s.to = text.substr(to + 6, text.find("\r\n", to + 6) - to - 6);
        s.mail = cv::ReadIncomingMail(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            text.size());
        s.subject = s.mail.subject;
        parsed_[s.file] = Parsed{size, time, s};
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Herald::Sent> Herald::OutboxTo(const std::string& to) const {
    std::vector<Sent> all = Outbox(), out;
    for (auto& s : all)
        if (cv::EqualsIgnoreCase(s.to, to) && !IsReceipt(s)) out.push_back(std::move(s));
    return out;
}

bool Herald::IsReceipt(const Sent& s) {
    return s.subject.rfind("Corvane Tiltmatch receipt", 0) == 0;
}

std::vector<Herald::Sent> Herald::ReceiptsTo(const std::string& to) const {
    std::vector<Sent> all = Outbox(), out;
    for (auto& s : all)
        if (cv::EqualsIgnoreCase(s.to, to) && IsReceipt(s)) out.push_back(std::move(s));
    return out;
}

}  // namespace heraldtest
