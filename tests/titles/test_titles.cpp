// The titles menu and the challenged screen, run headless from a fresh start with a
// settings file, a profiles file and, where it applies, a received file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_png.h"
#include "game/match/profiles.h"
#include "game/screens/intro.h"
#include "game/services/envelope.h"
#include "support/run_game.h"
#include "support/screen_run.h"

namespace {

namespace fs = std::filesystem;
using namespace cvtest;

constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

GameRun Start(const std::string& name, const std::vector<ProfileEntry>& profiles,
              const std::optional<Received>& received, const std::string& script,
              const std::string& installDir = CV_BASE_DIR) {
    return StartGame("titles_" + name, profiles, received, script, installDir);
}

void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    cvtest::KeepFrame(run, frame, "titles_frames", as);
}

int LocalIndex(const std::string& log) {
    const std::string key = "titles: LocalIndex ";
    size_t at = log.rfind(key);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + key.size()));
}

// --- the titles: one run per situation ---

struct Situation {
    const char* name;
    std::vector<ProfileEntry> profiles;
    std::optional<Received> received;
    const char* label;  // the main button's
    int target;         // where it leads
    int localIndex;
};

std::vector<Situation> Situations() {
    const ProfileEntry local{kLocal, "Sir Here"};
    Received challenge = File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose").Bytes()));
    Received result = File(kNormalGame, kRival, kLocal, Vec(Result("").Bytes()));
    Received resultAsFirst =
        File(kNormalGame, "KNIGHT@Here.Example", kRival, Vec(Result("").Bytes()));
    Received forSomeoneElse =
        File(kNormalGame, kRival, "nobody@else.example", Vec(Challenge("A fine goose").Bytes()));
    return {
        {"no_profile", {}, std::nullopt, "Create Profile", 14, 0},
        {"one_profile", {local}, std::nullopt, "New Challenge", 4, 0},
        {"two_profiles",
         {local, {"other@here.example", "Sir Other"}},
         std::nullopt,
         "New Challenge",
         5,
         0},
        {"challenge", {local}, challenge, "Respond", 2, 1},
        {"result", {local}, result, "View Match", 2, 1},
        {"result_first_player_other_case", {local}, resultAsFirst, "View Match", 2, 0},
        {"received_without_profile",
         {{"third@here.example", "Sir Third"}},
         forSomeoneElse,
         "Create Profile",
         14,
         1},
        {"received_no_profiles_at_all", {}, result, "Create Profile", 14, 1},
    };
}

