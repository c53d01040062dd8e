// The profile screens, run headless from a fresh start: a profile made through the form
// and the file it writes, the herald's refusals, and the manage screen's deletions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cvdf/player_names.h"
#include "game/match/profile_choices.h"
#include "game/match/profiles.h"
#include "support/run_game.h"

namespace {

namespace fs = std::filesystem;

// --- the rules ---

TEST(Addresses, EmailRule) {
    struct Case {
        std::string address;
        bool valid;
    };
    // The part before the at sign may hold ! $ ^ & * and even the byte 0xA3, which is outside
    // ASCII. A blank, a tab, a second at sign or a '#' after the at sign spoils the address.
    const Case cases[] = {
        {"a@b.c", true},
        {"sir.lance-a_lot!$^&*\xa3@camelot.example", true},
        {"a@bc", false},    // no full stop after the at sign
        {".a@b.c", false},  // full stop first
        {"a.@b.c", false},  // before the at sign
        {"a@.b.c", false},  // after the at sign
        {"a@b.c.", false},  // last
        {"a@b..c", false},
        {"@ab.cd", false},
        {"a@b@c.d", false},
        {"a b@c.d", false},
        {"a@b.", false},
        {"ab.c", false},
        {"a@b#.c", false},
        {"a@b.c\t", false},
        {std::string(57, 'a') + "@b.com", true},   // 63 characters
        {std::string(58, 'a') + "@b.com", false},  // 64: the field has no room
    };
    for (const Case& c : cases) EXPECT_EQ(cv::IsValidEmailAddress(c.address), c.valid) << c.address;
}

TEST(Addresses, AliasRule) {
    struct Case {
        std::string alias;
        bool valid;
    };
    // Seventeen characters is the longest alias. Digits alone are refused, and so are control
    // characters (the tab, 0x7F) and the byte 0xE9, so this rule is narrower than the one for
    // addresses, which lets 0xA3 through.
    const Case cases[] = {
        {"Sir Here", true},
        {"X", true},
        {"Sir Seventeen Chr", true},  // 17
        {"Sir Eighteen Chars", false},
        {"sir@here", false},
        {"12345", false},
        {"", false},
        {"Sir\tHere", false},
        {"Sir\x7fHere", false},
        {"Sir H\xe9re", false},
    };
    for (const Case& c : cases) EXPECT_EQ(cv::IsValidAlias(c.alias), c.valid) << c.alias;
}

// A profile stores the index into these tables, not the text, so a row added or moved would change
// what saved files mean: Gabon must stay 80, the number the creation test below expects in the
// record. The texts are compared to the letter, with their spelling and trailing blanks.
TEST(ProfileChoices, TablesAsTheSchedulerNumbersThem) {
    EXPECT_EQ(cv::kCountries[0], "United States");
    EXPECT_EQ(cv::kCountries[52], "Congo, Democractic Republic of the  ");
    EXPECT_EQ(cv::kCountries[114], "Korea, North ");
    EXPECT_EQ(cv::kCountries[80], "Gabon");
    EXPECT_EQ(cv::kCountries[237], "Zimbabwe");
    EXPECT_EQ(cv::kAgeChoices[0], "Select Age group");
    EXPECT_EQ(cv::kAgeChoices[8], "41-50");
}

// --- runs ---

constexpr const char* kToTheMenu =
    "wait 160\n"
    "click left 100 150\n"  // ends click-to-start away from every button
    "wait 25\n";

// One finished run and its directory. The directory name must end with a slash, since file names
// are appended to it directly.
struct GameRun {
    cvtest::RunResult r;
    std::string dir;
    // A missing file reads as "(none)", which keeps it apart from a file that exists but is empty;
    // the test that deletes every profile depends on that.
    std::string Profiles() const {
        return cvtest::FileExists(dir + "profiles.cfg") ? cvtest::ReadFile(dir + "profiles.cfg")
                                                        : std::string("(none)");
    }
};

// The level counts from zero, while the screen counts from one: 5 is shown as "6th Level" and 112
// as "113th Level".
struct Entry {
    std::string email, alias;
    uint8_t character = 0;
    uint8_t level = 0;
};

// Builds the bytes of a profiles.cfg through the game's own serializer. Entries fill the slots
// from 0 without gaps, so the result serves both as a starting file and as the expected file after
// deletions. Fields that Entry lacks keep the values of a new default profile.
std::string Image(const std::vector<Entry>& entries, int current = 0) {
    cv::ProfileStore store;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto p = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
        p->Email.Set(entries[i].email);
        p->Alias.Set(entries[i].alias);
        p->Character = entries[i].character;
        p->Level = entries[i].level;
        store.Slots[i] = std::move(p);
    }
    store.Current = current;
    std::vector<uint8_t> image = cv::SerializeProfiles(store);
    return std::string(image.begin(), image.end());
}

