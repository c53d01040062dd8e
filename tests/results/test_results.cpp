// After the joust: the points split as the herald added them up, the victory screen's
// herald, cry and drawn-match advice, the level-up screen's count and its level-up
// message, from received results run headless.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "game/match/match_context.h"
#include "game/match/result_points.h"
#include "game/screens/victory.h"
#include "rules/joust.h"
#include "support/screen_run.h"

namespace {

using namespace cvtest;
using cv::ResultRecord;

constexpr const char* kLocal = "knight@here.example";
constexpr const char* kLocalAlias = "Sir Here";
// No alias comes with this player, so the screens are expected to print the address itself as his
// name, while the local player appears under his alias.
constexpr const char* kRival = "rival@there.example";
// 63 characters, the longest address a profile takes: far wider than any name plate.
constexpr const char* kLongAddress =
    "jehanne.de.montfort-lancaster@tiltyard-of-the-northern-realm.eu";

// --- matches decided by the rules, as the herald writes them ---

cv::rules::KnightInput NewKnight(uint8_t level) {
    // Both knights get this same outfit, one item in the first slot of each of the four kinds, so
    // matches differ only by level, orders and seed.
    cv::rules::KnightInput k;
    k.level = level;
    k.equipment[0][0] = {0, {0, 5, 5, 5}};
    k.equipment[1][0] = {0, {0, 0, 5, 5}};
    k.equipment[2][0] = {0, {0, 0, 10, 10}};
    k.equipment[3][0] = {0, {0, 6, 24, 0}};
    return k;
}

// Takes the orders of both knights from the seed, so a seed gives the same input on each run. One
// value fills a whole row of orders. The shield cell is the same for both, while adding i keeps
// their stances apart: seed 7 gives cell 1 and stances 2 and 0. The cry of player 1 is the one the
// victory screen test looks for.
cv::rules::MatchInput Input(uint64_t seed, uint8_t level0, uint8_t level1, uint8_t aim0,
                            uint8_t aim1) {
    cv::rules::MatchInput in;
    in.knights = {NewKnight(level0), NewKnight(level1)};
    for (int i = 0; i < 2; ++i) {
        cv::TurnRecord& t = in.turns[i];
        t.LanceAim.fill(i == 0 ? aim0 : aim1);
        t.ShieldCell.fill(static_cast<uint8_t>(seed % 3));
        t.Stance.fill(static_cast<uint8_t>((seed / 3 + i) % 3));
        t.VictoryCry.Set(i == 0 ? "For the realm!" : "Down you go!");
    }
    in.seed = seed;
    return in;
}

// The first seeded match decided as wanted (winner -1: drawn).
std::optional<cv::rules::Match> FindMatch(cv::rules::DecidedBy by, int winner, uint8_t level0 = 3,
                                          uint8_t level1 = 3) {
    // The two aims are the lowest base-16 digits of the seed, so any 256 seeds in a row try each
    // pair of aims: seed 35 gives 3 and 2. The search has an end, so a wanted outcome that never
    // comes up gives nullopt, which the callers assert on before they use the match.
    for (uint64_t seed = 1; seed < 20000; ++seed) {
        const auto r = cv::rules::Joust(Input(seed, level0, level1, static_cast<uint8_t>(seed % 16),
                                              static_cast<uint8_t>((seed / 16) % 16)));
        if (r.ok() && r.match.decision.by == by && r.match.decision.winner == winner)
            return r.match;
    }
    return std::nullopt;
}

TEST(ResultPoints, SplitFromTheRecordIsTheHeraldsSplit) {
    int checked = 0;
    for (uint64_t seed = 1; seed < 1500; ++seed) {
        // The levels repeat after 7 and after 5 seeds, so all 35 pairs of levels come up, with the
        // winner above, below and level with his opponent.
        const uint8_t l0 = static_cast<uint8_t>(seed % 7), l1 = static_cast<uint8_t>(seed % 5);
        const auto j = cv::rules::Joust(Input(seed, l0, l1, static_cast<uint8_t>(seed % 16),
                                              static_cast<uint8_t>((seed * 7) % 16)));
        ASSERT_TRUE(j.ok());
        // Points in the record is one sum for each knight. The split has to work the bonuses out
        // again from passes and levels, and is compared here with the parts the rules added up.
        const ResultRecord r = cv::rules::MakeResultRecord(j.match, 0, {});
        cv::MatchContext m;
        m.GameDataType = cv::kGameResult;
        m.Result = std::make_unique<ResultRecord>(r);
        const cv::ResultOutcome o = cv::OutcomeOf(m);  // no playback: decided from the record
        ASSERT_EQ(o.winner, j.match.decision.winner) << seed;
        const auto split = cv::SplitResultPoints(r, o);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(split[i].match, j.match.points[i].match) << seed;
            EXPECT_EQ(split[i].win, j.match.points[i].win) << seed;
            EXPECT_EQ(split[i].level, j.match.points[i].level) << seed;
            // No rounding or limit may come between: the three parts add up to the recorded points
            // exactly, also when the level part is negative.
            EXPECT_EQ(split[i].match + split[i].win + split[i].level, r.Points[i]);
        }
        ++checked;
    }
    // Seeds 1 to 1499 make 1499 checks; the bound keeps the test from passing after a loop that
    // hardly ran.
    EXPECT_GT(checked, 1000);
}