TEST(Titles, MainButtonLocalIndexAndTargetBySituation) {
    for (const Situation& s : Situations()) {
        SCOPED_TRACE(s.name);
        GameRun run =
            Start(s.name, s.profiles, s.received, std::string(kToTheMenu) + "quit\nwait 2\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_EQ(run.r.err.find("Load Error"), std::string::npos) << run.r.err;
        std::string menu = run.After("state: 18 -> 1");
        EXPECT_EQ(Caption(menu, "buttonOne"), s.label);
        EXPECT_TRUE(Active(menu, "buttonOne"));
        EXPECT_TRUE(Active(menu, "buttonFive"));
        EXPECT_EQ(NextState(run.r.err, 1), s.target);
        EXPECT_EQ(LocalIndex(run.log), s.localIndex);
    }
}

TEST(Titles, ClickToStartHoldsTheMenuUntilTheFirstClick) {
    // A right click ends the mode as well; once it has ended, another does nothing.
    GameRun run = Start("click_to_start", {{kLocal, "Sir Here"}}, std::nullopt,
                        "wait 148\nscreenshot parting\nwait 12\ndump-gui\nclick right 100 150\n"
                        "wait 25\nscreenshot menu\ndump-gui\n"
                        "click right 100 150\nwait 8\ndump-gui\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    std::vector<std::string> dumps = Dumps(run.After("state: 18 -> 1"));
    ASSERT_EQ(dumps.size(), 3u) << run.r.err;
    for (const char* b : {"buttonOne", "buttonTwo", "buttonThree", "buttonFour", "buttonFive"}) {
        EXPECT_FALSE(Active(dumps[0], b)) << b;
        EXPECT_TRUE(Active(dumps[1], b)) << b;
        EXPECT_TRUE(Active(dumps[2], b)) << b;
    }
    EXPECT_EQ(Caption(dumps[2], "buttonOne"), "New Challenge");
    KeepFrame(run, "parting", "titles_lances_parting");
    KeepFrame(run, "menu", "titles_one_profile");
    EXPECT_EQ(NextState(run.r.err, 1), 13);  // only the quit at the end left the titles
}

TEST(Titles, RevisitSkipsClickToStartAndKeepsTheFileMatched) {
    // Respond, Back from the challenged screen, Respond again: the local player was
    // renamed by his alias on the first visit, yet the file still finds his profile.
    Received challenge = File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose").Bytes()));
    GameRun run =
        Start("revisit", {{kLocal, "Sir Here"}}, challenge,
              std::string(kToTheMenu) +
                  "press buttonOne\nwait 8\ndump-gui\npress buttonOne\nwait 8\nquit\nwait 2\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    std::string second = run.After("state: 2 -> 1");
    ASSERT_FALSE(second.empty()) << run.r.err;
    EXPECT_EQ(Caption(second, "buttonOne"), "Respond");
    EXPECT_TRUE(Active(second, "buttonOne"));  // no click-to-start on the second visit
    EXPECT_NE(second.find("state: 1 -> 2"), std::string::npos);
    EXPECT_EQ(LocalIndex(run.log), 1);
    // The intro's match tune (played once) gives way to the titles' own looping one.
    const size_t intro = run.log.find("Loading XM track music\\menu2001.xm");
    ASSERT_NE(intro, std::string::npos);
    EXPECT_NE(run.log.find("Loading XM track music\\jolly4_1.xm", intro), std::string::npos);
}

TEST(Titles, QueuedChallengesShowOnlyForAPositiveCount) {
    struct Case {
        const char* name;
        int32_t queued;
        bool shown;
    };
    for (const Case& c : {Case{"queued_3", 3, true}, Case{"queued_0", 0, false},
                          Case{"queued_negative", -5, false}}) {
        SCOPED_TRACE(c.name);
        Received challenge =
            File(kNormalGame, kRival, kLocal, Vec(Challenge("").Bytes()), c.queued);
        GameRun run = Start(c.name, {{kLocal, "Sir Here"}}, challenge,
                            std::string(kToTheMenu) + "quit\nwait 2\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        std::string menu = run.After("state: 18 -> 1");
        EXPECT_EQ(Active(menu, "challengesQueued"), c.shown);
        KeepFrame(run, "titles", std::string("titles_") + c.name);
        // Centred on (650, 270) when shown.
        if (c.shown) {
            EXPECT_NE(menu.find("gui: challengesQueued BLANK 635 259 30 22"), std::string::npos);
        }
    }
}

// --- the challenged screen ---

struct IntroRun {
    GameRun run;
    std::string intro;  // standard error from entering the challenged screen
};

IntroRun ToIntro(const std::string& name, const Received& received, const std::string& then,
                 const std::string& installDir = CV_BASE_DIR) {
    IntroRun ir;
    ir.run = Start(
        name, {{kLocal, "Sir Here"}}, received,
        std::string(kToTheMenu) + "wait 10\nscreenshot intro\ndump-gui\n" + then + "quit\nwait 2\n",
        installDir);
    ir.intro = ir.run.After("state: 1 -> 2");
    return ir;
}

std::string TurnForfeit(const std::string& err) {
    const std::string key = "intro: turn forfeit \"";
    size_t at = err.find(key);
    if (at == std::string::npos) return "?";
    at += key.size();
    return err.substr(at, err.find("\"\n", at) - at);
}

TEST(Intro, ForfeitAcceptedOrDeclinedGoesIntoTheTurnAndOnToEquipment) {
    struct Case {
        const char* name;
        const char* press;
        const char* forfeit;
    };
    for (const Case& c : {Case{"accept", "forfeitAccept", "A fine goose"},
                          Case{"decline", "forfeitDecline", "Forfeit Declined"}}) {
        SCOPED_TRACE(c.name);
        Received challenge =
            File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose").Bytes()));
        IntroRun ir =
            ToIntro(c.name, challenge,
                    "press buttonTwo\nwait 8\n"  // Next is held until the choice
                    "press " +
                        std::string(c.press) +
                        "\nwait 8\ndump-gui\nscreenshot chosen\npress buttonTwo\nwait 8\n");
        ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
        ASSERT_FALSE(ir.intro.empty()) << ir.run.r.err;
        EXPECT_TRUE(Active(ir.intro, "forfeitAccept"));
        EXPECT_TRUE(Active(ir.intro, "forfeitDecline"));
        EXPECT_FALSE(Active(ir.intro, "buttonTwo"));
        std::vector<std::string> dumps = Dumps(ir.intro);
        ASSERT_EQ(dumps.size(), 2u);
        const std::string& chosen = dumps[1];
        EXPECT_FALSE(Active(chosen, "forfeitAccept"));
        EXPECT_FALSE(Active(chosen, "forfeitDecline"));
        EXPECT_TRUE(Active(chosen, "buttonTwo"));
        EXPECT_EQ(NextState(ir.run.r.err, 2), 6);
        EXPECT_EQ(TurnForfeit(ir.run.r.err), c.forfeit);
        KeepFrame(ir.run, "intro", "intro_challenge");
        KeepFrame(ir.run, "chosen", std::string("intro_challenge_") + c.name);
    }
}

TEST(Intro, WithoutAForfeitChoiceNextIsActiveAtOnce) {
    Received plain = File(kNormalGame, kRival, kLocal, Vec(Challenge("").Bytes()));
    cv::ChallengeRecord t = Challenge("A fine goose");
    t.Tournament.Name.Set("Spring Tourney");
    t.Tournament.Round = 2;
    t.Tournament.RoundCount = 4;
    t.Tournament.Game = 1;
    t.Tournament.GameCount = 3;
    Received tournament = File(kTournamentGame, kRival, kLocal, Vec(t.Bytes()));
    Received result = File(kNormalGame, kRival, kLocal, Vec(Result("A ham").Bytes()));
    Received plainResult = File(kNormalGame, kRival, kLocal, Vec(Result("").Bytes()));
    // A tournament result shows its round and game, not the forfeit it also holds.
    cv::ResultRecord tr = Result("A ham");
    tr.Tournament = t.Tournament;
    Received tournamentResult = File(kTournamentGame, kLocal, kRival, Vec(tr.Bytes()));
    struct Case {
        const char* name;
        Received received;
        int next;
    };
    for (const Case& c : {Case{"empty_forfeit", plain, 6}, Case{"tournament", tournament, 6},
                          Case{"result_next", result, 9}, Case{"result_plain", plainResult, 9},
                          Case{"tournament_result", tournamentResult, 9}}) {
        SCOPED_TRACE(c.name);
        IntroRun ir = ToIntro(c.name, c.received, "press buttonTwo\nwait 8\n");
        ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
        EXPECT_FALSE(Active(ir.intro, "forfeitAccept"));
        EXPECT_FALSE(Active(ir.intro, "forfeitDecline"));
        EXPECT_TRUE(Active(ir.intro, "buttonTwo"));
        EXPECT_EQ(NextState(ir.run.r.err, 2), c.next);
        KeepFrame(ir.run, "intro", std::string("intro_") + c.name);
        if (c.next == 6) {
            EXPECT_EQ(TurnForfeit(ir.run.r.err), "");
        }
    }
}

TEST(Intro, TextsFromTheFileAreCutToTheirFields) {
    // A forfeit that fills its 32 bytes with no terminator, and addresses that fill theirs.
    std::vector<uint8_t> data = Vec(Challenge("").Bytes());
    std::fill(data.begin() + 149, data.begin() + 181, 'F');
    Received challenge = File(kNormalGame, std::string(64, 'r'), kLocal, data);
    IntroRun ir =
        ToIntro("cut_texts", challenge, "press forfeitAccept\nwait 8\npress buttonTwo\nwait 8\n");
    ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
    EXPECT_EQ(TurnForfeit(ir.run.r.err), std::string(31, 'F'));
    EXPECT_EQ(NextState(ir.run.r.err, 2), 6);
}

// An installation (everything else linked) whose intro.brc is the shipped one with each
// of `replace`'s texts replaced.
std::string ModdedInstall(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& replace) {
    std::string dir = cvtest::TempDir("titles_install_" + name);
    for (const auto& e : fs::directory_iterator(CV_BASE_DIR)) {
        std::string entry = e.path().filename().string();
        if (entry == "brc" || entry == "Tiltmatch.log" || entry == "frames") continue;
        fs::create_symlink(fs::canonical(e.path()), dir + entry);
    }
    fs::create_directory(dir + "brc");
    for (const auto& e : fs::directory_iterator(std::string(CV_BASE_DIR) + "/brc")) {
        std::string entry = e.path().filename().string();
        if (entry != "intro.brc") fs::create_symlink(fs::canonical(e.path()), dir + "brc/" + entry);
    }
    std::string intro = cvtest::ReadFile(std::string(CV_BASE_DIR) + "/brc/intro.brc");
    for (const auto& [from, to] : replace) {
        size_t at = intro.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) intro.replace(at, from.size(), to);
    }
    cvtest::WriteFile(dir + "brc/intro.brc", intro);
    return dir;
}

TEST(Intro, GuiWithoutForfeitButtonsNeverLocksThePlayerIn) {
    // Renamed away, or a blank that can never be pressed under the accept button's name.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> replace;
        const char* logged;
    };
    const Case cases[] = {
        {"both_missing",
         {{"BUTTON forfeitAccept", "BUTTON gone1"}, {"BUTTON forfeitDecline", "BUTTON gone2"}},
         "intro: no element forfeitAccept in the GUI\n"},
        {"accept_a_blank",
         {{"BUTTON forfeitAccept", "BLANK forfeitAccept"},
          {"BUTTON forfeitDecline", "BUTTON gone2"}},
         "intro: forfeitAccept is not a button\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Received challenge =
            File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose").Bytes()));
        IntroRun ir = ToIntro(std::string("modded_") + c.name, challenge,
                              "press buttonTwo\nwait 8\n", ModdedInstall(c.name, c.replace));
        ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
        EXPECT_TRUE(Active(ir.intro, "buttonTwo"));
        EXPECT_NE(ir.run.log.find(c.logged), std::string::npos) << ir.run.log;
        EXPECT_NE(ir.run.log.find("intro: no forfeitAccept or forfeitDecline: Next stays active\n"),
                  std::string::npos);
        EXPECT_EQ(NextState(ir.run.r.err, 2), 6);
        EXPECT_EQ(TurnForfeit(ir.run.r.err), "");
    }
}

TEST(Intro, ResultKnightsWithUnknownItemsFallBack) {
    cv::ResultRecord r = Result("");
    r.Knights[1].Lance = 255;   // an empty slot
    r.Knights[1].Shield = 250;  // beyond the catalogue
    r.Knights[1].Horse = 255;
    r.Knights[1].Character = 200;
    Received result = File(kNormalGame, kRival, kLocal, Vec(r.Bytes()));
    IntroRun ir = ToIntro("unknown_items", result, "");
    ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
    for (const char* name : {"lance256", "shield251", "horse256", "head201"})
        EXPECT_NE(ir.run.log.find(std::string("Knight texture ") + name + " missing; "),
                  std::string::npos)
            << name;
    EXPECT_EQ(ir.run.log.find("knight part"), std::string::npos) << ir.run.log;
    KeepFrame(ir.run, "intro", "intro_unknown_items");

    // A challenger's character beyond the catalogue shows the first crest.
    cv::ChallengeRecord c = Challenge("");
    c.Character = 200;
    IntroRun ic = ToIntro("unknown_crest", File(kNormalGame, kRival, kLocal, Vec(c.Bytes())), "");
    ASSERT_EQ(ic.run.r.exitCode, 0) << ic.run.r.err;
    EXPECT_EQ(ic.run.log.find("intro: no texture"), std::string::npos) << ic.run.log;
}

// --- ordinal suffixes ---

TEST(Intro, OrdinalSuffixesAreEnglish) {
    // Past 100 the tens digit decides as well: 111th, 112th and 113th, not "111st".
    struct Case {
        int n;
        const char* suffix;
    };
    const Case cases[] = {{1, "st"},   {2, "nd"},    {3, "rd"},   {4, "th"},   {10, "th"},
                          {11, "th"},  {12, "th"},   {13, "th"},  {20, "th"},  {21, "st"},
                          {22, "nd"},  {23, "rd"},   {100, "th"}, {101, "st"}, {102, "nd"},
                          {111, "th"}, {112, "th"},  {113, "th"}, {121, "st"}, {211, "th"},
                          {256, "th"}, {1001, "st"}, {1011, "th"}};
    for (const Case& c : cases) EXPECT_STREQ(cv::OrdinalSuffix(c.n), c.suffix) << c.n;
    EXPECT_EQ(cv::LevelText(0), "1st Level");
    EXPECT_EQ(cv::LevelText(1), "2nd Level");
    EXPECT_EQ(cv::LevelText(10), "11th Level");
    EXPECT_EQ(cv::LevelText(21), "22nd Level");
    EXPECT_EQ(cv::LevelText(255), "256th Level");
}

}  // namespace

namespace {

// What each screen shows, read off the text list: who challenges, at which level, for
// what, in which round and game; who rode against whom; and what each screen loads.
TEST(Intro, ShowsWhatTheFileSays) {
    cv::ChallengeRecord t = Challenge("A fine goose", 6);
    t.Tournament.Name.Set("Spring Tourney");
    t.Tournament.Round = 2;
    t.Tournament.RoundCount = 4;
    t.Tournament.Game = 1;
    t.Tournament.GameCount = 3;
    cv::ResultRecord tr = Result("A ham");
    tr.Tournament = t.Tournament;
    struct Case {
        const char* name;
        Received received;
        std::vector<std::string> shown;
        std::vector<std::string> logged;  // music and sample sets loaded for the screen
    };
    const std::vector<Case> cases = {
        {"challenge",
         File(kNormalGame, kRival, kLocal, Vec(Challenge("A fine goose", 2).Bytes())),
         {"You Have Been Challenged!", "The forfeit for this Tiltmatch is:", "A fine goose", kRival,
          "3rd Level"},
         {"Loading XM track music\\menu2001.xm"}},
        {"tournament_challenge",
         File(kTournamentGame, kRival, kLocal, Vec(t.Bytes())),
         {"Spring Tourney", "Round 2 of 4", "Game 1 of 3", kRival, "7th Level"},
         {"Loading XM track music\\menu2001.xm"}},
        {"result",
         File(kNormalGame, kRival, kLocal, Vec(Result("A ham").Bytes())),
         {"The Tiltmatch!", "vs", "The Forfeit is ", "A ham", kRival, "Sir Here", "1st Level",
          "22nd Level"},
         {"Loading XM track music\\menu2001.xm", "Loading sample set combat"}},
        {"tournament_result",
         File(kTournamentGame, kLocal, kRival, Vec(tr.Bytes())),
         {"Spring Tourney", "Round 2 of 4", "Game 1 of 3", "Sir Here", kRival},
         {"Loading sample set combat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroRun ir = ToIntro("shows_" + std::string(c.name), c.received, "dump-texts\n");
        ASSERT_EQ(ir.run.r.exitCode, 0) << ir.run.r.err;
        for (const std::string& s : c.shown) EXPECT_TRUE(ShowsText(ir.intro, s)) << s;
        const std::string introLog = ir.run.log.substr(ir.run.log.find("titles: LocalIndex"));
        for (const std::string& l : c.logged) EXPECT_NE(introLog.find(l), std::string::npos) << l;
        if (std::string(c.name) == "tournament_result") {
            EXPECT_FALSE(ShowsText(ir.intro, "A ham"));  // the round, not the forfeit
        }
    }
}

TEST(Titles, ShowsQueuedChallengesAndTheResultsWeather) {
    // Three challenges queued for the profile.
    Received queued = File(kNormalGame, kRival, kLocal, Vec(Challenge("").Bytes()), 3);
    GameRun q = Start("shows_queued", {{kLocal, "Sir Here"}}, queued,
                      "wait 160\nclick left 100 150\nwait 25\ndump-texts\nquit\nwait 2\n");
    ASSERT_EQ(q.r.exitCode, 0) << q.r.err;
    const std::string menu = q.After("state: 18 -> 1");
    EXPECT_TRUE(ShowsText(menu, "3 Challenges"));
    EXPECT_TRUE(ShowsText(menu, "Respond"));
    EXPECT_NE(q.log.find("Loading XM track music\\jolly4_1.xm"), std::string::npos);

    // The titles' sky is the received result's: snow falls from its weather flags.
    cv::ResultRecord snowy = Result("");
    snowy.WeatherFlags = 0x4A1;
    GameRun plain = Start("shows_plain_sky", {{kLocal, "Sir Here"}}, std::nullopt,
                          "wait 200\nscreenshot sky\nquit\nwait 2\n");
    GameRun snow = Start("shows_snowy_sky", {{kLocal, "Sir Here"}},
                         File(kNormalGame, kRival, kLocal, Vec(snowy.Bytes())),
                         "wait 200\nscreenshot sky\nquit\nwait 2\n");
    ASSERT_EQ(plain.r.exitCode, 0);
    ASSERT_EQ(snow.r.exitCode, 0);
    EXPECT_NE(cvtest::ReadFile(plain.dir + "sky.png"), cvtest::ReadFile(snow.dir + "sky.png"));
    KeepFrame(snow, "sky", "titles_received_weather");
}

}  // namespace
