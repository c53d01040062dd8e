// The knight choice, the opponent choice and the victory cry, run headless from a fresh
// start with a profiles file (and, for an answer, a received challenge); what they store
// is read back from profiles.cfg, the log and the state trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/records.h"
#include "cvdf/player_names.h"
#include "game/match/profiles.h"
#include "game/screens/opponent.h"
#include "game/services/envelope.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLocal = "knight@here.example";
constexpr const char* kRival = "rival@there.example";

// --- the rules ---

TEST(Addresses, EmailAndAliasRules) {
    struct Case {
        std::string text;
        bool email, alias;
    };
    const Case cases[] = {
        {"a@b.c", true, false},
        {"a@b.c.", false, false},
        {"a.@b.c", false, false},
        {"a@.b.c", false, false},
        {"a@b@c.d", false, false},
        {"@ab.cd", false, false},
        {".a@b.cd", false, false},
        {"ab@cd", false, false},
        {"a@bc", false, false},
        {"a..b@c.d", false, false},
        {"sir_knight-1$@castle.example", true, false},
        {"knight@castle example", false, false},
        {std::string(50, 'k') + "@here.example", true, false},   // 63
        {std::string(51, 'k') + "@here.example", false, false},  // 64: no longer fits
        {std::string(17, 'S'), false, true},
        {std::string(18, 'S'), false, false},
        {"12345", false, false},
        {"Sir 2", false, true},
        {"Sir\tHere", false, false},
        {"Sir\x7fHere", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cv::IsValidEmailAddress(c.text), c.email) << c.text;
        EXPECT_EQ(cv::IsValidAlias(c.text), c.alias) << c.text;
    }
}

TEST(Addresses, OpponentEntryByIdType) {
    struct Case {
        const char* text;
        int idType;  // 0 none, 1 e-mail, 2 alias
        bool accepted;
    };
    const Case cases[] = {
        {kRival, 1, true},
        {"KNIGHT@Here.example", 1, false},  // the player's own address
        {"Sir Rival", 2, true},
        {"sir here", 2, false},  // his own alias
        {"Sir Rival", 1, false},
        {kRival, 2, false},
        {"find me an OPPONENT", 0, true},
        {kRival, 0, false},
        {"Sir Rival", 0, false},
        {"rival@there.example\n", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cv::OpponentEntryAccepted(c.text, c.idType, kLocal, "Sir Here"), c.accepted)
            << c.text << " " << c.idType;
}

TEST(ProfileLists, EntriesPositionsAndAppending) {
    EXPECT_TRUE(cv::ListEntries("EmPtY").empty());
    const auto entries = cv::ListEntries("one@a.example\n Sir Two\n three");
    ASSERT_EQ(entries, (std::vector<std::string>{"one@a.example", "Sir Two", "three"}));
    EXPECT_EQ(cv::ListPosition(entries, "sir two"), 1u);
    EXPECT_EQ(cv::ListPosition(entries, "four"), 3u);
    EXPECT_EQ(cv::RememberedPosition(300), 255);

    cv::FreeProfiles();
    cv::Profiles().Slots[0] = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
    cv::Profiles().Current = 0;
    cv::Profile& p = *cv::Profiles().Slots[0];
    EXPECT_TRUE(cv::AddVictoryCry("For the Raven!"));
    EXPECT_TRUE(cv::AddVictoryCry("Onwards"));
    EXPECT_EQ(p.CryList, "For the Raven!\n Onwards");
    // A line break or another control character would split or spoil the stored list.
    for (const char* bad : {"Two\nLines", "Tab\there", "Del\x7f", ""}) {
        EXPECT_FALSE(cv::AddVictoryCry(bad)) << bad;
        EXPECT_FALSE(cv::AddBuddy(bad)) << bad;
    }
    EXPECT_EQ(p.CryList, "For the Raven!\n Onwards");
    EXPECT_EQ(p.BuddyList, "empty");
    cv::FreeProfiles();
    EXPECT_FALSE(cv::AddVictoryCry("Nobody to keep it"));
}

// --- headless runs ---

struct ProfileEntry {
    std::string email, alias;
    uint8_t character = 0;
    std::string buddies = cv::kEmptyList;
    uint8_t lastOpponent = 0;
    std::string cries = cv::kEmptyList;
    uint8_t lastCry = 0;
};

std::string ProfilesImage(const std::vector<ProfileEntry>& entries) {
    cv::ProfileStore store;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto p = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
        p->Email.Set(entries[i].email);
        p->Alias.Set(entries[i].alias);
        p->Character = entries[i].character;
        p->BuddyList = entries[i].buddies;
        p->LastOpponent = entries[i].lastOpponent;
        p->CryList = entries[i].cries;
        p->LastCry = entries[i].lastCry;
        store.Slots[i] = std::move(p);
    }
    std::vector<uint8_t> image = cv::SerializeProfiles(store);
    return std::string(image.begin(), image.end());
}

