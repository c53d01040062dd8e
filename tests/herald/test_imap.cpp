// tiltmatch-herald imap against a private dovecot on 127.0.0.1: every mail taken once
// and expunged only after its commit, a poller that waits out a server gone away, and a
// password that never leaves over a connection without TLS nor from a file others read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "herald/herald_test_util.h"
#include "support/imap_server.h"
#include "support/run_game.h"

namespace {

using namespace heraldtest;
namespace fs = std::filesystem;

constexpr const char* kPassword = "tilt at dawn";

std::string Challenge(const Knight& from, const Knight& to, const std::string& id) {
    return Mail(from.email, id,
                {{"challenge.cvdft", TurnFile(from, Moves(1), 0, from.email, to.email)}});
}

// The mails a Maildir holds in new/ and cur/.
size_t MailsIn(const std::string& maildir) {
    size_t n = 0;
    std::error_code ec;
    for (const char* sub : {"new/", "cur/"})
        for (const auto& e : fs::directory_iterator(maildir + sub, ec))
            if (e.path().filename().string()[0] != '.') ++n;
    return n;
}

struct Mailbox {
    std::string dir = cvtest::MemoryTempDir("herald_imap_box");
    std::string maildir = dir + "Maildir/";
    std::string passwordFile = dir + "imap.pass";
    cvtest::ImapServer server;
    Mailbox() {
        for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(maildir + sub);
        cvtest::WriteFile(passwordFile, std::string(kPassword) + "\n");
        ::chmod(passwordFile.c_str(), 0600);
    }
    void Put(const std::string& name, const std::string& mail) const {
        // Readable by the server's own users when it runs as root.
        const mode_t old = ::umask(022);
        cvtest::WriteFile(maildir + "new/" + name, mail);
        ::umask(old);
    }
    bool Start(std::string& why, int port = 0) {
        return server.Start(dir + "dovecot/", "maildir:" + maildir, {maildir},
                            {{"herald", kPassword}}, why, port);
    }
    std::string Url() const { return server.Url() + "/INBOX"; }
    std::string Settings() const {
        return "ImapUser = herald\nImapPasswordFile = " + passwordFile + "\n";
    }
};

std::string Log(const Herald& h) {
    return cvtest::ReadFile(h.dir + "state/herald.log");
}

template <class Done>
bool WaitFor(Done&& done) {
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

#define SKIP_WITHOUT_DOVECOT()                                                                    \
    if (!cvtest::ImapServer::Installed())                                                         \
    GTEST_SKIP() << cvtest::ImapServer::kProgram                                                  \
                 << " is not installed (Debian package dovecot-imapd); the herald's IMAP intake " \
                    "is not tested"

// One mail had been taken when the herald stopped before marking it: it comes again and
// is known. Every mail ends expunged, and a second pass finds nothing more.
TEST(HeraldImap, EachMailIsTakenOnceAndExpungedAfterItsCommit) {
    SKIP_WITHOUT_DOVECOT();
    Mailbox box;
    Herald h("imap_once", box.Settings());
    const Knight anna = MakeKnight("anna@north.test", "Anna");
    const Knight bert = MakeKnight("bert@south.test", "Bert");
    const Knight cara = MakeKnight("cara@east.test", "Cara");
    const std::string taken = Challenge(cara, bert, "c3@east.test");
    ASSERT_EQ(h.Deliver(taken), 0);
    box.Put("1.a", Challenge(anna, bert, "c1@north.test"));
    box.Put("2.b", Mail("dora@west.test", "j2@west.test", {}, "", "Is this the tiltyard?\n"));
    box.Put("3.c", taken);
    // Too big to be a game's: its sender hears why, and it is not fetched whole.
    box.Put("4.d", Mail("eve@far.test", "big@far.test", {}, "",
                        std::string(3u << 20, 'x').insert(0, "Huge\n")));
    std::string why;
    ASSERT_TRUE(box.Start(why)) << why;
    ASSERT_EQ(h.Run({"imap", box.Url()}), 0) << Log(h);
    EXPECT_EQ(h.OutboxTo(bert.email).size(), 2u);  // Anna's challenge and Cara's, once
    EXPECT_EQ(h.OutboxTo("dora@west.test").size(), 1u);
    EXPECT_EQ(h.ReceiptsTo(cara.email).size(), 1u);
    const auto toEve = h.OutboxTo("eve@far.test");
    ASSERT_EQ(toEve.size(), 1u);
    EXPECT_NE(toEve[0].mail.firstLine.find("larger than 1 MiB"), std::string::npos)
        << toEve[0].mail.firstLine;
    EXPECT_EQ(MailsIn(box.maildir), 0u);
    const size_t sent = h.Outbox().size();
    ASSERT_EQ(h.Run({"imap", box.Url()}), 0);
    EXPECT_EQ(h.Outbox().size(), sent);
    box.server.Stop();
    const std::string log = Log(h);
    EXPECT_NE(
        log.find("id=<c3@east.test> sender=<cara@east.test> kind=duplicate outcome=\"ignored: "
                 "a duplicate"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("imap: 4 mail(s) taken from imap://127.0.0.1:"), std::string::npos) << log;
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

// The server goes away under a poller: it says so, tries again after a growing pause, and
// takes the mail that came meanwhile once the server is back; SIGTERM ends it cleanly.
TEST(HeraldImap, APollerWaitsOutTheServerAndTakesWhatCameMeanwhile) {
    SKIP_WITHOUT_DOVECOT();
    Mailbox box;
    std::string why;
    ASSERT_TRUE(box.Start(why)) << why;
    // The login named in the address this time.
    Herald h("imap_poll", "ImapPasswordFile = " + box.passwordFile + "\n");
    const std::string url = "imap://herald@127.0.0.1:" + std::to_string(box.server.Port()) + "/";
    const int pid = h.Start({"imap", url, "--poll", "1"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return Log(h).find("every 1 s") != std::string::npos; })) << Log(h);
    const int port = box.server.Port();
    box.server.Stop();
    ASSERT_TRUE(WaitFor([&] { return Log(h).find("trying again in") != std::string::npos; }))
        << Log(h);
    const Knight anna = MakeKnight("anna@north.test", "Anna");
    const Knight bert = MakeKnight("bert@south.test", "Bert");
    box.Put("1.a", Challenge(anna, bert, "c1@north.test"));
    ASSERT_TRUE(box.Start(why, port)) << why;
    const bool arrived = WaitFor([&] { return h.OutboxTo(bert.email).size() == 1; });
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    box.server.Stop();
    ASSERT_TRUE(arrived) << Log(h);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string log = Log(h);
    EXPECT_NE(log.find("reached again"), std::string::npos) << log;
    EXPECT_NE(log.find("imap: stopped taking mail"), std::string::npos) << log;
    EXPECT_EQ(MailsIn(box.maildir), 0u);
}

// A stand-in server on 127.0.0.2 (this machine, but not an address the herald trusts
// without TLS) that offers no STARTTLS and keeps what it was sent.
class PlainServer {
public:
    bool Start() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000002);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    ~PlainServer() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }
    // What it received, once the one client it serves has gone.
    const std::string& Heard() {
        if (thread_.joinable()) thread_.join();
        return heard_;
    }

private:
    void Serve() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) return;
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        auto say = [&](const std::string& s) { return ::write(c, s.data(), s.size()) >= 0; };
        say("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN AUTH=LOGIN] ready\r\n");
        std::string pending;
        char buf[512];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, 30000) <= 0) break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            heard_.append(buf, static_cast<size_t>(n));
            pending.append(buf, static_cast<size_t>(n));
            size_t eol;
            while ((eol = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 2);
                const std::string tag = line.substr(0, line.find(' '));
                if (line.find("CAPABILITY") != std::string::npos)
                    say("* CAPABILITY IMAP4rev1 AUTH=PLAIN AUTH=LOGIN\r\n" + tag + " OK done\r\n");
                else
                    say(tag + " BAD not here\r\n");
            }
        }
        ::close(c);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string heard_;
};