// Runs the script from the titles and ends it with a quit. An empty profiles text means that no
// profiles.cfg is written at all, which is the fresh start. The script must end with a newline,
// because "quit" is appended right behind it. The clock is fixed so that the date is the same in
// every run.
GameRun Start(const std::string& name, const std::string& profiles, const std::string& script) {
    GameRun run;
    run.dir = cvtest::TempDir("profile_" + name);
    if (!profiles.empty()) cvtest::WriteFile(run.dir + "profiles.cfg", profiles);
    run.r = cvtest::RunHeadless(std::string(kToTheMenu) + script + "quit\nwait 2\n", run.dir,
                                {"--frames", run.dir, "--clock", "2026-06-01 12:00"});
    return run;
}

// Copies a screenshot out of the run's own directory under a fixed name, replacing the one from an
// earlier run. One error code serves both steps: if the directory can't be made, the copy fails
// too and reports it. The check is an EXPECT, so the test goes on without the picture.
void KeepFrame(const GameRun& run, const std::string& frame, const std::string& as) {
    const std::string dir = std::string(CV_TEST_TMP) + "/profile_frames/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(run.dir + frame + ".png", dir + as + ".png", fs::copy_options::overwrite_existing,
                  ec);
    EXPECT_FALSE(ec) << frame << ": " << ec.message();
}

// The quoted part of the last dump line for an element, or "?".
std::string Caption(const std::string& err, const std::string& name) {
    // The blank after the name keeps it from matching a longer name that starts the same way.
    // Searching from the end picks the latest dump; to read an earlier one, a caller cuts the text
    // first.
    size_t at = err.rfind("gui: " + name + " ");
    if (at == std::string::npos) return "?";
    size_t q = err.find('"', at), end = err.find('\n', at);
    // A quote beyond the line end belongs to another element, so this one has no caption. That
    // gives "?", while an empty caption gives "", and the paste test needs the difference.
    if (q == std::string::npos || q > end) return "?";
    // Takes everything from the first quote to the last one on the line, so quotes inside a
    // caption survive.
    return err.substr(q + 1, err.rfind('"', end) - q - 1);
}
// Reads the first hexadecimal number on the element's last dump line and tests its lowest bit: 0x3
// counts as active, 0x2 does not. An element that was not dumped counts as inactive, so
// EXPECT_FALSE on a misspelt name would pass.
bool Active(const std::string& err, const std::string& name) {
    size_t at = err.rfind("gui: " + name + " ");
    size_t flags = at == std::string::npos ? at : err.find(" 0x", at);
    return flags != std::string::npos && (std::stoul(err.substr(flags + 3), nullptr, 16) & 1);
}

// The waits give the game frames to act on one input before the next arrives. RETURN finishes the
// entry, so the next box can be pressed.
std::string Type(const std::string& box, const std::string& text) {
    return "press " + box + "\nwait 5\ntype " + text + "\nwait 2\nkey RETURN\nwait 4\n";
}

// Everything the form asks for, the create click excepted.
std::string Fill(const std::string& email, const std::string& alias, int knightSteps = 2,
                 bool gender = true, bool age = true) {
    // The defaults make a complete form, and a test spoils one part of it at a time. The number of
    // knight steps is one more than the stored character: three presses store 2, and none leaves
    // the form without a knight.
    std::string s = Type("emailText", email) + Type("aliasText", alias);
    for (int i = 0; i < knightSteps; ++i) s += "press playerNext\nwait 6\n";
    // The country list takes a first letter; the age list steps down from its heading.
    s += "press countryText\nwait 6\ntype g\nwait 2\npress countryText\nwait 6\n";
    // Skipping this block leaves the list on its heading, which the form treats as not filled in.
    // The two DOWN presses end up as age group 1 in the record.
    if (age)
        s += "press ageText\nwait 6\nkey DOWN\nwait 4\nkey DOWN\nwait 4\npress ageText\nwait 6\n";
    if (gender) s += "press genderFemale\nwait 6\n";
    return s;
}