TEST(ResultPoints, BonusesAsTheTableShowsThem) {
    // Unhorsed his opponent (Impact 120, StaminaAfter 0) in pass 2, not struck in pass 1 and
    // no stamina lost: 400 + 250; equal levels.
    ResultRecord r;
    r.Points = {780, 40};
    // Pass takes the number of the pass, counted from 1, and the knight it describes. Impact is
    // the blow that this knight took, so the winner's work is read from his opponent's entry.
    r.Pass(1, 0).StaminaAfter = 30;
    r.Pass(1, 1).StaminaAfter = 25;
    r.Pass(1, 1).Impact = 40;
    r.Pass(2, 0).StaminaAfter = 30;
    r.Pass(2, 1).StaminaAfter = 0;
    r.Pass(2, 1).Impact = 120;
    // The outcome {0, 2} means that knight 0 won in pass 2. The match part is what remains after
    // the bonuses, 780 - 650 = 130. The loser has none, so his 40 stay whole.
    auto s = cv::SplitResultPoints(r, {0, 2});
    EXPECT_EQ(s[0].win, 650);
    EXPECT_EQ(s[0].level, 0);
    EXPECT_EQ(s[0].match, 130);
    EXPECT_EQ(s[1].win, 0);
    EXPECT_EQ(s[1].match, 40);
    // Levels 2 against 4, and 4 against 2; an impaling (Impact above 150).
    r.Knights[0].Level = 1;
    r.Knights[1].Level = 3;
    r.Pass(2, 1).Impact = 151;
    // The winner gets 50 for each level his opponent stands above him, (3 - 1) * 50 = 100, and
    // loses as much when he is the higher one. The win part grows by 200 because the harder throw
    // counts 600 instead of 400, beside the same 250 as before.
    s = cv::SplitResultPoints(r, {0, 2});
    EXPECT_EQ(s[0].level, 100);
    EXPECT_EQ(s[0].win, 850);
    std::swap(r.Knights[0].Level, r.Knights[1].Level);
    EXPECT_EQ(cv::SplitResultPoints(r, {0, 2})[0].level, -100);
    // A draw: no bonuses for anybody.
    s = cv::SplitResultPoints(r, {-1, 4});
    EXPECT_EQ(s[0].win + s[0].level + s[1].win + s[1].level, 0);
    EXPECT_EQ(s[0].match, 780);
}

TEST(ResultPoints, FiguresKeptWithinTheirTexts) {
    // The limit covers the whole text with its minus sign: at 5 characters 123456 becomes 99999,
    // but -12750 becomes -9999. The value is 64 bits wide because a sum of two 32-bit totals may
    // not fit in 32.
    struct Case {
        int64_t value;
        int chars;
        const char* shown;
    };
    for (const Case& c : {Case{130, 5, "130"}, Case{123456, 5, "99999"}, Case{-12750, 5, "-9999"},
                          Case{int64_t{12345678901}, 10, "9999999999"},
                          Case{INT32_MIN, 10, "-999999999"}, Case{0, 10, "0"}})
        EXPECT_EQ(cv::FigureText(c.value, c.chars), c.shown) << c.value;
}

