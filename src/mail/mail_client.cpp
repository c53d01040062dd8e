#include "mail/mail_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <system_error>

#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "mail/mail_picker.h"
#include "mail/mail_transport.h"
#include "osutil/osutil.h"
#include "platform/platform.h"

namespace cv {
namespace {

constexpr const char* kNoClient = "Cannot detect ANY mail client installations.";
constexpr const char* kNoAddressBook = "Unable to use the Address Book.";
constexpr size_t kAttachmentMax = 16u << 20;
constexpr size_t kPasswordMax = 1024;

struct Layer {
    bool started = false;
    MailConfig config;
    MailTransport transport = MailTransport::Outbox;
    std::string sendmailProgram;
    std::string password;
    std::deque<std::vector<size_t>> pickAnswers;
    std::string lastSent;
};

// Apart from the layer, which is replaced whole at every start.
std::atomic<bool> g_cancel{false};

Layer& L() {
    static Layer layer;
    return layer;
}

void Box(const std::string& text, const char* title, platform::MsgIcon icon) {
    if (platform::Installed())
        platform::Get().MessageBox(text, title, platform::MsgButtons::Ok, icon);
    else
        std::fprintf(stderr, "[%s] %s\n", title, text.c_str());
}

void ErrorBox(const std::string& text) {
    Box(text, "CVMC Error", platform::MsgIcon::Error);
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool ParseTransport(const std::string& name, MailTransport& out) {
    static const struct {
        const char* name;
        MailTransport t;
    } kNames[] = {{"auto", MailTransport::Auto},
                  {"desktop", MailTransport::Desktop},
                  {"smtp", MailTransport::Smtp},
                  {"sendmail", MailTransport::Sendmail},
                  {"outbox", MailTransport::Outbox}};
    std::string n = ToLower(Trim(name));
    if (n.empty()) n = "auto";
    for (const auto& k : kNames)
        if (n == k.name) {
            out = k.t;
            return true;
        }
    return false;
}

// A settings path: "~/" is the home folder, a relative path is inside the user directory.
std::string SettingPath(const std::string& value) {
    std::string v = Trim(value);
    if (v.rfind("~/", 0) == 0) return os::GetEnv("HOME") + v.substr(1);
    if (!v.empty() && v[0] != '/') return UserDir() + v;
    return v;
}

std::string ParentFolder(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    size_t slash = f.rfind('/');
    return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

bool MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

std::string FindSendmail(const std::string& configured) {
    if (!configured.empty()) return os::ProgramOnPath(configured) ? configured : "";
    for (const char* candidate : {"sendmail", "/usr/sbin/sendmail", "/usr/lib/sendmail"})
        if (os::ProgramOnPath(candidate)) return candidate;
    return "";
}

// The scheme and host of an SMTP address, for the log; false when it is no SMTP address.
bool CheckSmtpUrl(const std::string& url, std::string& shown, bool& holdsPassword) {
    std::string lower = ToLower(url);
    size_t schemeEnd = lower.find("://");
    holdsPassword = false;
    if (schemeEnd == std::string::npos) return false;
    std::string scheme = lower.substr(0, schemeEnd);
    if (scheme != "smtp" && scheme != "smtps") return false;
    std::string rest = url.substr(schemeEnd + 3);
    size_t hostEnd = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, hostEnd);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        holdsPassword = authority.substr(0, at).find(':') != std::string::npos;
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) return false;
    shown = scheme + "://" + authority;
    return true;
}

bool StartFailed(const std::string& message) {
    if (!message.empty()) ErrorBox(message);
    L().password.clear();
    return false;
}

// Minutes east of UTC, from the same clock the Date and body use.
int LocalOffsetMinutes(const platform::CalendarTime& local, const platform::CalendarTime& utc) {
    auto days = [](int y, int m, int d) {
        y -= m <= 2;
        long era = (y >= 0 ? y : y - 399) / 400;
        long yoe = y - era * 400;
        long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    long l = days(local.year, local.month, local.day) * 1440 + local.hour * 60 + local.minute;
    long u = days(utc.year, utc.month, utc.day) * 1440 + utc.hour * 60 + utc.minute;
    return static_cast<int>(l - u);
}

void Now(platform::CalendarTime& local, platform::CalendarTime& utc) {
    if (platform::Installed()) {
        local = platform::Get().LocalTime();
        utc = platform::Get().UtcTime();
        return;
    }
    std::time_t t = std::time(nullptr);
    std::tm lt{}, ut{};
    localtime_r(&t, &lt);
    gmtime_r(&t, &ut);
    auto fill = [](const std::tm& tm, platform::CalendarTime& c) {
        c = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
             tm.tm_min,         tm.tm_sec,     tm.tm_wday};
    };
    fill(lt, local);
    fill(ut, utc);
}

std::string FileStem(const platform::CalendarTime& t, const MailTag& tag) {
    std::string kind;
    for (char c : ToLower(tag.kind))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kind += c;
    if (kind.empty()) kind = "mail";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d-%s-%ld", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, kind.c_str(), static_cast<long>(tag.gameReference));
    return buf;
}

// A file name from a fixed Message-ID: its letters, digits, '.' and '-' (the '@' and
// the brackets dropped); empty when the tag has none.
std::string StableFileName(const std::string& messageId) {
    std::string name;
    for (char c : messageId)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') name += c;
        else if (c == '@') name += '_';
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    return name.substr(0, 200);
}

std::string SafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return "attachment";
    return name;
}

}  // namespace