// Valid only when no profile is stored. With one present the same button reads "New Challenge" and
// leads elsewhere, so tests that start with profiles go through buttonThree instead.
constexpr const char* kToCreate = "press buttonOne\nwait 10\n";  // "Create Profile"

TEST(ProfileCreate, AFirstProfileIsStoredAsTypedAndTheTitlesOfferAChallenge) {
    GameRun run =
        Start("first", "",
              std::string(kToCreate) + "dump-gui\n" + Fill("knight@here.example", "Sir Here", 3) +
                  "screenshot filled\npress buttonTwo\nwait 10\ndump-gui\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    // State 1 is the titles, 14 the creation form and 15 the manage screen.
    EXPECT_NE(run.r.err.find("state: 1 -> 14"), std::string::npos);
    // The newline matters: without it "14 -> 1" would also match the moves to 13 and 15.
    EXPECT_NE(run.r.err.find("state: 14 -> 1\n"), std::string::npos) << run.r.err;
    EXPECT_EQ(Caption(run.r.err, "buttonOne"), "New Challenge");

    // The record: defaults, then what was typed and chosen.
    auto expected = std::make_unique<cv::Profile>(cv::Profile::NewDefault());
    expected->Email.Set("knight@here.example");
    expected->Alias.Set("Sir Here");
    expected->Character = 2;
    expected->Country = 80;  // Gabon, the first entry under "g"
    expected->AgeGroup = 1;  // "11-14"
    expected->Gender = 1;
    cv::ProfileStore store;
    store.Slots[0] = std::move(expected);
    const std::vector<uint8_t> image = cv::SerializeProfiles(store);
    const std::string written = run.Profiles();
    // 764 bytes: 8 at the head, a record of 740, and 8 for each of two "empty" marks. This is an
    // ASSERT because the substr calls below throw if the file is shorter than their offsets.
    ASSERT_EQ(written.size(), 4u + 4u + 746u + 5u + 5u);
    EXPECT_EQ(written, std::string(image.begin(), image.end()));
    // Spot checks against the layout itself, not only the serializer.
    EXPECT_EQ(written.substr(0, 8), std::string("\x01\0\0\0\0\0\0\0", 8));
    // The lengths are passed because the literals hold zero bytes, at which a plain conversion to
    // std::string would stop. The address starts the record, and the alias follows 64 bytes later,
    // at 8 + 64 = 72.
    EXPECT_EQ(written.substr(8, 20), std::string("knight@here.example\0", 20));
    EXPECT_EQ(written.substr(72, 9), std::string("Sir Here\0", 9));
    // Three numbers of two bytes, low byte first: 0x50 is 80 for the country, then 1 for the age
    // group and 1 for the gender.
    EXPECT_EQ(written.substr(8 + 740 - 18, 6), std::string("\x50\0\x01\0\x01\0", 6));
    EXPECT_EQ(written.substr(8 + 740), std::string("\x05\0empty\0\x05\0empty\0", 16));
    KeepFrame(run, "filled", "create_filled");
}

// The rows below are filled by position, so the order of these members is part of the table. A new
// member belongs at the end, with a default.
struct Refusal {
    const char* name;
    std::string email, alias;
    int knightSteps = 1;
    bool gender = true, age = true;
    const char* message;
    // Escapes are passed on as two characters, as in "Sir\\tTwo". The script is read line by line,
    // so a real newline here would break the command in two.
    std::string clipboardAlias = "";  // pasted into the alias box instead of typed
};

TEST(ProfileCreate, RefusalsShowTheHeraldAndStoreNothing) {
    const char* kBadEmail = "That is not a valid email address!";
    const char* kBadAlias = "That is not a valid alias!";
    const std::vector<Refusal> refusals = {
        {"exists", "FIRST@Here.Example", "Sir Two", 1, true, true,
         "That profile already exists, try a different email address"},
        {"no_stop", "a@bc", "Sir Two", 1, true, true, kBadEmail},
        {"stop_first", ".a@b.c", "Sir Two", 1, true, true, kBadEmail},
        {"stop_before_at", "a.@b.c", "Sir Two", 1, true, true, kBadEmail},
        {"stop_after_at", "a@.b.c", "Sir Two", 1, true, true, kBadEmail},
        {"stop_last", "a@b.c.", "Sir Two", 1, true, true, kBadEmail},
        {"sixty_four", std::string(58, 'a') + "@b.com", "Sir Two", 1, true, true, kBadEmail},
        {"alias_18", "two@here.example", "Sir Eighteen Chars", 1, true, true, kBadAlias},
        {"alias_at", "two@here.example", "sir@two", 1, true, true, kBadAlias},
        {"alias_digits", "two@here.example", "12345", 1, true, true, kBadAlias},
        {"alias_tab", "two@here.example", "", 1, true, true, kBadAlias, "Sir\\tTwo"},
        {"no_knight", "two@here.example", "Sir Two", 0, true, true, "You must select a character!"},
        {"no_gender", "two@here.example", "Sir Two", 1, false, true,
         "You must complete the profiling information!"},
        {"no_age", "two@here.example", "Sir Two", 1, true, false,
         "You must complete the profiling information!"},
    };
    // The first row spells this address in other capitals and must still be told that the profile
    // exists.
    const std::string before = Image({{"first@here.example", "Sir First"}});
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.name);
        // An alias that will be pasted is first typed as a single "x", so that one BACKSPACE
        // empties the box before the paste.
        std::string fill =
            Fill(f.email, f.alias.empty() ? "x" : f.alias, f.knightSteps, f.gender, f.age);
        if (!f.clipboardAlias.empty())
            fill += "clipboard " + f.clipboardAlias +
                    "\npress aliasText\nwait 5\nkey BACKSPACE\nwait 4\n"
                    "keydown LCONTROL\nkey V\nkeyup LCONTROL\nwait 4\nkey RETURN\nwait 4\n";
        // One profile: the titles lead to the opponent screen, the profiles button here.
        GameRun run = Start(f.name, before,
                            "press buttonThree\nwait 10\npress newProfile\nwait 10\n" + fill +
                                "press buttonTwo\nwait 8\nscreenshot refused\ndump-gui\n"
                                "press emailText\nwait 5\nkey BACKSPACE\nwait 4\ntype x.example\n"
                                "wait 2\nkey RETURN\nwait 30\ndump-gui\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        // The second dump is cut off at its consoleBottom line, so Caption and Active find the
        // refusal's dump as the last one. This needs consoleBottom to be listed ahead of the
        // elements looked up here.
        const std::string firstDump = run.r.err.substr(0, run.r.err.rfind("gui: consoleBottom"));
        EXPECT_EQ(Caption(firstDump, "zenSpeech"), f.message);
        EXPECT_TRUE(Active(firstDump, "zenSpeech"));
        EXPECT_TRUE(Active(firstDump, "speechBubble"));
        // The refused press is spent: nothing is made without another click.
        // (the form is left only by the quit at the end)
        EXPECT_NE(run.r.err.find("state: 14 -> 13"), std::string::npos) << run.r.err;
        EXPECT_EQ(run.Profiles(), before);
        if (std::string(f.name) == "exists") KeepFrame(run, "refused", "create_refused");
    }
}