TEST(Victory, HeraldsVerdicts) {
    cv::TournamentInfo t;
    t.Name.Set("The Summer Lists");
    t.RoundCount = 4;
    struct Case {
        const cv::TournamentInfo* t;
        int round;
        bool decided, localWon;
        const char* words;
    };
    // Once the round is decided, the words for a local winner depend on the rounds left,
    // RoundCount - Round. Of four rounds, round 4 leaves none and wins the tournament, 3 leads to
    // the final, 2 to the semi-finals and 1 just to the next round. A local loser is told that he
    // is out. An open round leaves him a chance, and a null tournament gives the plain words.
    const Case cases[] = {
        {nullptr, 0, false, true, "W is victorious in battle! Better luck next time, L"},
        {&t, 2, false, false, "W is victorious in battle! You still have a chance, L"},
        {&t, 2, true, false, "W is victorious in battle! L goes out of the tournament"},
        {&t, 4, true, true, "Congratulations W, you have won The Summer Lists!"},
        {&t, 3, true, true, "Congratulations W, you go through to the final!"},
        {&t, 2, true, true, "Congratulations W, you go through to the semi-finals!"},
        {&t, 1, true, true, "Congratulations W, you go through to the next round!"},
    };
    for (const Case& c : cases) {
        // The cases all point at the one t above, so its round has to be set anew just before the
        // call.
        t.Round = c.round;
        t.RoundDecided = c.decided ? 1 : 0;
        EXPECT_EQ(cv::HeraldVerdict("W", "L", c.t, c.localWon), c.words);
    }
}

// --- headless runs ---

// dump-texts lines of the last dump after `from`: the text at (x, y), or "?".
std::string TextAt(const std::string& dump, int x, int y) {
    // The key includes the opening quote, so a y of 18 cannot match a text at 180. The text ends
    // at a quote followed by a line feed, which keeps quotes inside it. The "?" for a missing text
    // cannot be mistaken for a figure.
    const std::string key = "text: " + std::to_string(x) + " " + std::to_string(y) + " \"";
    const size_t at = dump.rfind(key);
    if (at == std::string::npos) return "?";
    const size_t end = dump.find("\"\n", at + key.size());
    return dump.substr(at + key.size(), end - at - key.size());
}

