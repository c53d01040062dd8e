/*
 * Reads the herald's settings file into a HeraldSettings, fills gaps with defaults, and prepares
 * the state folder and the secret. LoadHeraldSettings works from top to bottom and the order
 * matters: the state folder is settled first because the database, the secret file and the mail
 * folders may lie in it. Loading has lasting effects, since it can create that folder and a secret
 * file and it sets the base and user folders. It stops at the first error, so out is complete only
 * when true comes back.
 */
#include "herald/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cvutil/cvu_ini.h"
#include "cvutil/cvu_paths.h"
#include "herald/store.h"
#include "mail/mail_mime.h"

namespace cv::herald {
namespace {

// ReadPrivateFile reads up to one byte more than this, which is how it notices a file that is too
// long.
constexpr size_t kSecretMax = 4096;
constexpr const char* kSecretFileName = "secret";

std::string Env(const char* name) {
    // An unset variable and an empty one look the same to the callers, which then use their
    // default.
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Keeps the slash, so a name can be appended directly: "/etc/herald.ini" gives "/etc/", and a bare
// "herald.ini" gives "./".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// "~/" is the home folder; a relative path is taken from base.
std::string Resolve(const std::string& value, const std::string& base) {
    // Only the tilde is dropped: with HOME at /home/h, "~/db" becomes "/home/h" + "/db". The base
    // of a relative path must end in a slash, as nothing is put between the two.
    if (value.rfind("~/", 0) == 0) return Env("HOME") + value.substr(1);
    if (!value.empty() && value[0] != '/') return base + value;
    return value;
}

std::string DefaultStateDir() {
    std::string state = Env("XDG_STATE_HOME");
    if (state.empty()) state = Env("HOME") + "/.local/state";
    // Ends in a slash like the other folders here. With HOME at /home/h and no XDG_STATE_HOME it
    // is /home/h/.local/state/corvane-tiltmatch-herald/.
    return state + "/corvane-tiltmatch-herald/";
}

// The first run makes a secret of its own and keeps it for every later one. It is
// written whole under a name of its own and then linked into place, so a process that
// starts meanwhile, or one killed half way, never leaves a secret file that is empty.
bool MakeSecretFile(const std::string& path, std::string& error) {
    struct stat st {};
    // Whatever already has this name is left as it is; ReadPrivateFile judges afterwards whether
    // it will do.
    if (::stat(path.c_str(), &st) == 0) return true;
    const std::string part = path + "." + RandomHex(8) + ".part";
    // The mode is given at creation, so there is no moment at which others could open the file,
    // and O_EXCL refuses a name that is already taken.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create the secret file " + part;
        return false;
    }
    std::string secret = RandomHex(64) + "\n";
    // A short write counts as a failure. The data is synced before the link, so the final name
    // does not appear ahead of its contents.
    bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size()) &&
              ::fsync(fd) == 0;
    // close stands on the left so that it runs even when ok is already false; the other way round
    // the descriptor would stay open.
    ok = ::close(fd) == 0 && ok;
    // EEXIST: another process made it first, and every process uses that one.
    if (ok && ::link(part.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(part.c_str());
    if (!ok) error = "cannot write the secret file " + path;
    return ok;
}

bool SettingsFileIsPrivate(const std::string& path) {
    struct stat st {};
    // The mask covers the group and other bits: mode 0600 leaves 0 and passes, 0640 leaves 040 and
    // does not. A file that cannot be examined counts as not private.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

}  // namespace

std::string DefaultHeraldConfigPath() {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = Env("HOME") + "/.config";
    return config + "/corvane-tiltmatch/herald.ini";
}

bool ReadPrivateFile(const std::string& path, const char* what, std::string& secret,
                     std::string& error) {
    const std::string file = std::string("the ") + what + " file " + path;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = file + " cannot be read";
        return false;
    }
    struct stat st {};
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // read even if the name is given to another one meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = file + " is not a regular file";
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        error =
            file + " can be read by other users; make it readable by its owner only (chmod 600)";
        return false;
    }
    std::string s(kSecretMax + 1, '\0');
    size_t got = 0;
    // read may return less than was asked for or be interrupted by a signal, so it is repeated
    // until the buffer is full or nothing more comes.
    while (got < s.size()) {
        ssize_t r = ::read(fd, s.data() + got, s.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    ::close(fd);
    s.resize(got);
    // Cuts at either line ending: "abc", a line break and "xyz" give "abc". A file that begins
    // with a line break leaves nothing and is refused below.
    size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    // got counts the whole file, so one of more than 4096 bytes is refused even if its first line
    // is short.
    if (s.empty() || got > kSecretMax) {
        error = file + " holds nothing usable";
        return false;
    }
    secret = std::move(s);
    return true;
}

bool LoadHeraldSettings(const std::string& path, HeraldSettings& out, std::string& error) {
    out = HeraldSettings();
    out.configPath = path;
    IniFile ini;
    if (!ini.Load(path)) {
        error = "cannot read the settings file " + path;
        return false;
    }
    const char* sec = kHeraldSection;
    // A missing key and a blank one both give an empty string, which the code below takes as not
    // set.
    auto get = [&](const char* name) {
        auto v = ini.GetString(sec, name);
        return v ? Trim(*v) : std::string();
    };
    std::string base = FolderOf(path);

    out.address = get("Address");
    if (!IsSafeMailAddress(out.address)) {
        error = "the settings file " + path + " needs [herald] Address = the herald's mail address";
        return false;
    }
    std::string state = get("StateDir");
    out.stateDir = WithSeparator(state.empty() ? DefaultStateDir() : Resolve(state, base));
    std::error_code ec;
    std::filesystem::create_directories(out.stateDir, ec);
    // create_directories also returns false when the folder was there already, so its result is
    // passed over and the folder itself is checked.
    if (!std::filesystem::is_directory(out.stateDir, ec)) {
        error = "cannot create the state folder " + out.stateDir;
        return false;
    }
    std::string db = get("Database");
    // postgresql://... names a server; anything else an SQLite file, in StateDir unless
    // absolute.
    out.database = db.empty()                       ? out.stateDir + "herald.sqlite"
                   : Database::IsServerLocation(db) ? db
                                                    : Resolve(db, out.stateDir);

    // GameID = 0 is treated like a missing key and keeps the default of 8.
    if (auto v = ini.GetNumber(sec, "GameID"); v && *v != 0)
        out.normalGameId = static_cast<int>(*v);
    if (auto v = ini.GetNumber(sec, "RequireDmarc")) out.requireDmarc = *v != 0;
    out.authServId = get("AuthServId");
    if (auto v = get("Catalogue"); !v.empty()) out.catalogue = Resolve(v, base);
    // A value outside 0 to 1000 is passed over and the default stays: InvitesPerSenderPerDay =
    // 1001 leaves 10, while 0 is taken.
    auto limit = [&](const char* name, int& field) {
        if (auto v = ini.GetNumber(sec, name); v && *v >= 0 && *v <= 1000)
            field = static_cast<int>(*v);
    };
    limit("InvitesPerSenderPerDay", out.limits.invitesPerSenderPerDay);
    limit("InvitesPerRecipientPerMonth", out.limits.invitesPerRecipientPerMonth);
    limit("RefusalRepliesPerDay", out.limits.refusalRepliesPerDay);
    if (auto v = ini.GetNumber(sec, "HouseKnights")) out.houseKnights = *v != 0;
    if (auto v = ini.GetNumber(sec, "Receipts")) out.receipts = *v != 0;
    if (auto v = ini.GetNumber(sec, "HouseKnightDelay"); v && *v >= 0 && *v <= 30 * 24 * 3600)
        out.houseKnightDelay = *v;
    // A delay the herald cannot use is said, not quietly replaced: players would wait
    // for a reminder that never comes.
    constexpr int64_t kLongestDelay = 365LL * 24 * 3600;
    for (auto [name, field] :
         {std::pair{"RemindAfter", &out.remindAfter}, std::pair{"ExpireAfter", &out.expireAfter},
          std::pair{"FindOpponentExpireAfter", &out.findOpponentExpireAfter}}) {
        // Tells a missing key, which keeps its default, from one that is present but no number,
        // which is an error.
        if (!ini.GetString(sec, name)) continue;
        auto v = ini.GetNumber(sec, name);
        if (!v || *v < 0 || *v > kLongestDelay) {
            error = "the settings file " + path + ": [herald] " + name +
                    " must be a number of seconds from 0 (never) to " +
                    std::to_string(kLongestDelay) + " (a year)";
            return false;
        }
        *field = *v;
    }
    // Defaults take part too: ExpireAfter = 86400 alone is refused, because RemindAfter is still
    // 259200. Equal values are refused as well, and a 0 in either turns the comparison off.
    if (out.remindAfter > 0 && out.expireAfter > 0 && out.remindAfter >= out.expireAfter) {
        error =
            "the settings file " + path + ": [herald] RemindAfter must be shorter than ExpireAfter";
        return false;
    }
    out.imapUser = get("ImapUser");
    if (auto v = get("ImapPasswordFile"); !v.empty()) out.imapPasswordFile = Resolve(v, base);
    if (auto v = get("ProductTitle"); !v.empty()) out.productTitle = v;
    if (auto v = get("WebSite"); !v.empty()) out.webSite = v;
    if (auto v = get("NoticeLine"); !v.empty()) out.noticeLine = v;

    std::string secret = get("Secret");
    std::string secretFile = get("SecretFile");
    // Secret wins over SecretFile when both are given; the file is then not opened.
    if (!secret.empty()) {
        // A secret written into the settings is only as safe as the file that holds it.
        if (!SettingsFileIsPrivate(path)) {
            error = "the settings file " + path +
                    " holds Secret but can be read by other users; make it readable by its "
                    "owner only (chmod 600) or use SecretFile";
            return false;
        }
        out.secret = secret;
    } else {
        std::string file =
            secretFile.empty() ? out.stateDir + kSecretFileName : Resolve(secretFile, base);
        // Only the default file is made on demand. One named by SecretFile must exist already, or
        // ReadPrivateFile reports it.
        if (secretFile.empty() && !MakeSecretFile(file, error)) return false;
        if (!ReadPrivateFile(file, "secret", out.secret, error)) return false;
    }

    // The mail section's relative folders lie in the state folder.
    SetBaseDir(out.stateDir);
    // Both folders are set before ReadMailConfig, which is handed none of its own.
    SetUserDir(out.stateDir);
    out.mail = ReadMailConfig(ini, true);
    // Asks for the key itself, not for the value in out.mail, so without a Transport line the
    // outbox is used whatever ReadMailConfig filled in.
    if (!ini.GetString("mail", "Transport")) out.mail.transport = "outbox";
    // Falls back on the address that was checked at the top.
    if (out.mail.fromAddress.empty()) out.mail.fromAddress = out.address;
    return true;
}

}  // namespace cv::herald
