// Program settings: the fixed ones, the settings file (the former registry key) and
// the directories the game uses.
#pragma once

#include <string>

#include "cvutil/cvu_ini.h"
#include "platform/platform.h"

namespace cv {

constexpr const char* kSettingsSection = "Corvane Tiltmatch!";
// The herald of local play: the address its files and the game's mail name.
constexpr const char* kLocalHeraldAddress = "herald@localhost";
constexpr size_t kInstallDirMax = 260;  // with its terminator, as the registry buffer held

struct ProgramSettings {
    std::string productTitle = "Corvane Tiltmatch!";
    std::string noticeLine = "Corvane Tiltmatch! (c) Corvane. All rights reserved.";
    std::string webSite = "http://www.corvane.example";
    std::string schedulerAddress = "scheduler@tiltmatch.corvane.example";
    std::string testSchedulerAddress = "testscheduler@tiltmatch.corvane.example";
    int normalGameId = 8;
    bool musicEnabled = true;
    std::string bannerLink;
    // Local play: the settings name neither a scheduler nor a mail transport, so the
    // herald of this machine decides the matches (game/services/local_herald.h).
    bool localPlay = false;

    // Linux additions.
    std::string settingsPath;  // the settings file in use
    platform::PixelLayout pixelLayout = platform::PixelLayout::RGB32;
    int scale = 0;  // 0: the largest that fits the desktop
    IniFile file;   // the whole settings file, for the sections other modules read

    std::string DefaultBannerLink() const { return webSite + "/asp/siteindex.asp"; }
};

ProgramSettings& Settings();

// $XDG_CONFIG_HOME/corvane-tiltmatch/settings.ini (default ~/.config/...).
std::string DefaultSettingsPath();

// Reads the settings file, settles the base directory (made the current directory) and
// the user directory, logging as the start-up sequence does. Empty, or the text that
// names the user directory and why it cannot be used (the game cannot go on then).
std::string ReadSettingsAndDirectories(const std::string& settingsPath);

// Parses a PixelFormat setting value (32RGB, 32BGR, 565RGB, 565BGR, 555RGB, 555BGR).
bool ParsePixelLayout(const std::string& text, platform::PixelLayout& out);

}  // namespace cv
