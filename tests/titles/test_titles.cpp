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
#include "game/shell/envelope.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNormalGame = 8;
constexpr int32_t kTournamentGame = 11;
constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

// --- fixtures ---

struct ProfileEntry {
    std::string email, alias;
};

std::string ProfilesImage(const std::vector<ProfileEntry>& entries) {
    cv::ProfileStore store;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto p = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
        p->Email.Set(entries[i].email);
        p->Alias.Set(entries[i].alias);
        store.Slots[i] = std::move(p);
    }
    std::vector<uint8_t> image = cv::SerializeProfiles(store);
    return std::string(image.begin(), image.end());
}

template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}

struct Received {
    int32_t gameId = kNormalGame;
    std::string player0, player1;
    std::vector<uint8_t> gameData;
    std::optional<int32_t> queued = std::nullopt;  // a chunk 3 with this challenges-queued count
};

Received File(int32_t gameId, const std::string& player0, const std::string& player1,
              std::vector<uint8_t> gameData, std::optional<int32_t> queued = std::nullopt) {
    return Received{gameId, player0, player1, std::move(gameData), queued};
}

void WriteReceived(const std::string& path, const Received& r) {
    cv::ChunkFile f;
    auto info = cv::BuildFileInfo(r.gameId, "notice", 77, r.player0, r.player1);
    f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(r.gameData.size()), r.gameData.data());
    if (r.queued) {
        std::vector<uint8_t> conf(cv::kConfirmationSize, 0);
        cv::PutText(conf, 0, 21, "Sir Here");
        cv::PutS32(conf, 33, *r.queued);
        f.AddChunk(cv::kChunkProfileConfirmation, 1, static_cast<uint32_t>(conf.size()),
                   conf.data());
    }
    f.AddEndChunk();
    ASSERT_EQ(f.WriteToFile(path), 1);
}

cv::ChallengeRecord Challenge(const std::string& forfeit, uint8_t level = 2) {
    cv::ChallengeRecord c;
    c.Level = level;
    c.Character = 1;
    c.Forfeit.Set(forfeit);
    return c;
}

cv::ResultRecord Result(const std::string& forfeit) {
    cv::ResultRecord r;
    r.WeatherFlags = 265;
    r.Knights[0].Character = 0;
    r.Knights[0].Armour = 3;
    r.Knights[0].Lance = 2;
    r.Knights[0].Shield = 4;
    r.Knights[0].Horse = 5;
    r.Knights[0].Level = 0;
    r.Knights[1].Character = 3;
    r.Knights[1].Armour = 10;
    r.Knights[1].Lance = 7;
    r.Knights[1].Shield = 12;
    r.Knights[1].Horse = 20;
    r.Knights[1].Level = 21;
    r.Forfeit.Set(forfeit);
    return r;
}

// --- runs ---

constexpr const char* kToTheMenu =
    "wait 160\n"
    "click left 100 150\n"  // ends click-to-start away from every button
    "wait 25\n"
    "screenshot titles\n"
    "dump-gui\n"
    "press buttonOne\n"
    "wait 8\n";

struct GameRun {
    cvtest::RunResult r;
    std::string dir, log;

    // The part of standard error from the first `from` on (all of it when empty).
    std::string After(const std::string& from) const {
        size_t at = from.empty() ? 0 : r.err.find(from);
        return at == std::string::npos ? std::string() : r.err.substr(at);
    }
};

// Each dump-gui output in text, in order: a dump ends where its lines end, or where
// the next dump's first element comes again.
std::vector<std::string> Dumps(const std::string& text) {
    std::vector<std::string> dumps;
    std::string first;
    bool inDump = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at + 1);
        at = end + 1;
        const bool gui = line.rfind("gui: ", 0) == 0;
        const std::string name = gui ? line.substr(5, line.find(' ', 5) - 5) : "";
        if (gui && (!inDump || name == first)) {
            dumps.emplace_back();
            first = name;
        }
        if (gui) dumps.back() += line;
        inDump = gui;
    }
    return dumps;
}

// The caption and flags of the first dump line for an element in text, or "?".
std::string Caption(const std::string& text, const std::string& name) {
    size_t at = text.find("gui: " + name + " ");
    if (at == std::string::npos) return "?";
    size_t q = text.find('"', at), end = text.find('\n', at);
    if (q == std::string::npos || q > end) return "?";
    return text.substr(q + 1, text.rfind('"', end) - q - 1);
}
bool Active(const std::string& text, const std::string& name) {
    size_t at = text.find("gui: " + name + " ");
    size_t flags = at == std::string::npos ? at : text.find(" 0x", at);
    return flags != std::string::npos && (std::stoul(text.substr(flags + 3), nullptr, 16) & 1);
}

GameRun Start(const std::string& name, const std::vector<ProfileEntry>& profiles,
              const std::optional<Received>& received, const std::string& script,
              const std::string& installDir = CV_BASE_DIR) {
    GameRun run;
    run.dir = cvtest::TempDir("titles_" + name);
    if (!profiles.empty()) cvtest::WriteFile(run.dir + "profiles.cfg", ProfilesImage(profiles));
    std::vector<std::string> args = {"--frames", run.dir, "--clock", "2026-06-01 12:00"};
    if (received) {
        WriteReceived(run.dir + "received.cvdft", *received);
        args.push_back(run.dir + "received.cvdft");
    }
    // InstallDir given again: the later value holds, so a modded installation can be used.
    run.r =
        cvtest::RunHeadless(script, run.dir, args,
                            installDir == CV_BASE_DIR ? "" : "InstallDir = " + installDir + "\n");
    run.log = cvtest::ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

// Frames to look at after a run: copied out of the run's folder (which a passing test
// removes) into one folder kept beside the others.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/titles_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

// The state after `from`, as the trace tells it, or -1.
// The state the screen asked for next: entered, or refused for want of a screen.
int NextState(const std::string& err, int from) {
    std::string key = "state: " + std::to_string(from) + " -> ";
    const std::string refused = "no screen is registered for state ";
    size_t at = err.find(key), no = err.find(refused);
    if (no != std::string::npos && (at == std::string::npos || no < at))
        return std::stoi(err.substr(no + refused.size()));
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + key.size()));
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