// The profiles file as the run left it.
std::vector<cv::Profile> SavedProfiles(const std::string& dir) {
    const std::string image = cvtest::ReadFile(dir + "profiles.cfg");
    cv::ProfileStore store;
    bool whole = false;
    cv::ParseProfiles(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                      store, whole);
    EXPECT_TRUE(whole);
    std::vector<cv::Profile> out;
    for (auto& s : store.Slots)
        if (s) out.push_back(*s);
    return out;
}

void WriteChallenge(const std::string& path, const std::string& forfeit) {
    cv::ChallengeRecord c;
    c.Level = 2;
    c.Character = 1;
    c.Forfeit.Set(forfeit);
    auto data = c.Bytes();
    cv::ChunkFile f;
    auto info = cv::BuildFileInfo(8, "notice", 77, kRival, kLocal).Bytes();
    f.AddChunk(cv::kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    f.AddChunk(cv::kChunkGameData, 1, static_cast<uint32_t>(data.size()), data.data());
    f.AddEndChunk();
    ASSERT_EQ(f.WriteToFile(path), 1);
}

constexpr const char* kToTheMenu =
    "wait 160\n"
    "click left 100 150\n"
    "wait 25\n"
    "press buttonOne\n"
    "wait 8\n";

struct GameRun {
    cvtest::RunResult r;
    std::string dir, log;
    std::string After(const std::string& from) const {
        size_t at = r.err.find(from);
        return at == std::string::npos ? std::string() : r.err.substr(at);
    }
};

GameRun Start(const std::string& name, const std::vector<ProfileEntry>& profiles,
              const std::string& script, const std::string& challengeForfeit = "",
              bool challenge = false) {
    GameRun run;
    run.dir = cvtest::TempDir("opponent_" + name);
    cvtest::WriteFile(run.dir + "profiles.cfg", ProfilesImage(profiles));
    cvtest::WriteFile(run.dir + "contacts.vcf",
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rival\r\nEMAIL:rival@there.example\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Far Away\r\n"
                      "EMAIL:SMTP:far@away.example\r\nEND:VCARD\r\n");
    std::vector<std::string> args = {"--frames", run.dir, "--clock", "2026-06-01 12:00"};
    if (challenge) {
        WriteChallenge(run.dir + "received.cvdft", challengeForfeit);
        args.push_back(run.dir + "received.cvdft");
    }
    run.r = cvtest::RunHeadless(script + "quit\nwait 2\n", run.dir, args);
    run.log = cvtest::ReadFile(run.dir + "Tiltmatch.log");
    return run;
}

void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/opponent_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

// The dump line of an element in text (the first one), or empty.
std::string Line(const std::string& text, const std::string& name) {
    size_t at = text.find("gui: " + name + " ");
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
}
uint32_t Flags(const std::string& text, const std::string& name) {
    const std::string line = Line(text, name);
    size_t f = line.find(" 0x");
    return f == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::stoul(line.substr(f + 3), nullptr, 16));
}
bool Active(const std::string& text, const std::string& name) {
    return Flags(text, name) & 1;
}
bool Selected(const std::string& text, const std::string& name) {
    return Flags(text, name) & 2;
}
std::string Caption(const std::string& text, const std::string& name) {
    const std::string line = Line(text, name);
    size_t q = line.find('"');
    return q == std::string::npos ? "?" : line.substr(q + 1, line.rfind('"') - q - 1);
}
// The state asked for after `from`: entered, or refused for want of a screen.
int NextState(const std::string& all, int from) {
    const size_t entered = all.find("-> " + std::to_string(from) + "\n");
    if (entered == std::string::npos) return -1;
    const std::string err = all.substr(entered);
    const std::string key = "state: " + std::to_string(from) + " -> ";
    const std::string refused = "no screen is registered for state ";
    size_t at = err.find(key), no = err.find(refused);
    if (no != std::string::npos && (at == std::string::npos || no < at))
        return std::stoi(err.substr(no + refused.size()));
    return at == std::string::npos ? -1 : std::stoi(err.substr(at + key.size()));
}
// The n-th dump-gui output in text (0-based), or empty.
std::string Dump(const std::string& text, int n) {
    size_t first = text.find("gui: ");
    if (first == std::string::npos) return {};
    const std::string head = text.substr(first, text.find(' ', first + 5) - first + 1);
    size_t at = first;
    for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find(head, at + 1);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find(head, at + 1) - at);
}
std::string Quoted(const std::string& text, const std::string& key, int nth = 0) {
    size_t at = text.find(key);
    if (at == std::string::npos) return "?";
    at += key.size();
    for (int i = 0; i < nth; ++i) at = text.find('"', text.find('"', at) + 1) + 1;
    size_t q = text.find('"', at);
    return text.substr(q + 1, text.find('"', q + 1) - q - 1);
}