// The first paste is 70 + 6 = 76 characters against a limit of 63, and the box must stay empty
// instead of keeping the first 63. The second ends in a newline, which must not show up in the
// box.
TEST(ProfileCreate, APasteTooLongForTheBoxIsRefusedWhole) {
    GameRun run = Start("paste", "",
                        std::string(kToCreate) + "clipboard " + std::string(70, 'a') +
                            "@b.com\npress emailText\nwait 5\n"
                            "keydown LCONTROL\nkey V\nkeyup LCONTROL\nwait 4\ndump-gui\n"
                            "clipboard knight@here.example\\n\n"
                            "keydown LCONTROL\nkey V\nkeyup LCONTROL\nwait 4\ndump-gui\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const size_t second = run.r.err.rfind("gui: consoleBottom");
    EXPECT_EQ(Caption(run.r.err.substr(0, second), "emailText"), "");
    EXPECT_EQ(Caption(run.r.err, "emailText"), "knight@here.example");
}

// The index here is one less than the number in the element name: kFour[1] is shown in slot2. Four
// entries fill the store, which is what turns the creation form away.
const std::vector<Entry> kFour = {{"one@here.example", "Sir One", 0, 0},
                                  {"two@here.example", "Dame Two", 1, 5},
                                  {"three@here.example", "Sir Three", 2, 10},
                                  {"four@here.example", "Dame Four", 3, 112}};

// Both quotes and the newline are part of the search, so the text must be a whole quoted string at
// the end of its line. It looks through everything it is given, whichever dump it came from.
bool HasText(const std::string& err, const std::string& text) {
    return err.find("\"" + text + "\"\n") != std::string::npos;
}

TEST(ProfileManage, FourProfilesSendTheCreatePathToTheManageScreen) {
    GameRun run = Start("four", Image(kFour),
                        "press buttonThree\nwait 10\npress newProfile\nwait 10\n"
                        "press slot4\nwait 8\ndump-texts\npress slot2\nwait 8\n"
                        "screenshot manage\ndump-texts\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    const size_t create = run.r.err.find("state: 15 -> 14");
    ASSERT_NE(create, std::string::npos);
    // The search starts at the entry into the form, so only a return that comes after it counts.
    EXPECT_NE(run.r.err.find("state: 14 -> 15", create), std::string::npos) << run.r.err;
    for (const Entry& e : kFour) EXPECT_TRUE(HasText(run.r.err, e.alias)) << e.alias;
    EXPECT_TRUE(HasText(run.r.err, "two@here.example"));
    EXPECT_TRUE(HasText(run.r.err, "6th Level"));
    EXPECT_TRUE(HasText(run.r.err, "113th Level"));
    KeepFrame(run, "manage", "manage");
}

TEST(ProfileManage, CancelPutsDeletionsBackAndDoneKeepsThem) {
    // Current is slot 1; two deletions and cancel: all four back in their slots, the file
    // untouched (even though it is gone by then: the copy is the screen's own).
    const std::string four = Image(kFour, 1);
    GameRun cancel = Start("cancel", four,
                           "press buttonThree\nwait 10\n"
                           "press slot2\nwait 8\npress delete\nwait 8\n"
                           "press slot4\nwait 8\npress delete\nwait 8\nscreenshot deleted\n"
                           "dump-texts\ndump-gui\npress cancel\nwait 10\n"
                           "press buttonThree\nwait 10\ndump-gui\ndump-texts\n");
    ASSERT_EQ(cancel.r.exitCode, 0) << cancel.r.err;
    // The second visit to the manage screen divides the output: the part before it ends with the
    // dump taken after the deletions, and the part after it shows what cancel restored.
    const size_t back = cancel.r.err.rfind("state: 1 -> 15");
    ASSERT_NE(back, std::string::npos);
    const std::string afterDelete = cancel.r.err.substr(0, back), again = cancel.r.err.substr(back);
    EXPECT_TRUE(HasText(afterDelete, "deleted"));
    EXPECT_FALSE(Active(afterDelete, "slot2"));
    EXPECT_FALSE(Active(afterDelete, "slot4"));
    for (const char* slot : {"slot1", "slot2", "slot3", "slot4"}) EXPECT_TRUE(Active(again, slot));
    for (const Entry& e : kFour) EXPECT_TRUE(HasText(again, e.alias)) << e.alias;
    EXPECT_FALSE(HasText(again, "deleted"));
    // Equality of the whole file also proves that slot index 1 is still the current one.
    EXPECT_EQ(cancel.Profiles(), four);
    KeepFrame(cancel, "deleted", "manage_deleted");

    // The current one deleted and done: the file lacks it, the first left is current.
    GameRun done = Start("done", four,
                         "press buttonThree\nwait 10\npress slot2\nwait 8\npress delete\nwait 8\n"
                         "press done\nwait 10\n");
    ASSERT_EQ(done.r.exitCode, 0) << done.r.err;
    // The expected file is that of a store with the three remaining profiles in the first three
    // slots, so the deletion leaves no gap between them.
    EXPECT_EQ(done.Profiles(), Image({kFour[0], kFour[2], kFour[3]}, 0));
}

// With nothing left to store the file has to go, not stay behind empty, and the titles return to
// their state for a first start.
TEST(ProfileManage, DeletingEveryProfileLeavesNoFileAndTheTitlesAskForOne) {
    GameRun run =
        Start("all", Image({kFour[0], kFour[1]}, 1),
              "press buttonThree\nwait 10\npress slot1\nwait 8\npress delete\nwait 8\n"
              "press slot2\nwait 8\npress delete\nwait 8\npress done\nwait 10\ndump-gui\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.Profiles(), "(none)");
    EXPECT_EQ(Caption(run.r.err, "buttonOne"), "Create Profile");
}

}  // namespace