// The part of text from the n-th (0-based) occurrence of `marker` to the next one.
std::string Section(const std::string& text, const std::string& marker, int n) {
    // Each further search starts one character after the last find, so the same place is not found
    // twice. The marker is part of the result. With fewer than n + 1 markers the result is empty,
    // and the section of the last marker runs to the end.
    size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = text.find(marker, i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    const size_t end = text.find(marker, at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

Received ResultFile(const ResultRecord& r, int32_t game = kNormalGame) {
    // The local player is player 1 of the envelope.
    return File(game, kRival, kLocal, Vec(r.Bytes()));
}

// The 1 names the knight who receives the record and has to agree with ResultFile, which makes the
// local player player 1. The figure 7 is looked up later in the level-up table. With the default
// of no tokens there is no level-up message.
ResultRecord Record(const cv::rules::Match& match, uint8_t tokens = 0, int32_t before = 1200) {
    cv::rules::RecipientProgress p;
    p.pointsBefore = before;
    p.trainingTokens = tokens;
    p.statFigure = 7;
    return cv::rules::MakeResultRecord(match, 1, p);
}

// From the titles, straight to the victory screen, through the three clicks into the
// level-up screen, its count, and on.
const char* const kThroughTheResult =
    "state 10\n"
    "wait 150\n"
    "screenshot victory_ride\n"
    "# mark\n"
    "dump-texts\n"
    "press buttonTwo\n"
    "wait 5\n"
    "screenshot victory_herald\n"
    "dump-texts\n"
    "press buttonTwo\n"
    "wait 5\n"
    "screenshot victory_cry\n"
    "dump-texts\n"
    "press buttonTwo\n"
    "wait 600\n"
    "screenshot levelup_counted\n"
    "dump-texts\n"
    "press buttonTwo\n"
    "wait 5\n"
    "screenshot levelup_message\n"
    "dump-texts\n"
    "press buttonTwo\n"
    "wait 5\n"
    "dump-texts\n";

// Launch, click-to-start, the titles.
const char* const kToTheTitles = "wait 160\nclick left 100 150\nwait 25\n";

// Puts the steps to the titles in front of the script, so a script can begin with its jump to a
// state. The log then shows the jump as "state: 1 -> 10" or "state: 1 -> 11", which the tests use
// as their starting point.
GameRun RunFile(const std::string& name, const Received& file, const std::string& script,
                int timeoutSeconds = 120) {
    return StartGame("results_" + name, {{kLocal, kLocalAlias}}, file,
                     std::string(kToTheTitles) + script, CV_BASE_DIR, timeoutSeconds);
}

void Keep(const GameRun& run, const std::string& frame, const std::string& as) {
    KeepFrame(run, frame, "results_frames", as);
}

TEST(Victory, WinnerRidesInHeraldSpeaksThenTheCryAndTheCountedTable) {
    const auto match = FindMatch(cv::rules::DecidedBy::Unhorsing, 1);
    ASSERT_TRUE(match);
    // The three tokens bring up the message behind the table;
    // DrawnMatchGetsTheAdviceAndTheSecondClickLeaves has the way without tokens.
    const ResultRecord r = Record(*match, 3);
    const GameRun run = RunFile("win", ResultFile(r), kThroughTheResult);
    const std::string& err = run.r.err;
    ASSERT_TRUE(Entered(err, 1, 10)) << err;
    Keep(run, "victory_ride", "win_ride");
    Keep(run, "victory_herald", "win_herald");
    Keep(run, "victory_cry", "win_cry");
    Keep(run, "levelup_counted", "win_levelup");
    Keep(run, "levelup_message", "win_levelup_message");

    const std::string after = run.After("state: 1 -> 10");
    EXPECT_NE(after.find("victory: herald \"Sir Here is victorious in battle! Better luck next "
                         "time, rival@there.example\""),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("victory: cry \"Down you go!\""), std::string::npos);
    // Log lines and dumped texts stand in one stream in the order they were written, so what
    // follows a log line holds the dump taken at that point.
    EXPECT_TRUE(ShowsText(Section(after, "victory: herald", 0),
                          "Sir Here is victorious in battle! "
                          "Better luck next time, rival@there.example"));
    // By the time of the cry the herald's words have to be gone from the screen, not just covered
    // by new ones.
    EXPECT_FALSE(ShowsText(Section(after, "victory: cry", 0),
                           "Sir Here is victorious in battle! "
                           "Better luck next time, rival@there.example"));
    EXPECT_TRUE(ShowsText(Section(after, "victory: cry", 0), "Down you go!"));
    ASSERT_TRUE(Entered(err, 10, 11));

    // The counted table: every part moved into the totals.
    const std::string counted = run.After("state: 10 -> 11");
    const size_t dump = counted.find("text: ");
    ASSERT_NE(dump, std::string::npos);
    // Keeps only the dump of the counted table. TextAt takes the last match, so with the later
    // dumps left in it could read the figures from the wrong one.
    const std::string first = counted.substr(dump, counted.find("levelup: level up") - dump);
    // Column 290 belongs to knight 0 and 390 to knight 1. Row 180 is the running total, and rows
    // 120 to 160 hold the parts still to be counted, so a finished count leaves zeros there.
    EXPECT_EQ(TextAt(first, 290, 180), std::to_string(r.Points[0]));
    EXPECT_EQ(TextAt(first, 390, 180), std::to_string(r.Points[1]));
    for (int y : {120, 140, 160}) {
        EXPECT_EQ(TextAt(first, 290, y), "0") << y;
        EXPECT_EQ(TextAt(first, 390, y), "0") << y;
    }
    EXPECT_EQ(TextAt(first, 370, 202), std::to_string(r.PointsTotal));
    // Levels are stored from 0 and shown from 1. The row after it shows the total with the extra
    // points added.
    EXPECT_EQ(TextAt(first, 370, 218), std::to_string(r.Knights[1].Level + 1));
    EXPECT_EQ(TextAt(first, 370, 234), std::to_string(r.PointsTotal + r.PointsExtra));
    EXPECT_EQ(TextAt(first, 370, 250), "7");
    EXPECT_TRUE(ShowsText(first, "Tiltmatch Stats"));

    // Level up: the tokens to use, then play again (no screen for it yet).
    const std::string up = run.After("levelup: level up");
    EXPECT_NE(up.find("levelup: level up, 3 Training Tokens to use"), std::string::npos);
    EXPECT_TRUE(ShowsText(up, "Level Up"));
    EXPECT_TRUE(ShowsText(up, "3 Training Tokens to use"));
    EXPECT_TRUE(ShowsText(up, "on the Corvane website"));
    // The message takes the table's place, so the table's title may no longer appear in the dumps
    // after it.
    EXPECT_FALSE(ShowsText(up, "Tiltmatch Stats"));
    EXPECT_NE(up.find("state: 11 -> 12"), std::string::npos) << up;
}

TEST(Victory, DrawnMatchGetsTheAdviceAndTheSecondClickLeaves) {
    const auto match = FindMatch(cv::rules::DecidedBy::Draw, -1);
    ASSERT_TRUE(match);
    const ResultRecord r = Record(*match);
    // Two presses are enough here, where a won match takes three: herald, cry and leaving. The 400
    // ticks then let the count run out before the table is dumped.
    const GameRun run = RunFile("draw", ResultFile(r),
                                "state 10\nwait 30\nscreenshot victory_draw\ndump-texts\n"
                                "press buttonTwo\nwait 5\ndump-texts\npress buttonTwo\nwait 400\n"
                                "screenshot levelup_draw\ndump-texts\npress buttonTwo\nwait 5\n");
    const std::string after = run.After("state: 1 -> 10");
    Keep(run, "victory_draw", "draw");
    Keep(run, "levelup_draw", "draw_levelup");
    EXPECT_TRUE(ShowsText(Section(after, "text: ", 0),
                          "The round was a draw! Maybe you should have a rematch?"));
    // One click does not leave; the second does.
    EXPECT_EQ(NextState(run.r.err, 10), 11) << run.r.err;
    const std::string table = run.After("state: 10 -> 11");
    // A draw brings no bonuses, so the whole total in row 180 has to come from the first of these
    // rows.
    for (int y : {120, 140, 160}) {
        EXPECT_EQ(TextAt(table, 290, y), "0");
        EXPECT_EQ(TextAt(table, 390, y), "0");
    }
    EXPECT_EQ(TextAt(table, 290, 180), std::to_string(r.Points[0]));
    EXPECT_EQ(TextAt(table, 390, 180), std::to_string(r.Points[1]));
    // Without tokens Next leads to play again at once.
    EXPECT_EQ(table.find("levelup: level up"), std::string::npos);
    EXPECT_NE(table.find("-> 12\n"), std::string::npos);
}

TEST(Victory, TournamentVerdictsAndNoLevelUpScreen) {
    const auto match = FindMatch(cv::rules::DecidedBy::Stamina, 1);
    ASSERT_TRUE(match);
    struct Case {
        const char* name;
        int round, decided;
        const char* words;
    };
    // The local player wins in all three, so only the round and whether it is decided make the
    // words differ. The winner's clicks are the same as in a normal game, but the way on is
    // straight to state 12.
    for (const Case& c :
         {Case{"tournament_final_won", 4, 1,
               "Congratulations Sir Here, you have won The Summer Lists!"},
          Case{"tournament_round_open", 2, 0,
               "Sir Here is victorious in battle! You still have a chance, rival@there.example"},
          Case{"tournament_to_final", 3, 1,
               "Congratulations Sir Here, you go through to the final!"}}) {
        ResultRecord r = Record(*match);
        r.Tournament.Name.Set("The Summer Lists");
        r.Tournament.Round = c.round;
        r.Tournament.RoundCount = 4;
        r.Tournament.Game = 1;
        r.Tournament.GameCount = 3;
        r.Tournament.RoundDecided = static_cast<uint8_t>(c.decided);
        const GameRun run =
            RunFile(c.name, ResultFile(r, kTournamentGame),
                    "state 10\nwait 150\npress buttonTwo\nwait 5\nscreenshot herald\n"
                    "press buttonTwo\nwait 5\npress buttonTwo\nwait 5\n");
        Keep(run, "herald", c.name);
        const std::string after = run.After("state: 1 -> 10");
        EXPECT_NE(after.find(std::string("victory: herald \"") + c.words + "\""), std::string::npos)
            << c.name << "\n"
            << after;
        // Play again, never the level-up screen.
        EXPECT_FALSE(Entered(run.r.err, 10, 11)) << c.name;
        EXPECT_NE(after.find("-> 12\n"), std::string::npos) << c.name;
    }
}

TEST(LevelUp, NextDuringTheCountMovesTheWholeRowAtOnce) {
    const auto match = FindMatch(cv::rules::DecidedBy::Unhorsing, 1);
    ASSERT_TRUE(match);
    ResultRecord r = Record(*match);
    // Set after the match was decided, so the changed sums end up in the match parts alone.
    r.Points = {900, 2000};  // parts: the win and level bonuses stay as the passes give them
    const auto split = cv::SplitResultPoints(r, {1, match->decision.decidingPass});
    // The count moves every other tick: one press lands on a counting tick, the other
    // between two, and each must be taken.
    for (const int wait : {6, 7}) {
        const std::string name = "next_moves_row_" + std::to_string(wait);
        const GameRun run = RunFile(name, ResultFile(r),
                                    "state 11\nwait " + std::to_string(wait) +
                                        "\ndump-texts\npress buttonTwo\nwait 8\ndump-texts\n");
        const std::string after = run.After("state: 1 -> 11");
        ASSERT_FALSE(after.empty()) << run.r.err;
        const std::string early = Section(after, "text: ", 0);
        EXPECT_NE(TextAt(early, 290, 120), "0") << name;
        // The text at 350 85 marks a dump of the table. The last one is the dump taken after the
        // press.
        const size_t second = after.rfind("text: 350 85");
        ASSERT_NE(second, std::string::npos);
        const std::string late = after.substr(second);
        EXPECT_EQ(TextAt(late, 290, 120), "0") << name;
        EXPECT_EQ(TextAt(late, 390, 120), "0") << name;
        // Knight 0 lost and the levels are equal, so he has no bonuses and his total is complete
        // as soon as the first row has moved.
        EXPECT_EQ(TextAt(late, 290, 180), "900") << name;
        // Counted in tens, the 2000 would still be far from its total; now the win bonus
        // counts.
        const int total = std::stoi(TextAt(late, 390, 180));
        // The match row has to be in the total as a whole, and the win bonus not yet. Eight ticks
        // of plain counting are about four steps of ten, some 40 points out of 2000, so the lower
        // bound is reached only if the press moves the row at once.
        EXPECT_GE(total, split[1].match) << name;
        EXPECT_LT(total, split[1].match + split[1].win) << name;
    }
}

TEST(LevelUp, HugeAndNegativeFiguresStayWithinTheirTextsAndTheCountEnds) {
    ResultRecord r;
    r.Knights[0].Level = 255;
    r.Knights[1].Level = 0;
    r.Knights[0].VictoryCry.Set("Huge!");
    r.Pass(1, 1).Impact = 300;  // knight 1 thrown in pass 1
    r.Pass(1, 0).StaminaAfter = 9;
    r.Points = {65535, 65535};
    // Both are the smallest 32-bit number. Their sum, -4294967296, needs 64 bits and is shown cut
    // to nine digits and a sign, -999999999.
    r.PointsTotal = INT32_MIN;
    r.PointsExtra = INT32_MIN;
    r.StatFigure = INT32_MAX;
    r.TrainingTokens = 255;
    // The match part of knight 0 is 65535 - 600 + 12750 = 77685. In tens at every other tick that
    // takes 15538 ticks, and the 12750 of the level row take another 2550, so the count is over
    // within the 20000 waited.
    const GameRun run =
        RunFile("huge", ResultFile(r),
                "state 11\nwait 20000\nscreenshot huge\ndump-texts\npress buttonTwo\n"
                "wait 3\ndump-texts\npress buttonTwo\nwait 5\n",
                // 20000 ticks of counting take minutes under the sanitizers.
                900);
    Keep(run, "huge", "huge");
    const std::string after = run.After("state: 1 -> 11");
    ASSERT_FALSE(after.empty()) << run.r.err;
    const std::string table = Section(after, "text: 350 85", 0);
    // Winner 0: Level row (0 - 255) x 50, shown -9999; Points row 65535 - 600 + 12750.
    EXPECT_EQ(TextAt(table, 290, 120), "0");
    EXPECT_EQ(TextAt(table, 290, 160), "0");
    EXPECT_EQ(TextAt(table, 370, 218), "1");  // the local player, knight 1
    EXPECT_EQ(TextAt(table, 370, 234), "-999999999");
    EXPECT_EQ(TextAt(table, 370, 250), "2147483647");
    std::smatch m;
    // Picks out the three part rows and the total in both knights' columns; none of these figures
    // may be longer than five characters.
    const std::regex figure("text: (290|390) (120|140|160|180) \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), figure);
         it != std::sregex_iterator(); ++it)
        EXPECT_LE((*it)[3].length(), 5) << (*it)[0];
    // The token count is a single byte, and its largest value has to come out as a number and not
    // as a character.
    EXPECT_NE(after.find("levelup: level up, 255 Training Tokens to use"), std::string::npos);
    EXPECT_NE(after.find("-> 12\n"), std::string::npos);
}

TEST(LevelUp, ALongAddressIsCutToItsPlate) {
    const std::string rival = kLongAddress;
    ASSERT_EQ(rival.size(), 63u);
    const auto match = FindMatch(cv::rules::DecidedBy::Unhorsing, 1);
    ASSERT_TRUE(match);
    const GameRun run =
        RunFile("long_name", File(kNormalGame, rival, kLocal, Vec(Record(*match).Bytes())),
                "state 11\nwait 600\nscreenshot long_name\ndump-texts\n");
    Keep(run, "long_name", "long_name_levelup");
    const std::string after = run.After("state: 1 -> 11");
    ASSERT_FALSE(after.empty()) << run.r.err;
    const std::string shown = TextAt(after, 90, 120);
    // Sizes are unsigned, so taking 3 from a shorter text would wrap round to a huge number in the
    // lines below.
    ASSERT_GT(shown.size(), 3u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // What stands before the dots has to be the beginning of the address. How many characters
    // remain is left open, since only the width of the plate limits them.
    EXPECT_EQ(rival.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
    // The local player's plate is the one at 610. His alias is short enough to be shown whole.
    EXPECT_EQ(TextAt(after, 610, 120), kLocalAlias);
}

TEST(Victory, ALongAddressIsCutInTheHeraldsVerdict) {
    const std::string rival = kLongAddress;
    // With winner 0 the rival's long address opens the sentence, and the local player stands at
    // its end as the loser.
    const auto match = FindMatch(cv::rules::DecidedBy::Unhorsing, 0);
    ASSERT_TRUE(match);
    const GameRun run =
        RunFile("long_verdict", File(kNormalGame, rival, kLocal, Vec(Record(*match).Bytes())),
                "state 10\nwait 150\npress buttonTwo\nwait 5\nscreenshot herald\n");
    Keep(run, "herald", "long_name_herald");
    const std::string after = run.After("state: 1 -> 10");
    const size_t at = after.find("victory: herald \"");
    ASSERT_NE(at, std::string::npos) << after;
    // Only the herald's own log line is kept, so texts from later in the run cannot satisfy the
    // checks.
    const std::string line = after.substr(at, after.find('\n', at) - at);
    // Cut within the local part, so the sentence stays in the bubble.
    EXPECT_NE(line.find("\"jehanne.de.mont"), std::string::npos) << line;
    // Beginning and end are checked apart: at least the first 15 characters of the address stay,
    // and after the dots the rest of the sentence has to be complete.
    EXPECT_NE(line.find("... is victorious in battle! Better luck next time, Sir Here\""),
              std::string::npos)
        << line;
}

TEST(Results, WithoutAResultBothScreensGoBackToTheTitles) {
    for (int state : {10, 11}) {
        // The nullopt starts the game without a received file, and the script then jumps to the
        // screen all the same. The way back leads through state 0, so a "state: 0 -> 1" has to
        // follow the jump.
        const GameRun r = StartGame(
            "results_none_" + std::to_string(state), {{kLocal, kLocalAlias}}, std::nullopt,
            std::string(kToTheTitles) + "state " + std::to_string(state) + "\nwait 3\n");
        EXPECT_NE(r.log.find("no received result to show"), std::string::npos) << state;
        const std::string after = r.After("state: 1 -> " + std::to_string(state));
        EXPECT_NE(after.find("state: 0 -> 1"), std::string::npos) << state << "\n" << r.r.err;
    }
}

}  // namespace