const ProfileEntry kHere{kLocal, "Sir Here"};

TEST(KnightChoice, CrestsShareTheRowAndTheChoiceLeadsToTheOpponent) {
    struct Case {
        const char* name;
        std::vector<ProfileEntry> profiles;
        std::vector<int> lefts;
    };
    const ProfileEntry two{"second@here.example", "Sir Second", 3};
    const ProfileEntry three{"third@here.example", "Sir Third", 4};
    const ProfileEntry four{"fourth@here.example", "Sir Fourth", 1};
    const Case cases[] = {
        {"two", {kHere, two}, {233, 466}},
        {"four", {kHere, two, three, four}, {140, 280, 420, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = Start(std::string("knights_") + c.name, c.profiles,
                            std::string(kToTheMenu) +
                                "dump-gui\nscreenshot before\npress knightTwo\nwait 6\n"
                                "dump-gui\nscreenshot chosen\npress buttonTwo\nwait 8\n"
                                // The second knight's own address is no opponent for him.
                                "press idEmail\nwait 5\npress opponentText\nwait 5\n"
                                "type second@here.example\nwait 3\ndump-gui\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string five = run.After("state: 1 -> 5");
        ASSERT_FALSE(five.empty()) << run.r.err;
        const char* boxes[] = {"knightOne", "knightTwo", "knightThree", "knightFour"};
        for (size_t i = 0; i < 4; ++i) {
            const bool filled = i < c.lefts.size();
            EXPECT_EQ(Active(five, boxes[i]), filled) << boxes[i];
            if (filled) {
                EXPECT_EQ(Line(five, boxes[i])
                              .find("gui: " + std::string(boxes[i]) + " RADIOBOX " +
                                    std::to_string(c.lefts[i]) + " 140 56 64"),
                          0u)
                    << Line(five, boxes[i]);
            }
        }
        EXPECT_FALSE(Active(five, "buttonTwo"));
        ASSERT_NE(run.log.find("charselect: profile 1 chosen\n"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("charselect: profile 0 chosen"), std::string::npos);
        const std::string afterChoice = Dump(five, 1);
        EXPECT_TRUE(Selected(afterChoice, "knightTwo"));
        EXPECT_FALSE(Selected(afterChoice, "knightOne"));
        EXPECT_TRUE(Active(afterChoice, "crestFrame"));
        EXPECT_TRUE(Active(afterChoice, "buttonTwo"));
        EXPECT_EQ(NextState(run.r.err, 5), 4);
        // On 4 the chosen profile is the one in use.
        const std::string four4 = run.After("state: 5 -> 4");
        EXPECT_EQ(Caption(four4, "opponentText"), "second@here.example");
        EXPECT_FALSE(Active(four4, "buttonTwo"));
        KeepFrame(run, "before", std::string("charselect_") + c.name);
        KeepFrame(run, "chosen", std::string("charselect_") + c.name + "_chosen");
    }
}

TEST(KnightChoice, WhenAnsweringNextLeadsToTheEquipment) {
    // Two profiles and a challenge for the second: the titles offer Respond; the knight
    // choice reached by its state still sends an answer on to the equipment.
    GameRun run = Start("knights_answer", {{"other@here.example", "Sir Other"}, kHere},
                        std::string(kToTheMenu) +
                            "state 5\nwait 3\npress knightOne\nwait 6\npress buttonTwo\nwait 8\n",
                        "A fine goose", true);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(NextState(run.r.err, 5), 6);
}

struct EntryCase {
    const char* name;
    std::string steps;  // on state 4, after the opponent box has the focus
    bool active;
    std::string stored;  // the turn's opponent entry after Next (when active)
    std::string buddies;
};

TEST(OpponentChoice, NextOnlyForAnOpponentThatMayBeChallenged) {
    const std::string email = "press idEmail\nwait 5\npress opponentText\nwait 5\n";
    const std::string alias = "press idAlias\nwait 5\npress opponentText\nwait 5\n";
    const std::string sixtyFour = std::string(50, 'k') + "@there.example";
    const EntryCase cases[] = {
        {"address", email + "type rival@there.example\nwait 3\n", true, kRival, kRival},
        {"alias", alias + "type Sir Rival\nwait 3\n", true, "Sir Rival", "Sir Rival"},
        {"find_me", "press findOpponent\nwait 6\n", true, "", "empty"},
        {"find_me_typed", "press opponentText\nwait 5\ntype find me an opponent\nwait 3\n", true,
         "", "empty"},
        {"invalid", email + "type rival@there.\nwait 3\n", false, "", ""},
        {"sixty_four", email + "type " + sixtyFour + "\nwait 3\n", false, "", ""},
        {"own_address", email + "type KNIGHT@here.example\nwait 3\n", false, "", ""},
        {"no_id_type", "type rival@there.example\nwait 3\n", false, "", ""},
        {"typed_delete",
         email + "type rival@there.ex\x7f"
                 "ample\nwait 3\n",
         false, "", ""},
        {"pasted_line_break",
         email + "clipboard rival@there.example\\nsecond line\nkeydown LCONTROL\nkey V\n"
                 "keyup LCONTROL\nwait 4\n",
         false, "", ""},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = Start(std::string("entry_") + c.name, {kHere},
                            std::string(kToTheMenu) + c.steps + "dump-gui\nscreenshot entry\n" +
                                "press buttonTwo\nwait 8\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string four = run.After("state: 1 -> 4");
        ASSERT_FALSE(four.empty()) << run.r.err;
        EXPECT_EQ(Active(four, "buttonTwo"), c.active) << Line(four, "opponentText");
        const std::vector<cv::Profile> saved = SavedProfiles(run.dir);
        ASSERT_EQ(saved.size(), 1u);
        if (c.active) {
            EXPECT_EQ(NextState(run.r.err, 4), 6);
            EXPECT_EQ(Quoted(run.r.err, "opponent: players ", 1), c.stored);
            EXPECT_EQ(saved[0].BuddyList, c.buddies);
        } else {
            EXPECT_EQ(NextState(run.r.err, 4), 13);  // only the quit at the end
            EXPECT_EQ(saved[0].BuddyList, "empty");
        }
        if (std::string(c.name) == "address" || std::string(c.name) == "pasted_line_break")
            KeepFrame(run, "entry", std::string("opponent_") + c.name);
    }
}

TEST(OpponentChoice, BuddiesAndTheAddressBook) {
    struct Case {
        const char* name;
        ProfileEntry profile;
        std::string steps;
        std::string text;  // in the box before Next
        bool emailType;
        std::string buddies;
        uint8_t position;
    };
    ProfileEntry withBuddies = kHere;
    withBuddies.buddies = "old@friend.example\n Sir Buddy";
    withBuddies.lastOpponent = 1;
    ProfileEntry outOfRange = withBuddies;
    outOfRange.lastOpponent = 7;
    const Case cases[] = {
        // The remembered buddy stands ready; choosing him again adds nobody.
        {"remembered", withBuddies, "", "Sir Buddy", false, withBuddies.buddies, 1},
        {"other_buddy", withBuddies, "press buddyDown\nwait 6\npress buddySelect\nwait 6\n",
         "old@friend.example", true, withBuddies.buddies, 0},
        {"out_of_range", outOfRange, "", "", false, withBuddies.buddies, 7},
        {"address_book", withBuddies, "pick 2\npress addressBook\nwait 6\n", "far@away.example",
         true, withBuddies.buddies + "\n far@away.example", 2},
        {"two_picked", kHere, "pick 1 2\npress addressBook\nwait 6\n", "", false, "empty", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run = Start(std::string("buddies_") + c.name, {c.profile},
                            std::string(kToTheMenu) + "wait 2\n" + c.steps +
                                "dump-gui\nscreenshot buddies\npress buttonTwo\nwait 8\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string four = run.After("state: 1 -> 4");
        EXPECT_EQ(Caption(four, "opponentText"), c.text);
        const std::string group = four.substr(four.find("gui: idType"));
        EXPECT_EQ(Selected(group, "idEmail"), c.emailType && !c.text.empty());
        EXPECT_EQ(Selected(group, "idAlias"), !c.emailType && !c.text.empty());
        const std::vector<cv::Profile> saved = SavedProfiles(run.dir);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].BuddyList, c.buddies);
        EXPECT_EQ(saved[0].LastOpponent, c.position);
        if (!c.text.empty()) {
            EXPECT_EQ(Quoted(run.r.err, "opponent: players ", 1), c.text);
        }
        if (std::string(c.name) == "two_picked") {
            EXPECT_NE(run.r.err.find("Please select only ONE e-mail address."), std::string::npos);
        }
        if (std::string(c.name) == "remembered") KeepFrame(run, "buddies", "opponent_buddies");
    }
}

TEST(VictoryCry, CryAndForfeitGoIntoTheTurnAndTheCryIntoTheProfile) {
    struct Case {
        const char* name;
        bool answer;
        std::string cries;  // the profile's list before
        std::string typed;  // the cry typed (after the remembered one is cut away)
        bool active;
        std::string forfeit;  // in the turn after Next
        std::string criesAfter;
        uint8_t position;
    };
    const std::string cut = "keydown LCONTROL\nkey X\nkeyup LCONTROL\nwait 4\n";
    const Case cases[] = {
        {"challenge", false, "empty", "For the Raven!", true, "A roast goose", "For the Raven!", 0},
        {"known_cry", false, "Onwards\n for the raven!", "For the Raven!", true, "A roast goose",
         "Onwards\n for the raven!", 1},
        {"three_letters", false, "empty", "Hai", false, "", "empty", 0},
        {"four_letters", false, "empty", "Hail", true, "A roast goose", "Hail", 0},
        {"answer", true, "empty", "For the Raven!", true, "A fine goose", "For the Raven!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileEntry p = kHere;
        p.cries = c.cries;
        std::string script = kToTheMenu;
        if (c.answer) script += "press forfeitAccept\nwait 8\npress buttonTwo\nwait 8\n";
        script +=
            "state 16\nwait 3\npress cryText\nwait 5\n" + cut + "type " + c.typed + "\nwait 3\n";
        if (!c.answer) script += "press stakeText\nwait 5\ntype A roast goose\nwait 3\n";
        script += "dump-gui\nscreenshot cry\npress buttonTwo\nwait 8\n";
        GameRun run = Start(std::string("cry_") + c.name, {p}, script, "A fine goose", c.answer);
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string sixteen = run.After("-> 16");
        ASSERT_FALSE(sixteen.empty()) << run.r.err;
        EXPECT_EQ(Active(sixteen, "stakeText"), !c.answer);
        EXPECT_EQ(Active(sixteen, "buttonTwo"), c.active);
        const std::vector<cv::Profile> saved = SavedProfiles(run.dir);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].CryList, c.criesAfter);
        EXPECT_EQ(saved[0].LastCry, c.position);
        if (c.active) {
            EXPECT_EQ(Quoted(run.log, "victorycry: turn cry "), c.typed);
            EXPECT_EQ(Quoted(run.log, "victorycry: turn cry ", 1), c.forfeit);
            EXPECT_EQ(NextState(run.r.err, 16), 8);
        } else {
            EXPECT_EQ(run.log.find("victorycry: turn cry"), std::string::npos);
        }
        if (std::string(c.name) == "challenge" || c.answer)
            KeepFrame(run, "cry", std::string("victorycry_") + c.name);
    }
}

}  // namespace