// The password file must belong to us and be closed to everybody else.
bool ReadSecretFile(const std::string& path, const char* what, std::string& secret) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ErrorBox(std::string("The ") + what + " password file " + path + " cannot be read.");
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ErrorBox(std::string("The ") + what + " password file " + path + " cannot be read.");
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        ErrorBox(std::string("The ") + what + " password file " + path +
                 " can be read by other users; it is not used. Make it readable by its owner "
                 "only (chmod 600).");
        return false;
    }
    char buf[kPasswordMax + 1];
    size_t got = 0;
    while (got < sizeof buf) {
        ssize_t r = ::read(fd, buf + got, sizeof buf - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    std::string s(buf, got);
    std::fill(std::begin(buf), std::end(buf), '\0');
    size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    if (s.empty() || got > kPasswordMax) {
        ErrorBox(std::string("The ") + what + " password file " + path + " holds no usable password.");
        return false;
    }
    secret = std::move(s);
    return true;
}

const char* MailTransportName(MailTransport t) {
    switch (t) {
        case MailTransport::Auto:
            return "auto";
        case MailTransport::Desktop:
            return "desktop";
        case MailTransport::Smtp:
            return "smtp";
        case MailTransport::Sendmail:
            return "sendmail";
        case MailTransport::Outbox:
            return "outbox";
    }
    return "?";
}

MailConfig ReadMailConfig(const IniFile& file, bool headless) {
    MailConfig c;
    auto get = [&](const char* name) {
        auto v = file.GetString(kMailSection, name);
        return v ? Trim(*v) : std::string();
    };
    c.headless = headless;
    if (auto t = get("Transport"); !t.empty()) c.transport = t;
    std::string outbox = get("Outbox");
    c.outboxDir = WithSeparator(outbox.empty() ? UserDir() + "mail/outbox" : SettingPath(outbox));
    std::string sent = get("Sent");
    c.sentDir =
        WithSeparator(sent.empty() ? ParentFolder(c.outboxDir) + "sent" : SettingPath(sent));
    c.handoffDir = ParentFolder(c.outboxDir) + "handoff/";
    c.fromAddress = get("From");
    if (auto v = get("Composer"); !v.empty()) c.composer = v;
    c.sendmail = get("Sendmail");
    c.smtpUrl = get("SmtpUrl");
    c.smtpUser = get("SmtpUser");
    if (auto v = get("SmtpPasswordFile"); !v.empty()) c.smtpPasswordFile = SettingPath(v);
    if (auto v = file.GetNumber(kMailSection, "SmtpRequireTls")) c.smtpRequireTls = *v != 0;
    if (auto v = file.GetNumber(kMailSection, "SmtpTimeout"); v && *v > 0 && *v <= 3600)
        c.smtpTimeoutSeconds = static_cast<long>(*v);
    std::string book = get("AddressBook");
    c.addressBook = book.empty() ? UserDir() + "contacts.vcf" : SettingPath(book);
    c.addressDialog = get("AddressDialog");
    c.passwordInSettings = file.GetString(kMailSection, "SmtpPassword").has_value() ||
                           file.GetString(kMailSection, "Password").has_value();
    return c;
}

bool StartMail(const MailConfig& config) {
    if (L().started) StopMail();
    Layer& g = L();
    g = Layer();
    g.config = config;
    const MailConfig& c = g.config;

    MailTransport t;
    if (!ParseTransport(c.transport, t)) {
        LogMessage("Mail: unknown transport \"%s\"\n", c.transport.c_str());
        return StartFailed(kNoClient);
    }
    if (c.passwordInSettings)
        LogMessage(
            "Mail: a password in the settings file is never used; use SmtpPasswordFile "
            "or %s\n",
            kSmtpPasswordEnv);
    if (t == MailTransport::Auto) {
        bool session = !os::GetEnv("DISPLAY").empty() || !os::GetEnv("WAYLAND_DISPLAY").empty();
        t = (!c.headless && session && os::ProgramOnPath(c.composer)) ? MailTransport::Desktop
                                                                      : MailTransport::Outbox;
    }
    if (c.keepSentCopies && !MakeFolder(c.sentDir))
        return StartFailed("Cannot create the mail folder " + c.sentDir + ".");

    std::string target;
    switch (t) {
        case MailTransport::Desktop:
            if (!os::ProgramOnPath(c.composer)) {
                LogMessage("Mail: %s is not there\n", c.composer.c_str());
                return StartFailed(kNoClient);
            }
            target = c.composer;
            break;
        case MailTransport::Sendmail:
            g.sendmailProgram = FindSendmail(c.sendmail);
            if (g.sendmailProgram.empty()) {
                LogMessage("Mail: no sendmail program\n");
                return StartFailed(kNoClient);
            }
            target = g.sendmailProgram;
            break;
        case MailTransport::Smtp: {
            bool holdsPassword = false;
            if (!CheckSmtpUrl(c.smtpUrl, target, holdsPassword)) {
                LogMessage("Mail: SmtpUrl is not an smtp:// or smtps:// address\n");
                return StartFailed(kNoClient);
            }
            if (holdsPassword)
                return StartFailed(
                    "The SMTP server address must not hold a password; use SmtpPasswordFile.");
            if (!c.smtpUser.empty()) {
                if (!c.smtpPasswordFile.empty()) {
                    if (!ReadSecretFile(c.smtpPasswordFile, "SMTP", g.password)) return StartFailed("");
                } else {
                    g.password = os::GetEnv(kSmtpPasswordEnv);
                    if (g.password.empty())
                        return StartFailed(std::string("No password for the SMTP login: set "
                                                       "SmtpPasswordFile or ") +
                                           kSmtpPasswordEnv + ".");
                }
            }
            if (!SmtpLibraryStart()) return StartFailed("Cannot start libcurl for SMTP.");
            break;
        }
        case MailTransport::Outbox:
            if (!MakeFolder(c.outboxDir))
                return StartFailed("Cannot create the mail folder " + c.outboxDir + ".");
            target = c.outboxDir;
            break;
        case MailTransport::Auto:
            break;
    }
    g.transport = t;
    g.started = true;
    LogMessage("Mail: sending through %s (%s); copies kept in %s\n", MailTransportName(t),
               target.c_str(), c.sentDir.c_str());
    return true;
}

void StopMail() {
    Layer& g = L();
    if (!g.started) return;
    if (g.transport == MailTransport::Smtp) SmtpLibraryStop();
    std::fill(g.password.begin(), g.password.end(), '\0');
    g.password.clear();
    g.started = false;
    g.pickAnswers.clear();
}

void CancelMailSend() {
    g_cancel.store(true);
}
void ClearMailCancel() {
    g_cancel.store(false);
}
bool MailCancelRequested() {
    return g_cancel.load();
}

bool MailStarted() {
    return L().started;
}
MailTransport ActiveTransport() {
    return L().transport;
}
const std::string& LastSentCopy() {
    return L().lastSent;
}

Result SendMail(const OutgoingMail& mail) {
    Layer& g = L();
    if (!g.started) {
        LogMessage("Mail: the mail layer is not started\n");
        return Result::Failure("the mail layer is not started");
    }
    const MailConfig& c = g.config;
    if (!IsSafeMailAddress(mail.recipient)) {
        LogMessage("Mail: refused an unusable recipient address\n");
        return Result::Failure("the recipient address cannot be used");
    }
    std::string from = c.fromAddress;
    if (!IsSafeMailAddress(from)) from = mail.tag.fromAddress;
    if (!IsSafeMailAddress(from)) from = "tiltmatch@localhost";

    platform::CalendarTime local, utc;
    Now(local, utc);
    MimeMessage m;
    m.fromAddress = from;
    m.fromName = mail.tag.fromName;
    m.to = mail.recipient;
    m.subject = mail.subject;
    m.body = mail.body;
    m.date = FormatMailDate(local.year, local.month, local.day, local.hour, local.minute,
                            local.second, local.weekday, LocalOffsetMinutes(local, utc));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", utc.year, utc.month, utc.day,
                  utc.hour, utc.minute, utc.second);
    m.messageId = mail.tag.messageId.empty()
                      ? std::string("<") + stamp + "." + RandomHex(16) +
                            from.substr(from.find('@')) + ">"
                      : mail.tag.messageId;
    m.hasAttachment = mail.hasAttachment;
    if (mail.hasAttachment) {
        m.attachment = mail.attachment;
        m.attachment.fileName = SafeFileName(mail.attachment.fileName);
    }
    std::string eml = BuildMimeMessage(m);

    std::string stem = FileStem(local, mail.tag);
    std::string fixedName = StableFileName(mail.tag.messageId);
    auto nameIn = [&](const std::string& folder, const std::string& s) {
        return fixedName.empty() ? UniqueFileName(folder, s, ".eml") : fixedName + ".eml";
    };
    std::string sentName = nameIn(c.sentDir, stem);
    std::string detail;
    bool kept = c.keepSentCopies && DeliverToFolder(c.sentDir, sentName, eml, detail);
    if (!kept && c.keepSentCopies) LogMessage("Mail: cannot keep a copy: %s\n", detail.c_str());
    g.lastSent = kept ? c.sentDir + sentName : std::string();

    bool ok = false;
    // A send cancelled before it reached its transport is not started at all.
    const MailTransport transport = g_cancel.load() ? MailTransport::Auto : g.transport;
    if (transport == MailTransport::Auto) detail = "cancelled";
    switch (transport) {
        case MailTransport::Outbox:
            ok = DeliverToFolder(c.outboxDir, nameIn(c.outboxDir, stem), eml, detail);
            break;
        case MailTransport::Sendmail:
            ok = DeliverSendmail(g.sendmailProgram, eml, c.smtpTimeoutSeconds, &g_cancel, detail);
            break;
        case MailTransport::Smtp: {
            SmtpOptions o;
            o.url = c.smtpUrl;
            o.user = c.smtpUser;
            o.password = g.password;
            o.requireTls = c.smtpRequireTls < 0 ? !c.smtpUser.empty() : c.smtpRequireTls != 0;
            o.timeoutSeconds = c.smtpTimeoutSeconds;
            o.cancel = &g_cancel;
            ok = DeliverSmtp(o, from, mail.recipient, eml, detail);
            std::fill(o.password.begin(), o.password.end(), '\0');
            break;
        }
        case MailTransport::Desktop: {
            std::string folder = c.handoffDir + UniqueFileName(c.handoffDir, stem, "") + "/";
            ok = DeliverDesktop(c.composer, folder, mail.recipient, mail.subject, mail.body,
                                m.hasAttachment ? &m.attachment : nullptr, detail);
            break;
        }
        case MailTransport::Auto:
            break;
    }
    LogMessage("Mail: %s %s: %s\n", mail.tag.kind.c_str(), ok ? "sent" : "NOT sent",
               detail.c_str());
    if (!ok && kept) {
        // The copy says that it still has to go.
        std::string unsent = UniqueFileName(c.sentDir, stem + "-unsent", ".eml");
        if (std::rename((c.sentDir + sentName).c_str(), (c.sentDir + unsent).c_str()) == 0)
            g.lastSent = c.sentDir + unsent;
        LogMessage("Mail: the message is kept as %s\n", g.lastSent.c_str());
    }
    if (ok) return Result::Success(detail);
    return Result::Failure(std::string(MailTransportName(g.transport)) + " transport: " + detail);
}