TEST(HeraldImap, APasswordNeverTravelsInClearNorComesFromAFileOthersRead) {
    const std::string dir = cvtest::MemoryTempDir("herald_imap_refusals");
    const std::string open = dir + "open.pass", closed = dir + "closed.pass";
    cvtest::WriteFile(open, std::string(kPassword) + "\n");
    ::chmod(open.c_str(), 0644);
    cvtest::WriteFile(closed, std::string(kPassword) + "\n");
    ::chmod(closed.c_str(), 0600);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* logged;
    } cases[] = {
        {"readable_by_others",
         {"imap", "imap://127.0.0.1:1/INBOX", "--user", "herald", "--password-file", open},
         78,
         "can be read by other users"},
        {"no_password", {"imap", "imap://127.0.0.1:1/INBOX", "--user", "herald"}, 78, ""},
        {"password_in_address", {"imap", "imap://herald:secret@127.0.0.1/INBOX"}, 64, ""},
        {"no_address", {"imap", "--poll", "5"}, 64, ""},
        {"poll_zero", {"imap", "imap://127.0.0.1:1/INBOX", "--poll", "0"}, 64, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Herald h("imap_refused" + std::to_string(n++));
        EXPECT_EQ(h.Run(c.args), c.status);
        const std::string log = Log(h);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(log.find(kPassword), std::string::npos);
    }
    // Not this machine's loopback name: without STARTTLS the herald goes no further than
    // asking what the server offers.
    PlainServer plain;
    ASSERT_TRUE(plain.Start());
    Herald h("imap_no_tls");
    EXPECT_EQ(h.Run({"imap", "imap://127.0.0.2:" + std::to_string(plain.Port()) + "/INBOX",
                     "--user", "herald", "--password-file", closed}),
              75);
    const std::string heard = plain.Heard();
    EXPECT_NE(heard.find("CAPABILITY"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("LOGIN"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("AUTHENTICATE"), std::string::npos) << heard;
    EXPECT_EQ(heard.find(kPassword), std::string::npos) << heard;
    EXPECT_NE(Log(h).find("imap://127.0.0.2:"), std::string::npos) << Log(h);
}

}  // namespace
