// State 3's three pages run headless from launch: the options menu over the weather, the
// sound page's volume steps and music fade, and the rolling credits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cvutil/cvu_bytes.h"
#include "game/screens/options_credits.h"
#include "game/screens/options_sound.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

using namespace cvtest;

constexpr const char* kLocal = "knight@here.example";
// Past the splash and click-to-start, at the titles.
constexpr const char* kToTitles = "wait 160\nclick left 100 150\nwait 25\n";
// Where the volumes lie in profiles.cfg: the header, then the first profile's fixed part.
constexpr size_t kSampleVolumeAt = 8 + 64 + 64 + 576 + 4 + 4 + 1 + 4;
// Each volume takes two bytes, low byte first. The sum above puts the sample volume at byte 725,
// so the music volume starts at 727 and the pair ends before byte 729.
constexpr size_t kMusicVolumeAt = kSampleVolumeAt + 2;

// profiles.cfg with one profile holding these volumes.
std::string ProfileWithVolumes(int sample, int music) {
    std::string image = ProfilesImage({{kLocal, "Sir Here"}});
    // The volumes need the second byte because they go up to 256, one more than a byte holds: 256
    // is written as 0 then 1, while 128 is 128 then 0.
    image[kSampleVolumeAt] = static_cast<char>(sample & 0xFF);
    image[kSampleVolumeAt + 1] = static_cast<char>(sample >> 8);
    image[kMusicVolumeAt] = static_cast<char>(music & 0xFF);
    image[kMusicVolumeAt + 1] = static_cast<char>(music >> 8);
    return image;
}

// The -1 defaults stand for "nothing stored", which no comparison with a real volume can match.
// Zero would not do, since it is a volume the tests expect.
struct Stored {
    int sample = -1, music = -1;
};
Stored StoredVolumes(const std::string& dir) {
    const std::string f = ReadFile(dir + "profiles.cfg");
    // A file shorter than 729 bytes cannot hold both volumes. Returning the defaults here keeps
    // the lambda below from reading past the end.
    if (f.size() < kMusicVolumeAt + 2) return {};
    // The casts to uint8_t must come before the shift and the or. Where char is signed, a stored
    // 240 (0xF0) would otherwise widen to -16 and spoil the whole value.
    auto u16 = [&](size_t at) {
        return static_cast<uint8_t>(f[at]) | (static_cast<uint8_t>(f[at + 1]) << 8);
    };
    return {u16(kSampleVolumeAt), u16(kMusicVolumeAt)};
}

