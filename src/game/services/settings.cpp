/*
 * Settles the one settings object and the two directories the game works from.
 * ReadSettingsAndDirectories fills the object behind Settings() from the settings file, picks a
 * base directory and changes into it, picks and creates a user directory, and last decides whether
 * play is local. That order counts: the user directory can fall back on the base directory, and
 * local play replaces the scheduler address chosen earlier. A settings file that fails to load is
 * not fatal, while an unusable user directory comes back as the returned text.
 */
#include "game/services/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "osutil/osutil.h"

namespace cv {

// Built on the first call; later calls hand out the same object, so a change made through the
// reference is seen by whoever asks next.
ProgramSettings& Settings() {
    static ProgramSettings settings;
    return settings;
}

// With XDG_CONFIG_HOME empty and HOME at /home/u this gives
// /home/u/.config/corvane-tiltmatch/settings.ini. With both empty the path starts at "./.config",
// relative to the current directory.
std::string DefaultSettingsPath() {
    std::string config = os::GetEnv("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = os::GetEnv("HOME");
        config = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return config + "/corvane-tiltmatch/settings.ini";
}

// The case of the text does not matter, but the whole name must match. out is written only on a
// match, so a caller's earlier value survives an unknown name.
bool ParsePixelLayout(const std::string& text, platform::PixelLayout& out) {
    std::string t = ToUpper(text);
    static const struct {
        const char* name;
        platform::PixelLayout layout;
    } kNames[] = {
        {"32RGB", platform::PixelLayout::RGB32},   {"32BGR", platform::PixelLayout::BGR32},
        {"565RGB", platform::PixelLayout::RGB565}, {"565BGR", platform::PixelLayout::BGR565},
        {"555RGB", platform::PixelLayout::RGB555}, {"555BGR", platform::PixelLayout::BGR555}};
    for (const auto& n : kNames)
        if (t == n.name) {
            out = n.layout;
            return true;
        }
    return false;
}

namespace {

// The error_code form returns false for a missing or unreachable path where the plain form could
// throw.
bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Compares the folders themselves and not their spelling, so a symbolic link to the executable's
// folder matches too. An error, such as a missing folder, counts as no match.
bool HoldsExecutable(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::equivalent(dir, os::ExecutableDir(), ec);
}

// Why the user directory cannot hold the game's files, or empty when it can.
std::string UserDirProblem(const std::string& dir, std::error_code created) {
    // The first reason found wins, and the tests run from the most telling to the least: a bad
    // path, a file in the way, a failed creation, then a folder that exists but refuses writing.
    std::string why;
    std::error_code ec;
    // Without its closing separator: "file/" would only say "Not a directory".
    std::string bare = dir;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    const auto status = std::filesystem::status(bare, ec);
    // A missing path is let through here, because the error kept from creating it explains more
    // than "no such file".
    if (ec && ec != std::errc::no_such_file_or_directory)
        why = ec.message();
    else if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
        why = "it is a file, not a folder";
    else if (created)
        why = created.message();
    else if (!IsWritableDir(dir))
        why = std::string("it cannot be written (") + std::strerror(EACCES) + ")";
    if (why.empty()) return "";
    return "Cannot use the user folder " + Printable(dir) + ": " + why + ".";
}

std::string DefaultUserDataDir() {
    std::string data = os::GetEnv("XDG_DATA_HOME");
    if (data.empty()) {
        std::string home = os::GetEnv("HOME");
        data = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    return data + "/corvane-tiltmatch/";
}

}  // namespace

std::string ReadSettingsAndDirectories(const std::string& settingsPath) {
    ProgramSettings& s = Settings();
    s.settingsPath = settingsPath;
    const char* sec = kSettingsSection;
    // A file that loads but lacks the section counts as not opened, so the block of settings below
    // is skipped and the fields keep their values.
    bool keyOpened = s.file.Load(settingsPath) && s.file.HasSection(sec);
    bool haveInstallDir = false;
    std::string baseDir;

    if (keyOpened) {
        // The limit lets through at most 258 characters, which with a separator and a terminator
        // fill the 260 of kInstallDirMax.
        auto dir = s.file.GetString(sec, "InstallDir");
        // Too long for its buffer, or naming no folder: counted as unreadable.
        if (dir && !dir->empty() && dir->size() < kInstallDirMax - 1 && IsDirectory(*dir)) {
            baseDir = WithSeparator(*dir);
            haveInstallDir = true;
            LogMessage("Using base directory: %s\n", Printable(baseDir).c_str());
        } else {
            LogMessage("Couldn't read InstallDir value from registry\n");
        }
        auto major = s.file.GetNumber(sec, "MajorVersion");
        auto minor = s.file.GetNumber(sec, "MinorVersion");
        // Stored as the registry's unsigned 32-bit values.
        if (major && minor)
            LogMessage("Product Version %u.%u\n", static_cast<uint32_t>(*major),
                       static_cast<uint32_t>(*minor));
        else
            LogMessage("Couldn't read product version from registry\n");
        // A missing or zero GameID leaves normalGameId as it was, 8 by default.
        auto gameId = s.file.GetNumber(sec, "GameID");
        if (gameId && *gameId != 0) s.normalGameId = static_cast<int>(*gameId);
        // Point a game at any herald without a rebuild.
        if (auto v = s.file.GetString(sec, "SchedulerAddress"); v && !v->empty())
            s.schedulerAddress = *v;
        // Must be read before TestServer is looked at, since that switch copies this address over
        // schedulerAddress and so wins over a SchedulerAddress setting.
        if (auto v = s.file.GetString(sec, "TestSchedulerAddress"); v && !v->empty())
            s.testSchedulerAddress = *v;
        auto testServer = s.file.GetNumber(sec, "TestServer");
        if (testServer && *testServer != 0) {
            LogMessage("Using internal test email server\n");
            s.schedulerAddress = s.testSchedulerAddress;
        }
        // Only 0 and 1 have a meaning; another number, such as 2, leaves musicEnabled alone.
        auto music = s.file.GetNumber(sec, "Music");
        if (music && *music == 0) {
            LogMessage("Program settings specify no music, disabling...\n");
            s.musicEnabled = false;
        } else if (music && *music == 1) {
            s.musicEnabled = true;
        }
        if (auto layout = s.file.GetString(sec, "PixelFormat")) {
            if (!ParsePixelLayout(*layout, s.pixelLayout))
                LogMessage("Unknown PixelFormat setting \"%s\", using 32RGB\n",
                           Printable(*layout).c_str());
        }
        // 1 to 3 are kept; a value outside, such as 4 or -1, becomes 0, the largest scale that
        // fits.
        if (auto scale = s.file.GetNumber(sec, "Scale"))
            s.scale = (*scale >= 1 && *scale <= 3) ? static_cast<int>(*scale) : 0;
    }
    // Also taken when the section was read but InstallDir was unusable; the other settings read
    // above still hold.
    if (!keyOpened || !haveInstallDir) {
        // An installed game reads its data from the installation's share folder; a build
        // tree or a portable copy keeps it beside the executable.
        baseDir = os::InstalledDataDir();
        if (!baseDir.empty()) {
            LogMessage("Using installed data: %s\n", Printable(baseDir).c_str());
        } else {
            baseDir = os::ExecutableDir();
            LogMessage("Couldn't open registry key, using executable path %s\n",
                       Printable(baseDir).c_str());
        }
    }
    SetBaseDir(baseDir);
    // A failed change is only logged: start-up goes on with the base directory already set.
    if (::chdir(baseDir.c_str()) != 0)
        LogMessage("Couldn't change to directory %s\n", Printable(baseDir).c_str());

    // The files the game writes: the UserDir setting, else the base directory when it is
    // a portable folder (it holds the executable) that can be written, else the XDG data
    // folder. An installation's data folder is never written, even by root.
    std::string userDir;
    if (keyOpened) {
        if (auto u = s.file.GetString(sec, "UserDir"); u && !u->empty())
            userDir = WithSeparator(*u);
    }
    // A UserDir setting is used even when it turns out to be unusable. There is no fallback from
    // it, so the player is told about the folder that was asked for.
    if (userDir.empty())
        userDir =
            HoldsExecutable(baseDir) && IsWritableDir(baseDir) ? baseDir : DefaultUserDataDir();
    // The error from creating the folder is kept and not acted on at once: UserDirProblem weighs
    // it against what is on disk afterwards. A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(userDir, ec);
    SetUserDir(userDir);
    std::string problem = UserDirProblem(userDir, ec);

    // Asked of the file again, outside the block above, because the answer is needed whether or
    // not the section was found. A non-zero TestServer alone is enough to rule out local play, and
    // so is a Transport in the mail section.
    auto testServer = s.file.GetNumber(sec, "TestServer");
    const bool namesScheduler =
        s.file.GetString(sec, "SchedulerAddress").has_value() || (testServer && *testServer != 0);
    s.localPlay = !namesScheduler && !s.file.GetString("mail", "Transport").has_value();
    // No address from the file is lost here, as this branch runs only when SchedulerAddress is
    // absent and TestServer is absent or zero.
    if (s.localPlay) {
        LogMessage("No scheduler and no mail transport set: local play\n");
        s.schedulerAddress = kLocalHeraldAddress;
    }
    return problem;
}

}  // namespace cv