Result SendMail(const std::string& recipient, const std::string& subject, const std::string& body,
                const char* attachmentPath, const MailTag& tag) {
    OutgoingMail mail;
    mail.recipient = recipient;
    mail.subject = subject;
    mail.body = body;
    mail.tag = tag;
    // A path that names no readable file sends the mail without an attachment.
    if (attachmentPath && *attachmentPath && ::access(attachmentPath, R_OK) == 0) {
        std::string path(attachmentPath);
        std::string error;
        auto bytes = ReadFileBytes(path, kAttachmentMax, &error);
        if (!bytes) {
            LogMessage("Mail: the attachment cannot be sent: %s\n", error.c_str());
            return Result::Failure("the attachment cannot be sent: " + error);
        }
        size_t slash = path.rfind('/');
        mail.attachment.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
        size_t dot = mail.attachment.fileName.rfind('.');
        bool cvdf =
            dot != std::string::npos && ToLower(mail.attachment.fileName.substr(dot)) == ".cvdft";
        mail.attachment.mediaType = cvdf ? "application/x-cvdf" : "application/octet-stream";
        mail.attachment.bytes = std::move(*bytes);
        mail.hasAttachment = true;
    }
    return SendMail(mail);
}

bool PickAddress(char* buffer, size_t size) {
    Layer& g = L();
    if (!buffer || size == 0 || !g.started) return false;
    std::vector<AddressEntry> entries;
    std::string error;
    if (!LoadAddressBook(g.config.addressBook, entries, error)) {
        LogMessage("Mail: address book: %s\n", error.c_str());
        Box(kNoAddressBook, "CVMC", platform::MsgIcon::Error);
        return false;
    }
    if (entries.empty()) {
        LogMessage("Mail: the address book %s holds no e-mail address\n",
                   g.config.addressBook.c_str());
        return false;
    }

    DialogOutcome outcome;
    if (g.config.headless) {
        if (g.pickAnswers.empty()) {
            LogMessage("Mail: no scripted answer for the address book; cancelled\n");
            outcome.kind = DialogOutcome::Cancelled;
        } else {
            std::vector<size_t> answer = g.pickAnswers.front();
            g.pickAnswers.pop_front();
            outcome.kind = answer.empty() ? DialogOutcome::Cancelled : DialogOutcome::Chosen;
            for (size_t n : answer) {
                if (n == 0 || n > entries.size()) {
                    outcome.kind = DialogOutcome::Failed;
                    break;
                }
                outcome.picks.push_back(n - 1);
            }
        }
    } else {
        DialogProgram dialog = FindDialogProgram(g.config.addressDialog);
        if (dialog.kind == DialogKind::None) {
            Box("No address book dialog is available: install zenity or kdialog to pick an "
                "address from your contacts.",
                "CVMC", platform::MsgIcon::Information);
            return false;
        }
        outcome = RunAddressDialog(dialog, entries, kAddressBookTitle);
    }

    if (outcome.kind == DialogOutcome::Cancelled) return false;
    if (outcome.kind == DialogOutcome::Failed) {
        Box(kNoAddressBook, "CVMC", platform::MsgIcon::Error);
        return false;
    }
    if (outcome.picks.empty()) return false;
    if (outcome.picks.size() > 1) {
        Box("Please select only ONE e-mail address.", "CVMC", platform::MsgIcon::Error);
        return false;
    }
    std::string address = entries[outcome.picks[0]].address;
    if (address.rfind("SMTP:", 0) == 0) address.erase(0, 5);
    if (address.empty()) return false;
    if (address.size() + 1 > size || address.find('\0') != std::string::npos) {
        // A cut address would silently name somebody else.
        LogMessage("Mail: the picked address is longer than %zu characters\n", size - 1);
        Box(kNoAddressBook, "CVMC", platform::MsgIcon::Error);
        return false;
    }
    CopyText(buffer, size, address);
    return true;
}

void QueuePickAnswer(const std::vector<size_t>& oneBasedPicks) {
    L().pickAnswers.push_back(oneBasedPicks);
}

}  // namespace cv