GameRun RunOptions(const std::string& name, const std::string& profiles, const std::string& script,
                   const std::vector<std::string>& extraArgs = {}) {
    GameRun run;
    run.dir = TempDir("options_" + name);
    // An empty image means that no profiles.cfg is written at all, which is how a test starts the
    // game without a profile.
    if (!profiles.empty()) WriteFile(run.dir + "profiles.cfg", profiles);
    // The clock is pinned to 18:00 so that the weather does not depend on when the tests run. The
    // menu test relies on this when it looks for "Afternoon" in the log.
    std::vector<std::string> args = {"--frames", run.dir, "--clock", "2026-06-01 18:00"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    run.r = RunHeadless(script, run.dir, args);
    run.log = ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

void Keep(const GameRun& run, const std::string& frame, const std::string& as) {
    KeepFrame(run, frame, "options_frames", as);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// --- page 1 ---

TEST(Options, MenuLeadsToItsPagesAndBack) {
    struct Case {
        const char* button;
        const char* trace;  // the change it makes
    };
    const Case cases[] = {
        {"buttonOne", "state: 3 -> 3"},  // the sound page
        {"buttonTwo", "state: 3 -> 3"},  // the credits
        {"buttonFour", "state: 3 -> 1"},
    };
    // Each button gets a fresh game in a directory of its own, since a press leaves the menu and
    // the next case has to start from it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GameRun run =
            RunOptions(std::string("menu_") + c.button, ProfileWithVolumes(128, 128),
                       std::string(kToTitles) + "press buttonTwo\nwait 40\nscreenshot menu\n" +
                           "dump-gui\npress " + c.button + "\nwait 10\nquit\nwait 2\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // Only the trace after the titles gave way to state 3 is searched, so the change looked
        // for below must come from the button pressed on the menu. Moves between the pages of
        // state 3 trace as 3 -> 3.
        const std::string menu = run.After("state: 1 -> 3");
        ASSERT_FALSE(menu.empty()) << run.r.err;
        EXPECT_EQ(Caption(menu, "buttonThree"), "Send To A Friend");
        EXPECT_NE(menu.find(c.trace), std::string::npos) << menu;
        EXPECT_NE(run.log.find("Loading Weather - it is currently Afternoon"), std::string::npos);
        // The screenshot is taken before the button under test is pressed, so one case is enough
        // to keep it.
        if (std::string(c.button) == "buttonOne") Keep(run, "menu", "options_menu");
    }
}

TEST(Options, SendToAFriendAsksForStateNineteen) {
    GameRun run = RunOptions(
        "friend", ProfileWithVolumes(128, 128),
        std::string(kToTitles) + "state 3 1\nwait 5\npress buttonThree\nwait 10\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(NextState(run.r.err, 3), 19) << run.r.err;
}

// --- page 2 ---

TEST(Options, VolumeStepsAreStoredInTheProfileOnLeaving) {
    struct Case {
        const char* name;
        int sample, music;  // stored before
        const char* presses;
        int storedSample, storedMusic;  // after Back
    };
    // One press moves a volume by 16 and the result stays within 0 to 256. Two presses up from 128
    // give 160 and one down gives 112. From 240 the first press reaches 256 and the second changes
    // nothing. In the mouse case one click takes the samples to 144 and two take the music to 160.
    const Case cases[] = {
        {"up_and_down", 128, 128,
         "press sampleVolumeUp\nwait 6\npress sampleVolumeUp\nwait 6\npress musicVolumeDown\n", 160,
         112},
        // 256 is kept, though the audio side plays it as 255.
        {"to_the_top", 240, 256,
         "press sampleVolumeUp\nwait 6\npress sampleVolumeUp\nwait 6\npress musicVolumeUp\n", 256,
         256},
        {"to_the_bottom", 16, 0,
         "press sampleVolumeDown\nwait 6\npress sampleVolumeDown\nwait 6\npress musicVolumeDown\n",
         0, 0},
        // By mouse: the arrows beside the frames.
        {"by_mouse", 128, 128,
         "click left 500 144\nwait 6\nclick left 500 202\nwait 6\nclick left 500 202\n", 144, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run =
            RunOptions(std::string("steps_") + c.name, ProfileWithVolumes(c.sample, c.music),
                       std::string(kToTitles) + "state 3 2\nwait 5\n" + c.presses +
                           "wait 6\nscreenshot steps\npress buttonOne\nwait 10\nquit\nwait 2\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // The script enters the page straight from the titles, which traces as 1 -> 3, so a 3 -> 3
        // can only come from buttonOne. Without this check a press that missed would show up
        // merely as wrong volumes.
        ASSERT_NE(run.r.err.find("state: 3 -> 3"), std::string::npos) << run.r.err;
        const Stored s = StoredVolumes(run.dir);
        EXPECT_EQ(s.sample, c.storedSample);
        EXPECT_EQ(s.music, c.storedMusic);
        Keep(run, "steps", std::string("sound_") + c.name);
    }
}

TEST(Options, EveryExitFromTheSoundPageSavesTheVolumes) {
    // Neither way out goes through the page's own Back button. One step down from 128 must still
    // reach the file as 112, and the untouched music volume must keep its 128.
    for (const char* leave : {"key F12\n", "quit\nwait 2\n"}) {
        SCOPED_TRACE(leave);
        GameRun run =
            RunOptions("exit", ProfileWithVolumes(128, 128),
                       std::string(kToTitles) + "state 3 2\nwait 5\npress sampleVolumeDown\n" +
                           "wait 8\n" + leave + "wait 4\n");
        const Stored s = StoredVolumes(run.dir);
        EXPECT_EQ(s.sample, 112) << run.r.err;
        EXPECT_EQ(s.music, 128);
    }
}

TEST(Options, SoundPageWithoutAProfileWritesNoFile) {
    GameRun run =
        RunOptions("no_profile", "",
                   std::string(kToTitles) + "state 3 2\nwait 5\npress sampleVolumeUp\nwait 8\n" +
                       "press buttonOne\nwait 10\nstate 1\nwait 5\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // This shows that the page was really left by its button, with a changed volume in hand. The
    // missing file below would otherwise prove nothing.
    EXPECT_NE(run.r.err.find("state: 3 -> 3"), std::string::npos) << run.r.err;
    EXPECT_FALSE(FileExists(run.dir + "profiles.cfg"));
}

// The waits follow from the fade lengths in the next test. The rise from 0 to 255 takes 64 ticks,
// so 90 on the frame leave some over to show that it holds, and the fall takes 52 of the 60 ticks
// after the pointer moves away.
TEST(Options, MusicFadesInOnItsFrameToTheStepAndOutElsewhere) {
    // Stored 256 plays at 255, reached and held; off the frame it falls to silence.
    GameRun run = RunOptions("fade", ProfileWithVolumes(128, 256),
                             std::string(kToTitles) + "move 10 100\nstate 3 2\nwait 60\n" +
                                 "move 350 202\nwait 90\nmove 10 100\nwait 60\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const std::string page = run.After("state: 1 -> 3");
    // The position of the peak is kept so that the search for volume 0 starts there. A silence
    // traced before the rise then cannot pass for the fade out.
    const size_t in = page.find("sound: music volume 255\n");
    ASSERT_NE(in, std::string::npos) << page;
    EXPECT_EQ(Count(page, "sound: music volume 255\n"), 1);  // reached once and held
    EXPECT_NE(page.find("sound: music volume 0\n", in), std::string::npos) << page;
}

TEST(Options, MusicVolumeStepsSettleOnTheTarget) {
    struct Case {
        int from, target;
        bool onFrame;
        int ticks;  // to reach the end
        int end;
    };
    // The pairs 128 and 130 check that a step never jumps over a near target. Off the frame the
    // end is 0 whatever the target. The fall is no fixed step: 255 needs 52 ticks, but 128, about
    // half of it, still needs 42. The last case starts at its end, so only the extra call after
    // the loop tests it.
    const Case cases[] = {
        {0, 255, true, 64, 255}, {128, 130, true, 1, 130}, {130, 128, true, 1, 128},
        {255, 0, false, 52, 0},  {128, 0, false, 42, 0},   {100, 100, true, 0, 100},
    };
    for (const Case& c : cases) {
        int v = c.from, ticks = 0;
        // The limit of 1000 turns a volume that never settles into a failed tick count instead of
        // a test that hangs.
        while (v != c.end && ticks < 1000) {
            v = cv::NextMusicVolume(v, c.target, c.onFrame);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.from << " to " << c.target;
        // Once there it stays.
        EXPECT_EQ(cv::NextMusicVolume(v, c.target, c.onFrame), c.end);
    }
}

// The energy of a stretch of the run's audio.
double Energy(const std::vector<uint8_t>& wav, size_t fromTick, size_t toTick) {
    // At 22050 samples a second and 30 ticks a second, one tick covers 735 samples.
    constexpr size_t kFramesPerTick = 22050 / 30;
    double sum = 0;
    for (size_t i = fromTick * kFramesPerTick; i < toTick * kFramesPerTick; ++i) {
        // The samples follow a 44-byte header and take two bytes each, in a single channel.
        const size_t at = 44 + 2 * i;
        // A stretch that runs past the end of the audio is summed as far as it goes.
        if (at + 1 >= wav.size()) break;
        // The two bytes join into a number from 0 to 65535, and the cast gives it back its sign:
        // FF FF counts as -1, not as 65535, which would swamp the sum.
        const double v = static_cast<int16_t>(wav[at] | (wav[at + 1] << 8));
        sum += v * v;
    }
    return sum;
}

TEST(Options, TestSampleSoundsAtTheSteppedVolume) {
    // The thunder plays at 128 with the master volume of the new step: one step up from 128
    // gives ((128 x 144) >> 8) x 50 - 5000 = -1400, from 64 (to 80) -3000: 16 dB apart.
    double energy[2] = {};
    // The music volume is stored as 0 for both runs, so that the sample is all that sounds in the
    // stretch measured after the press.
    const int volumes[2] = {128, 64};
    for (int i = 0; i < 2; ++i) {
        const std::string name = "energy" + std::to_string(i);
        const std::string dir = TempDir("options_" + name + "_wav");
        GameRun run =
            RunOptions(name, ProfileWithVolumes(volumes[i], 0),
                       std::string(kToTitles) + "state 3 2\nwait 60\npress sampleVolumeUp\n" +
                           "wait 100\nquit\nwait 2\n",
                       {"--audio-out", dir + "run.wav"});
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string text = ReadFile(dir + "run.wav");
        const std::vector<uint8_t> wav(text.begin(), text.end());
        // The page is entered at tick 185; the press sounds four ticks after tick 245.
        EXPECT_LT(Energy(wav, 200, 245), 1.0) << "the music is silent, nothing else plays";
        // The titles are reached after 160 + 25 ticks and the page waits 60 more, so the press
        // falls at tick 245. The 100 ticks up to 345 are the script's wait after it.
        energy[i] = Energy(wav, 245, 345);
    }
    // A silent second run has to stop the test here, before its energy is used as the divisor.
    ASSERT_GT(energy[1], 0.0);
    // Energy is a sum of squared samples, hence 10 and not 20 times the logarithm. 16 dB is a
    // ratio of about 40.
    const double db = 10 * std::log10(energy[0] / energy[1]);
    EXPECT_NEAR(db, 16.0, 1.0);
}

// --- page 4 ---

TEST(Options, CreditsTableKeepsItsShape) {
    // The closing None entry goes through the loop as well, so it too needs a text, a start tick
    // later than the last line's and one inside the cycle.
    const auto table = cv::CreditsTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().startTick, 30);
    EXPECT_EQ(table.back().kind, cv::CreditsKind::None);
    int previous = 0;
    for (const cv::CreditsLine& line : table) {
        SCOPED_TRACE(line.text);
        EXPECT_LE(std::strlen(line.text), static_cast<size_t>(cv::kCreditsTextMax));
        EXPECT_GT(line.startTick, previous);  // lines follow each other up the screen
        EXPECT_LT(line.startTick, cv::kCreditsCycle);
        if (line.kind == cv::CreditsKind::Roll) {
            EXPECT_EQ(line.text[0], '\t');
        }
        previous = line.startTick;
    }
}

// The line climbs one unit a tick. The second dump comes 228 ticks after the first and finds it at
// 300 - 228 = 72, and one tick later it is gone. The fourth dump is 228 + 1 + 500 + 1300 + 471 =
// 2500 ticks after the first, when the line must stand at 300 again.
TEST(Options, CreditsRollUpAndRepeat) {
    // The first line appears at clock 30 at y 300 and is hidden after 229 moves.
    GameRun run = RunOptions(
        "credits", ProfileWithVolumes(128, 128),
        std::string(kToTitles) +
            "state 3 4\nwait 31\ndump-texts\nwait 100\nscreenshot early\nwait 128\ndump-texts\n"
            "wait 1\ndump-texts\nwait 500\nscreenshot middle\nwait 1300\nscreenshot late\n"
            "wait 471\ndump-texts\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const std::string page = run.After("state: 1 -> 3");
    // Each dump-texts ends with the page's own two texts, the newest.
    const std::string end = "text: 150 120 \"Tiltmatch Development Team\"\n";
    std::vector<std::string> dumps;
    // Each piece runs from the end of the previous dump to the closing text of this one, so it
    // also holds whatever was traced in between.
    for (size_t from = 0, at; (at = page.find(end, from)) != std::string::npos;
         from = at + end.size())
        dumps.push_back(page.substr(from, at - from));
    // The checks below index four pieces, so any other number has to end the test here.
    ASSERT_EQ(dumps.size(), 4u) << page;
    EXPECT_NE(dumps[0].find("text: 350 300 \"Game Design...\""), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[1].find("text: 350 72 \"Game Design...\""), std::string::npos) << dumps[1];
    EXPECT_EQ(dumps[2].find("\"Game Design...\""), std::string::npos) << dumps[2];
    // The cycle starts again: at clock 30 of the next round the first line is back.
    EXPECT_NE(dumps[3].find("text: 350 300 \"Game Design...\""), std::string::npos) << dumps[3];
    Keep(run, "early", "credits_early");
    Keep(run, "middle", "credits_middle");
    Keep(run, "late", "credits_late");
}

}  // namespace
