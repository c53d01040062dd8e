/*
 * Builds match results, plays them in a headless game and picks the playback's trace apart for the
 * tests. A test starts from a plain result, changes single passes and hands it over to be written
 * as a received file and opened by the game. The run that comes back holds the trace from the
 * moment playback began, and the line, winner and outcome queries all read from that. A test can
 * also run against a copy of the install with files left out or edited.
 */
#include "playback/playback_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_run.h"

namespace cvtest {

namespace fs = std::filesystem;

cv::ResultRecord PlainResult() {
    cv::ResultRecord r;
    r.WeatherFlags = 265;
    // Each row gives one knight's character, armour, lance, shield and horse, in that order.
    // Everything else is the same for both knights.
    const uint8_t items[2][5] = {{0, 3, 2, 4, 5}, {3, 10, 7, 12, 20}};
    for (int i = 0; i < 2; ++i) {
        cv::KnightEntry& k = r.Knights[i];
        k.Character = items[i][0];
        k.Armour = items[i][1];
        k.Lance = items[i][2];
        k.Shield = items[i][3];
        k.Horse = items[i][4];
        k.Stamina = 20;
        k.Speed = 14;
        k.HitEffect = 1;
        for (int p = 0; p < 4; ++p) {
            k.LanceAim[p] = 5;     // the middle of the target, high
            k.ShieldCell[p] = 10;  // low right: the aim at 5 misses it
            k.Stance[p] = 1;
        }
    }
    // Passes count from 1 here, while the arrays above count from 0. No pass has an impact and
    // stamina stays at the 20 it starts with, so a test has to set only the passes it is about.
    for (int p = 1; p <= 4; ++p)
        for (int i = 0; i < 2; ++i) SetPass(r, p, i, 0, 20);
    return r;
}

void SetPass(cv::ResultRecord& r, int pass, int player, int impact, int staminaAfter, int spark) {
    cv::PassEntry& e = r.Pass(pass, player);
    // The fields are narrower than the parameters: the impact is signed 16 bits and the other two
    // are single bytes, so a stamina of 256 would be stored as 0.
    e.Impact = static_cast<int16_t>(impact);
    e.StaminaAfter = static_cast<uint8_t>(staminaAfter);
    e.Spark = static_cast<uint8_t>(spark);
}

std::vector<std::string> PlaybackRun::Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < playback.size()) {
        size_t end = playback.find('\n', at);
        // A last line without a line break still counts. Its end is then the end of the text, and
        // the step past it ends the loop.
        if (end == std::string::npos) end = playback.size();
        std::string line = playback.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

int PlaybackRun::Winner() const {
    const std::vector<std::string> lines = Lines("playback: outcome ");
    if (lines.empty()) return -2;
    const std::string& l = lines.back();
    // The search runs from the back because the quoted outcome text comes first and might hold the
    // same word. A line ending in "winner 1" gives 1, and -2 means that no winner was traced.
    size_t at = l.rfind(" winner ");
    return at == std::string::npos ? -2 : std::stoi(l.substr(at + 8));
}

std::string PlaybackRun::OutcomeText() const {
    const std::vector<std::string> lines = Lines("playback: outcome \"");
    if (lines.empty()) return "?";
    const std::string& l = lines.back();
    const size_t from = l.find('"') + 1;
    // The text runs from the first quote to the last one, so quotes inside it are kept.
    return l.substr(from, l.rfind('"') - from);
}

PlaybackRun PlayResult(const std::string& name, const cv::ResultRecord& result,
                       const std::string& script, int local, const std::string& clock,
                       const std::string& installDir, const std::string& toPlaybackScript) {
    PlaybackRun run;
    run.dir = TempDir("playback_" + name);
    WriteFile(run.dir + "profiles.cfg", ProfilesImage({{kLocalAddress, "Sir Here"}}));
    Received file;
    // The local address is also the one in the profile written above, so this choice decides which
    // of the two knights is the player at this machine.
    file.player0 = local == 0 ? kLocalAddress : kRivalAddress;
    file.player1 = local == 0 ? kRivalAddress : kLocalAddress;
    file.gameData = Vec(result.Bytes());
    EXPECT_TRUE(WriteReceived(run.dir + "received.cvdft", file));
    const std::string toPlayback = !toPlaybackScript.empty() ? toPlaybackScript
                                                             : "wait 160\n"
                                                               "click left 100 150\n"
                                                               "wait 25\n"
                                                               "press buttonOne\n"  // View Match
                                                               "wait 8\n"
                                                               "press buttonTwo\n"  // Next
                                                               "wait 1\n";
    // The quit is added here, so a script must end with a line break and leave quitting to this
    // call.
    run.r = RunHeadless(toPlayback + script + "quit\nwait 2\n", run.dir,
                        {"--frames", run.dir, "--clock", clock, run.dir + "received.cvdft"},
                        installDir.empty() ? "" : "InstallDir = " + installDir + "\n");
    run.log = ReadFile(run.dir + "Tiltmatch.log");
    const size_t at = run.r.err.find("state: 2 -> 9");
    // If playback was never reached the trace stays empty, and the queries answer with no lines,
    // -2 and "?".
    if (at != std::string::npos) run.playback = run.r.err.substr(at);
    return run;
}

std::string ModdedInstall(const std::string& name, const Modding& modding) {
    const std::string dir = TempDir("playback_install_" + name);
    auto omitted = [&](const std::string& entry) {
        for (const std::string& o : modding.omit)
            if (o == entry) return true;
        return false;
    };
    for (const auto& e : fs::directory_iterator(CV_BASE_DIR)) {
        const std::string entry = e.path().filename().string();
        if (entry == "brc" || entry == "Tiltmatch.log" || entry == "frames" || omitted(entry))
            continue;
        // The link needs an absolute target, since a relative one would be looked up from the new
        // directory.
        fs::create_symlink(fs::canonical(e.path()), dir + entry);
    }
    // This directory is a real one, not a link. The edited file is written into it, and through a
    // link that would change the base install.
    fs::create_directory(dir + "brc");
    for (const auto& e : fs::directory_iterator(std::string(CV_BASE_DIR) + "/brc")) {
        const std::string entry = e.path().filename().string();
        if (entry != modding.guiFile)
            fs::create_symlink(fs::canonical(e.path()), dir + "brc/" + entry);
    }
    if (!modding.guiFile.empty()) {
        std::string text = ReadFile(std::string(CV_BASE_DIR) + "/brc/" + modding.guiFile);
        // The edits apply in order, each to the first match only, and a later one sees the text
        // left by those before it. A text that is not found fails the test but does not stop the
        // copy.
        for (const auto& [from, to] : modding.replace) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        WriteFile(dir + "brc/" + modding.guiFile, text);
    }
    return dir;
}

void KeepFrame(const PlaybackRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/playback_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The error code replaces the one from creating the directory, so a failure there shows up as
    // a failed copy. Overwriting is allowed because a frame from an earlier run may still be
    // there.
    fs::copy_file(run.Frame(frame), dir + as + ".png", fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

}  // namespace cvtest
