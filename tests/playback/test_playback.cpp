// The match playback, run headless from received results: what each pass shows (traced),
// the decision and its text, Skip and Replay, and a match without a picture of a knight.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/match/decision.h"
#include "playback/playback_fixture.h"
#include "rules/joust.h"
#include "support/screen_run.h"

namespace {

using cvtest::kMatchTicks;
using cvtest::PlainResult;
using cvtest::PlaybackRun;
using cvtest::PlayResult;
using cvtest::SetPass;

constexpr const char* kLocalWon = "Sir Here has Won!";  // the profile's alias
// The local winner is named by his alias and the rival by his address, so the text also shows
// which side the playback took for the local player.
constexpr const char* kRivalWon = "rival@there.example has Won!";

// The flags of a GUI element in the last dump-gui of a run, or -1.
long Flags(const std::string& err, const std::string& name) {
    // The search runs from the end, so the last dump counts when a run made several. The space
    // after the name keeps a longer name with the same beginning from matching.
    const size_t at = err.rfind("gui: " + name + " ");
    if (at == std::string::npos) return -1;
    const size_t flags = err.find(" 0x", at);
    return std::stol(err.substr(flags + 3), nullptr, 16);
}
bool Active(const std::string& err, const std::string& name) {
    // The comparison with 0 is needed because -1 has its lowest bit set: without it an element
    // that is not in the dump would pass as active.
    return Flags(err, name) > 0 && (Flags(err, name) & 1);
}

std::string WholeMatch() {
    // The dump comes after the wait, so it shows the buttons as they stand once the match is over.
    // At the plain speed the impacts of passes 1 and 2 fall on ticks 347 and 788, about 441 apart;
    // at that pace a fourth would come near 1670, well within the 3000 ticks.
    return "wait " + std::to_string(kMatchTicks) + "\ndump-gui\n";
}

int Count(const PlaybackRun& run, const std::string& prefix) {
    return static_cast<int>(run.Lines(prefix).size());
}

struct MatchCase {
    const char* name;
    // Edits a fresh PlainResult, so whatever a case leaves alone stays a miss with stamina 20.
    std::function<void(cv::ResultRecord&)> make;
    // Decides whose name the outcome carries, not who wins: with winner 1 and local 0 the text
    // names the rival.
    int local;
    const char* outcome;
    // -1 stands for a draw, which differs from the -2 that Winner() gives when no outcome was
    // traced.
    int winnerIndex;
    int passes;                       // passes ridden
    std::vector<std::string> traced;  // lines that must be traced
    // Both lists are searched as plain substrings of the whole playback trace, so a bare word such
    // as "sparks" rules out such a line in any pass and for either knight.
    std::vector<std::string> absent;  // lines that must not be
};

std::vector<MatchCase> MatchCases() {
    return {
        {"misses_decided_on_stamina",
         [](cv::ResultRecord& r) {
             // SetPass writes a single pass, so the loss is repeated in all four to last to the
             // end. With nobody thrown, 20 against 15 gives the match to knight 0.
             for (int p = 1; p <= 4; ++p) SetPass(r, p, 1, 0, 15);
         },
         1,
         kRivalWon,
         0,
         4,
         {"playback: pass 1 knight 0 missed", "playback: pass 4 knight 1 missed"},
         {"struck", "sparks", "unhorsed", "bleeds"}},
        {"shield_and_body_blows",
         [](cv::ResultRecord& r) {
             r.Knights[1].LanceAim[0] = 5;  // 5 - 4 = 1: the lance meets knight 0's shield
             r.Knights[0].ShieldCell[0] = 4;
             // Impact and stamina are what this knight suffers, while the last argument is the
             // force of his own blow at the other. The forces 151 and 120 have to give the "sparks
             // 3" and "sparks 2" lines.
             SetPass(r, 1, 0, 40, 18, 151);  // knight 0 takes 40 on his shield
             SetPass(r, 1, 1, 30, 16, 120);  // knight 1 takes 30 on his body
             // The remaining misses carry 18 and 16 on, so the match goes the full four passes and
             // knight 0 wins on stamina.
             for (int p = 2; p <= 4; ++p) SetPass(r, p, 0, 0, 18), SetPass(r, p, 1, 0, 16);
         },
         1,
         kRivalWon,
         0,
         4,
         {"playback: pass 1 knight 0 struck shield impact 40",
          "playback: pass 1 knight 1 struck body impact 30", "playback: pass 1 knight 1 bleeds",
          "playback: pass 1 sparks 3", "playback: pass 1 sparks 2", "playback: sample shieldhit",
          "playback: sample malefall"},
         {"playback: pass 1 knight 0 bleeds", "unhorsed"}},
        {"unhorsed_in_pass_2",
         [](cv::ResultRecord& r) {
             SetPass(r, 2, 0, 120, 0, 0);
             SetPass(r, 2, 1, 0, 20, 100);
             // What the record holds after the deciding pass must not matter: these passes leave
             // both knights at stamina 0, yet the match has to end in pass 2 with knight 1 as the
             // winner.
             for (int p = 3; p <= 4; ++p) SetPass(r, p, 0, 0, 0), SetPass(r, p, 1, 0, 0);
         },
         1,
         kLocalWon,
         1,
         2,
         {"playback: pass 2 knight 0 unhorsed impact 120", "playback: sample malefall"},
         {"playback: pass 3", "impaled"}},
        {"impaled",
         [](cv::ResultRecord& r) {
             SetPass(r, 1, 1, 151, 0, 0);
             // Knight 0's stamina of 12 after the pass matters as much as the impact of 151: the
             // next case repeats the blow with 4 and expects a throw instead.
             SetPass(r, 1, 0, 0, 12, 90);
         },
         1,
         kRivalWon,
         0,
         1,
         {"playback: pass 1 knight 1 impaled impact 151", "playback: sample femaleimpale"},
         {"playback: pass 2", "unhorsed"}},
        {"thrown_not_impaled_by_a_weary_attacker",
         [](cv::ResultRecord& r) {
             SetPass(r, 1, 1, 151, 0, 0);
             // At 4 the attacker is too weak to impale but still keeps his lance; the disarmed
             // case below uses 3.
             SetPass(r, 1, 0, 0, 4, 90);
         },
         1,
         kRivalWon,
         0,
         1,
         {"playback: pass 1 knight 1 unhorsed impact 151"},
         {"impaled", "disarmed"}},
        {"both_unhorsed_drawn",
         [](cv::ResultRecord& r) {
             // Both fall in the same pass, which is a draw although the impacts differ (110 and
             // 130); the harder blow does not win.
             SetPass(r, 3, 0, 110, 0, 80);
             SetPass(r, 3, 1, 130, 0, 80);
         },
         0,
         "Round Drawn!",
         -1,
         3,
         {"playback: pass 3 knight 0 unhorsed impact 110",
          "playback: pass 3 knight 1 unhorsed impact 130"},
         {"playback: pass 4"}},
        {"disarmed",
         [](cv::ResultRecord& r) {
             SetPass(r, 1, 0, 120, 0, 0);
             // The winner may lose his lance in the deciding pass: knight 1 is disarmed at stamina
             // 3 and still wins, because knight 0 is thrown.
             SetPass(r, 1, 1, 20, 3, 75);
         },
         0,
         kRivalWon,
         1,
         1,
         {"playback: pass 1 knight 0 unhorsed impact 120", "playback: pass 1 knight 1 disarmed",
          "playback: pass 1 knight 1 struck body impact 20"},
         {}},
        {"equal_stamina_drawn", [](cv::ResultRecord&) {}, 0, "Round Drawn!", -1, 4, {}, {}},
        {"local_first_player_wins",
         [](cv::ResultRecord& r) {
             // The same record as in the first case, seen by the other player: the winner's index
             // stays 0 and the name changes to the local one.
             for (int p = 1; p <= 4; ++p) SetPass(r, p, 1, 0, 15);
         },
         0,
         kLocalWon,
         0,
         4,
         {"local 0"},
         {}},
        {"sparks_69_show_nothing",
         [](cv::ResultRecord& r) {
             for (int p = 1; p <= 4; ++p) SetPass(r, p, 1, p == 1 ? 30 : 0, 14);
             // Knight 0's blow has force 69, so the impact of 30 on knight 1 is traced as a body
             // blow without sparks or blood.
             SetPass(r, 1, 0, 0, 20, 69);
         },
         1,
         kRivalWon,
         0,
         4,
         {"playback: pass 1 knight 1 struck body impact 30"},
         {"sparks", "bleeds", "hit effect"}},
        {"hostile_values",
         [](cv::ResultRecord& r) {
             for (int i = 0; i < 2; ++i) {
                 r.Knights[i].Speed = 0;
                 r.Knights[i].Stamina = 255;
                 // The weather cases use effects 1 to 3; for 7 no "hit effect" line may appear.
                 r.Knights[i].HitEffect = 7;
                 r.Knights[i].Stance = {9, 9, 9, 9};
                 r.Knights[i].LanceAim = {200, 200, 200, 200};
                 r.Knights[i].Character = 250;  // no such knight: pictures of knight 0
                 r.Knights[i].Horse = 250;
             }
             // A negative impact counts as a blow, not as a miss, and throws nobody: -300 is
             // traced as it stands and the match goes on to pass 2.
             SetPass(r, 1, 0, -300, 255, 255);
             SetPass(r, 1, 1, -1, 200, 255);
             SetPass(r, 2, 1, 120, 0, 0);  // decided early: at speed 1 a pass is long
         },
         1,
         kRivalWon,
         0,
         2,
         {"playback: knight 0 has speed 0, taken as 1",
          "playback: pass 1 knight 0 struck body impact -300", "playback: pass 1 sparks 3"},
         {"hit effect", "impaled"}},
    };
}

TEST(Playback, EachMatchPlaysToTheOutcomeTheRecordDecides) {
    for (const MatchCase& c : MatchCases()) {
        SCOPED_TRACE(c.name);
        cv::ResultRecord r = PlainResult();
        c.make(r);
        // Speed 0 rides at 1: the whole match takes far longer than at 14.
        const bool slow = r.Knights[0].Speed == 0;
        const PlaybackRun run =
            PlayResult(c.name, r, slow ? "wait 20000\ndump-gui\n" : WholeMatch(), c.local);
        // A failed ASSERT leaves the whole test, so the cases after it are not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // An empty trace means that state 9 was never entered, and every "absent" check would then
        // pass for nothing.
        ASSERT_FALSE(run.playback.empty()) << run.r.err;
        EXPECT_EQ(run.OutcomeText(), c.outcome) << run.playback;
        EXPECT_EQ(run.Winner(), c.winnerIndex);
        // The playback and the rule agree.
        const cv::MatchDecision rule = cv::DecideMatch(r);
        EXPECT_EQ(run.Winner(), rule.WinnerIndex());
        // ... and so does the rules library, which decides the matches.
        const cv::rules::Decision scheduler = cv::rules::DecideLikePlayback(r);
        EXPECT_EQ(scheduler.winner, rule.WinnerIndex());
        EXPECT_EQ(scheduler.decidingPass, rule.pass);
        // Event lines have a space after the pass number and are subtracted here. What remains are
        // the lines that write the number otherwise, and there must be one for each pass ridden.
        EXPECT_EQ(Count(run, "playback: pass ") - Count(run, "playback: pass 1 ") -
                      Count(run, "playback: pass 2 ") - Count(run, "playback: pass 3 ") -
                      Count(run, "playback: pass 4 "),
                  c.passes)
            << run.playback;
        EXPECT_EQ(Count(run, "playback: outcome"), 1);
        for (const std::string& t : c.traced) EXPECT_TRUE(run.Has(t)) << t << "\n" << run.playback;
        for (const std::string& t : c.absent) EXPECT_FALSE(run.Has(t)) << t << "\n" << run.playback;
        EXPECT_TRUE(Active(run.playback, "buttonSkip"));
        EXPECT_TRUE(Active(run.playback, "buttonReplay"));
    }
}

TEST(Playback, SkipAndReplayWaitForTheOutcome) {
    cv::ResultRecord r = PlainResult();
    SetPass(r, 1, 0, 120, 0, 0);
    const PlaybackRun run = PlayResult("buttons", r,
                                       "wait 100\ndump-gui\n"  // riding
                                       "press buttonSkip\nwait 4\n" +
                                           WholeMatch() + "press buttonSkip\nwait 4\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const size_t outcome = run.playback.find("playback: outcome");
    ASSERT_NE(outcome, std::string::npos);
    // Cutting the trace at the outcome makes the search from the end in Flags() find the dump
    // taken at tick 100 and not the one after the match.
    const std::string riding = run.playback.substr(0, outcome);
    EXPECT_FALSE(Active(riding, "buttonSkip"));
    EXPECT_FALSE(Active(riding, "buttonReplay"));
    // Pressed while inactive, Skip did nothing; afterwards it leads to the victory screen.
    EXPECT_EQ(riding.find("state: 9 -> 10"), std::string::npos);
    EXPECT_NE(run.playback.find("state: 9 -> 10", outcome), std::string::npos);
    // The click that left for the victory screen ends the playback's input: its controls
    // are not looked for in the next screen's GUI.
    EXPECT_EQ(run.log.find("playback: no element"), std::string::npos) << run.log;
}

TEST(Playback, ReplayPlaysTheSameFramesAgain) {
    cv::ResultRecord r = PlainResult();
    SetPass(r, 1, 0, 30, 18, 120);
    SetPass(r, 1, 1, 0, 20, 0);
    // At speed 14 the first impact falls on tick 347, so the frame at 290 shows the approach and
    // the one at 350 the moment just after the blow.
    const std::string frames = "wait 290\nscreenshot a1\nwait 60\nscreenshot a2\n";
    // The pointer where Next left it in the first run.
    const std::string again = "move 620 280\nwait 290\nscreenshot b1\nwait 60\nscreenshot b2\n";
    const PlaybackRun run = PlayResult(
        "replay", r, frames + WholeMatch() + "press buttonReplay\nwait 1\n" + again + "wait 100\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.playback.find("state: 9 -> 9"), std::string::npos) << run.playback;
    for (const char* n : {"1", "2"}) {
        const std::string a = cvtest::ReadFile(run.Frame(std::string("a") + n));
        const std::string b = cvtest::ReadFile(run.Frame(std::string("b") + n));
        ASSERT_FALSE(a.empty());
        // The files are compared byte for byte with no tolerance, so even the pointer has to be in
        // the same place in both.
        EXPECT_TRUE(a == b) << "frame " << n << " differs in the replay";
    }
    // The replay plays its passes again, after the music was freed.
    EXPECT_EQ(Count(run, "playback: outcome"), 1);
    // The script ends about 451 ticks into the replay, which is past its first impact but long
    // before a second outcome. That is why one outcome and two impacts are expected.
    EXPECT_GE(Count(run, "playback: pass 1 impact"), 2);
}

TEST(Playback, HitEffectsFollowTheWeather) {
    struct WeatherCase {
        const char* name;
        uint32_t flags;
        int effect;  // both knights' hit effect
        bool shown;
    };
    const WeatherCase cases[] = {
        {"clear_flare", 265, 1, true},
        {"snow_burst", 0x140, 2, true},
        {"storm_lightning", 0x4AA, 3, true},
        {"flare_in_a_storm", 0x4AA, 1, false},  // the storm makes lightning only
        {"warded", 265, 1, false},
    };
    for (const WeatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        cv::ResultRecord r = PlainResult();
        r.WeatherFlags = c.flags;
        for (int i = 0; i < 2; ++i) r.Knights[i].HitEffect = static_cast<uint8_t>(c.effect);
        // The ward is given to knight 0, the one who is struck; it has to stop an effect that the
        // same weather shows in the first case.
        if (std::string(c.name) == "warded") r.Knights[0].HitEffectWard = 1;
        SetPass(r, 1, 0, 30, 18, 0);
        SetPass(r, 1, 1, 0, 20, 120);  // knight 1's blow has the force for sparks
        // 400 ticks take the run past the impact at tick 347, so there is no need to play the
        // match out.
        const PlaybackRun run = PlayResult(c.name, r, "wait 400\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // Proves that the blow landed, without which a missing effect line would say nothing in
        // the cases that expect none.
        ASSERT_TRUE(run.Has("playback: pass 1 knight 0 struck body impact 30")) << run.playback;
        const std::string line =
            "playback: pass 1 hit effect " + std::to_string(c.effect) + " on knight 0";
        EXPECT_EQ(run.Has(line), c.shown) << run.playback;
    }
}

TEST(Playback, WithoutAKnightsPictureTheOutcomeIsShownAtOnce) {
    cv::ResultRecord r = PlainResult();
    SetPass(r, 2, 1, 120, 0, 0);
    const std::string install = cvtest::ModdedInstall("no_rider", {{"player.bch"}, "", {}});
    // Five ticks are far too few for a pass to be ridden, so an outcome in this trace can come
    // only from the shortcut. It must still be the one the record decides, with knight 1 thrown in
    // pass 2.
    const PlaybackRun run =
        PlayResult("no_rider", r, "wait 5\ndump-gui\n", 1, "2026-06-01 12:00", install);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.log.find("playback: a knight cannot be shown; the outcome is given at once"),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.OutcomeText(), kRivalWon);
    EXPECT_TRUE(Active(run.playback, "buttonSkip"));
    EXPECT_TRUE(Active(run.playback, "buttonReplay"));
}

TEST(Playback, WithoutAResultTheTitlesFollow) {
    // A challenge's Back button led to the playback in this installation.
    const std::string install = cvtest::ModdedInstall(
        "back_to_playback", {{},
                             "intro.brc",
                             {{"LABEL Back\n\tCALLBACK CHANGEGAMEMODE\n\tDATA 1 0",
                               "LABEL Back\n\tCALLBACK CHANGEGAMEMODE\n\tDATA 9 0"}}});
    const std::string dir = cvtest::TempDir("playback_no_result");
    cvtest::WriteFile(dir + "profiles.cfg",
                      cvtest::ProfilesImage({{cvtest::kLocalAddress, "Sir Here"}}));
    cvtest::Received file;
    file.player0 = cvtest::kRivalAddress;
    file.player1 = cvtest::kLocalAddress;
    // The received file carries a challenge and no result, so the playback is entered with nothing
    // to play.
    cv::ChallengeRecord c;
    file.gameData = cvtest::Vec(c.Bytes());
    ASSERT_TRUE(cvtest::WriteReceived(dir + "received.cvdft", file));
    // The run is driven directly because PlayResult needs a result and reaches state 9 through the
    // challenged screen. The second buttonOne press is the edited Back button.
    const cvtest::RunResult r = cvtest::RunHeadless(
        "wait 160\nclick left 100 150\nwait 25\npress buttonOne\nwait 8\npress buttonOne\nwait 8\n"
        "quit\nwait 2\n",
        dir, {"--clock", "2026-06-01 12:00", dir + "received.cvdft"},
        "InstallDir = " + install + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t at = r.err.find("state: 2 -> 9");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("playback: no received result to play", at), std::string::npos);
    EXPECT_NE(r.err.find("the playback screen (state 9) failed to start", at), std::string::npos);
    // The search starts at the entry into state 9, so a "0 -> 1" traced earlier in the run cannot
    // satisfy it.
    EXPECT_NE(r.err.find("state: 0 -> 1", at), std::string::npos) << r.err.substr(at);
}

}  // namespace
