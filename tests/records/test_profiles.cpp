/*
 * Exercises the store of player profiles through real files: loading, saving, selecting, matching
 * a received file to a profile, and applying received updates. The fixture points the base and
 * user folders at a folder for the running test and empties the store before the test starts.
 * Tests then either write fixture bytes and load them, or put profiles straight into slots with
 * Add, and compare the store or the saved bytes. The store, match context, audio and save hook are
 * shared by the whole process, so one test's state would otherwise reach the next. The last tests
 * break a save off and look at what is left on disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "cvdf/fixture_bytes.h"
#include "cvdf/profile_fixtures.h"
#include "cvdf/records.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_paths.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "support/run_game.h"

namespace {

using cv::Profile;
using cv::Profiles;
using rectest::Fixture;

std::string AsString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For a parameterised test name() ends in a slash and the parameter's index, so each save
        // stage asks for a folder name of its own.
        dir_ = cvtest::TempDir(std::string("records_") + info->name());
        // Comes before the load below, because profile files are named without a folder and are
        // looked up through these settings. Path() builds the same place by plain joining, so dir_
        // has to end in a slash.
        cv::SetBaseDir(dir_);
        cv::SetUserDir(dir_);
        cv::FreeProfiles();
        // A load of a missing file also clears what an earlier test left to guard.
        cv::LoadProfiles("no-such-profiles.cfg");
        cv::SetProfilesSaveHook(nullptr);
        // FindProfileForFile reads its type and player names from this shared context, so a file
        // left by an earlier test would change its answer.
        cv::Match().ResetAsNoFile();
    }
    void TearDown() override {
        cv::SetProfilesSaveHook(nullptr);
        cv::FreeProfiles();
    }
    std::string Path() const { return dir_ + "profiles.cfg"; }
    void Write(const std::vector<uint8_t>& bytes) const {
        cvtest::WriteFile(Path(), AsString(bytes));
    }
    std::string Read() const { return cvtest::ReadFile(Path()); }
    // The profiles a successful save wrote; -1 for a failed one.
    static int Save() {
        cv::Result r = cv::SaveProfiles("profiles.cfg");
        EXPECT_TRUE(r.Ok()) << r.text;
        // Count is read after the save, which brings it up to date: Add fills a slot without
        // touching Count, yet the save that follows gives 1.
        return r.Ok() ? Profiles().Count : -1;
    }
    // Puts a profile straight into a slot, replacing one already there, and leaves Count and
    // Current alone, so a test can leave gaps between slots. The slot owns the profile: the
    // returned reference is good only until the slot is refilled or the store is freed.
    Profile& Add(int slot, const std::string& email) {
        auto p = std::make_unique<Profile>(Profile::NewDefault());
        p->Email.Set(email);
        p->Alias.Set("alias " + email);
        Profiles().Slots[slot] = std::move(p);
        return *Profiles().Slots[slot];
    }
    std::string dir_;
};

TEST_F(ProfileStoreTest, FileRoundTripsByteForByte) {
    auto bytes = Fixture(rectest::TwoProfilesFixture());
    ASSERT_EQ(bytes.size(), 8u + (740 + 2 + 12 + 2 + 14) + (740 + 2 + 6 + 2 + 6));
    Write(bytes);
    ASSERT_EQ(cv::LoadProfiles("profiles.cfg"), 2);
    EXPECT_EQ(Profiles().Count, 2);
    EXPECT_EQ(Profiles().Current, 1);
    const Profile& one = *Profiles().Slots[0];
    EXPECT_EQ(one.Email.View(), "knight@one.example");
    EXPECT_EQ(one.Alias.View(), "Sir One");
    EXPECT_EQ(one.Equipment[cv::kLance][1].Number, 7);
    EXPECT_EQ(one.Equipment[cv::kLance][1].Name.View(), "Oak Lance");
    EXPECT_EQ(one.Equipment[cv::kLance][1].Figures[3], 4);
    // SelectedItem goes through the slot selected for that kind, which the fixture has as slot 1,
    // so it has to give the item checked just above.
    EXPECT_EQ(one.SelectedItem(cv::kLance).Name.View(), "Oak Lance");
    EXPECT_EQ(one.Equipment[cv::kHorse][0].Name.View(), "Pony");
    EXPECT_EQ(one.LastOpponent, 2);
    EXPECT_EQ(one.LastCry, 1);
    EXPECT_EQ(one.Character, 3);
    EXPECT_EQ(one.Attributes[3], 0x17);
    EXPECT_EQ(one.Level, 4);
    EXPECT_EQ(one.SampleVolume, 128);
    EXPECT_EQ(one.MusicVolume, 64);
    EXPECT_EQ(one.Registered, 1);
    EXPECT_EQ(one.Country, 5);
    EXPECT_EQ(one.AgeGroup, 3);
    EXPECT_EQ(one.Gender, 1);
    EXPECT_EQ(one.Counters[1], 256u);
    EXPECT_EQ(one.Counters[2], 0xffffffffu);
    EXPECT_EQ(one.BuddyList, "x@y.example");
    EXPECT_EQ(one.CryList, "Have at thee!");
    ASSERT_EQ(Save(), 2);
    // Saving a store that was only loaded has to give the same bytes, so a field that is dropped
    // or rewritten on the way shows up here even if no line above checks it.
    EXPECT_EQ(Read(), AsString(bytes));
}

TEST_F(ProfileStoreTest, NewProfileDefaults) {
    Profile& p = Add(0, "Two@B.example");
    // Add makes the alias from the address, but the fixture holds "Two". Apart from address and
    // alias, the profile is what NewDefault gives.
    p.Alias.Set("Two");
    ASSERT_EQ(Save(), 1);
    // The two header numbers are the profile count and the current index, each 32 bits with the
    // low byte first: one profile, current 0.
    EXPECT_EQ(Read(), AsString(Fixture("01000000 00000000 " + rectest::ProfileTwoFixture())));
}

TEST_F(ProfileStoreTest, ListsAtTheirLengthLimit) {
    Profile& p = Add(0, "long@lists.example");
    p.BuddyList = std::string(cv::kMaxListLength, 'b');
    p.CryList = std::string(cv::kMaxListLength, 'c');
    ASSERT_EQ(Save(), 1);
    std::string file = Read();
    // With 65535 characters in both lists the file is 748 + 2 * 65538 = 131824 bytes. The first
    // length sits at 8 + 740 = 748 and counts characters only, so it is ff ff, the most two bytes
    // can hold, and the terminator comes 65535 bytes after 750.
    ASSERT_EQ(file.size(), 8u + 740 + 2 * (2 + 65535 + 1));
    EXPECT_EQ(file.substr(748, 2), "\xff\xff");
    EXPECT_EQ(file[750 + 65535], '\0');
    // Emptied first, so that the lists checked below can only have come from the file.
    cv::FreeProfiles();
    ASSERT_EQ(cv::LoadProfiles("profiles.cfg"), 1);
    EXPECT_EQ(Profiles().Slots[0]->BuddyList.size(), cv::kMaxListLength);
    EXPECT_EQ(Profiles().Slots[0]->CryList, std::string(cv::kMaxListLength, 'c'));
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(Read(), file);
    // Full: one more buddy would pass the limit.
    EXPECT_FALSE(cv::AddBuddy("x"));
    EXPECT_EQ(Profiles().Slots[0]->BuddyList.size(), cv::kMaxListLength);
}

TEST_F(ProfileStoreTest, SlotsOneAndThreeSaveAsTwoProfiles) {
    Add(1, "one@x.example");
    Add(3, "three@x.example");
    cv::SelectProfile(1);
    ASSERT_EQ(Save(), 2);
    std::string file = Read();
    // The length 8 has to be given because the literal contains zero bytes. Empty slots are not
    // written: slots 1 and 3 become profiles 0 and 1 of the file, and the current index moves with
    // its profile from 1 to 0.
    EXPECT_EQ(file.substr(0, 8), std::string("\x02\0\0\0\0\0\0\0", 8));
    ASSERT_EQ(cv::LoadProfiles("profiles.cfg"), 2);
    EXPECT_EQ(Profiles().Current, 0);
    EXPECT_EQ(Profiles().Slots[0]->Email.View(), "one@x.example");
    EXPECT_EQ(Profiles().Slots[1]->Email.View(), "three@x.example");
    EXPECT_EQ(Profiles().Slots[2], nullptr);
}

TEST_F(ProfileStoreTest, CurrentPastTheProfilesFallsToTheFirst) {
    // Current 3 is a possible slot, but the file fills only slot 0, so the load accepts it and
    // falls back. From 4 on the whole file is refused, as MalformedHeadersGiveAnEmptyStore shows.
    auto bytes = Fixture("01000000 03000000 " + rectest::ProfileTwoFixture());
    Write(bytes);
    ASSERT_EQ(cv::LoadProfiles("profiles.cfg"), 1);
    EXPECT_EQ(Profiles().Current, 0);
    ASSERT_NE(cv::CurrentProfile(), nullptr);
}

// Files that end early keep the profiles read whole, and never more.
TEST_F(ProfileStoreTest, DamagedFilesKeepWholeProfiles) {
    auto good = Fixture(rectest::TwoProfilesFixture());
    const size_t firstEnd = 8 + 740 + 2 + 12 + 2 + 14;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    // Ends at byte 1518, right after the second profile's fixed part, so the next two bytes are
    // taken as the length of its buddy list. Only 100 characters follow, and a reader that
    // believed the length would run past the end of the data.
    auto longList = cut(firstEnd + 740);
    longList.push_back(0xff);  // a buddy list of 65535 characters that the file does not hold
    longList.push_back(0xff);
    longList.insert(longList.end(), 100, 'q');
    // Wherever the header is whole it announces two profiles, so expected counts the profiles
    // read, not those promised. Missing just a list's terminator is enough to lose a profile, as
    // in the cuts at 761 and 777 bytes.
    const Case cases[] = {
        {"empty", {}, 0},
        {"half a header", cut(6), 0},
        {"header only", cut(8), 0},
        {"in the first fixed part", cut(8 + 300), 0},
        {"in the first buddy list", cut(8 + 740 + 5), 0},
        {"first list has no terminator byte", cut(8 + 740 + 2 + 11), 0},
        {"in the first cry list", cut(firstEnd - 1), 0},
        {"after the first profile", cut(firstEnd), 1},
        {"in the second fixed part", cut(firstEnd + 100), 1},
        {"second list longer than the file", longList, 1},
        {"one byte short", cut(good.size() - 1), 1},
        {"whole", good, 2},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), c.expected) << c.name;
        EXPECT_EQ(cv::FilledProfileCount(), c.expected) << c.name;
        if (c.expected > 0) {
            EXPECT_EQ(Profiles().Slots[0]->CryList, "Have at thee!") << c.name;
            // The header names profile 1 as current. When only the first one is kept, current has
            // to move to a filled slot.
            EXPECT_NE(cv::CurrentProfile(), nullptr) << c.name;
        }
    }
}

TEST_F(ProfileStoreTest, MalformedHeadersGiveAnEmptyStore) {
    // Counts of 0, 5 and 4294967295, then currents of 4 and 4294967295, each in front of a good
    // profile. The store has four slots. Taken as signed, ffffffff would be -1 and would pass a
    // check against the upper limit alone.
    const char* heads[] = {"00000000 00000000", "05000000 00000000", "ffffffff 00000000",
                           "01000000 04000000", "01000000 ffffffff"};
    for (const char* head : heads) {
        Write(Fixture(std::string(head) + " " + rectest::ProfileTwoFixture()));
        EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), 0) << head;
        EXPECT_EQ(cv::FilledProfileCount(), 0) << head;
        EXPECT_EQ(Profiles().Current, 0) << head;
    }
}

TEST_F(ProfileStoreTest, SavingAnEmptyStoreRemovesTheFile) {
    Add(2, "only@x.example");
    ASSERT_EQ(Save(), 1);
    ASSERT_TRUE(cvtest::FileExists(Path()));
    cv::FreeProfiles();
    // An empty store is saved as no file at all; a header with a count of 0 would be refused by
    // the next load.
    EXPECT_EQ(Save(), 0);
    EXPECT_FALSE(cvtest::FileExists(Path()));
    EXPECT_EQ(Save(), 0);  // and again, with nothing to remove
}

// A file that exists but fails to load is not thrown away by a save of the unchanged store.
TEST_F(ProfileStoreTest, FailedLoadIsNotOverwrittenUntilTheStoreChanges) {
    // A count of 7 is more than the four slots, so the load gives nothing although the profile
    // behind the header is whole. The save that follows reports success without writing, and only
    // its text tells that the file was left alone.
    auto damaged = Fixture("07000000 00000000 " + rectest::ProfileTwoFixture());
    Write(damaged);
    EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), 0);
    cv::Result kept = cv::SaveProfiles("profiles.cfg");
    EXPECT_TRUE(kept.Ok());
    EXPECT_NE(kept.text.find(Path() + " failed to load"), std::string::npos) << kept.text;
    EXPECT_EQ(Read(), AsString(damaged));

    // A partly read file: its whole profiles are kept, and the file too while nothing changes.
    auto good = Fixture(rectest::TwoProfilesFixture());
    // The three missing bytes belong to the second profile's last list, so the first profile is
    // still read whole.
    auto cutFile = std::vector<uint8_t>(good.begin(), good.end() - 3);
    Write(cutFile);
    EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), 1);
    EXPECT_TRUE(cv::SaveProfiles("profiles.cfg").Ok());
    EXPECT_EQ(Read(), AsString(cutFile));

    // Once the player changes something, the store is his and is saved.
    EXPECT_TRUE(cv::AddBuddy("new@friend.example"));
    // The change lets the save go through, and it writes only what the store holds: the half-read
    // second profile is gone from the file afterwards.
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), 1);
    EXPECT_EQ(Profiles().Slots[0]->BuddyList, "x@y.example\n new@friend.example");
}

TEST_F(ProfileStoreTest, SelectProfileOnlyFilledSlots) {
    // The volumes show which profile took effect, since selecting one also sets the music volume.
    // 64 comes back as it is, while 256 comes back as 255.
    Add(0, "a@x.example").MusicVolume = 64;
    Add(2, "c@x.example").MusicVolume = 256;  // the top step
    cv::SelectProfile(2);
    EXPECT_EQ(Profiles().Current, 2);
    EXPECT_EQ(cv::Audio().GetMusicVolume(), 255);
    // Slots 1 and 3 are empty, 4 and -1 lie outside the store. Each leaves the selection at 2.
    for (int bad : {1, 3, 4, -1}) {
        cv::SelectProfile(bad);
        EXPECT_EQ(Profiles().Current, 2) << bad;
    }
    cv::SelectProfile(0);
    EXPECT_EQ(cv::Audio().GetMusicVolume(), 64);
}

TEST_F(ProfileStoreTest, FindProfileForFile) {
    cv::MatchContext& m = cv::Match();
    struct Case {
        const char* name;
        std::vector<const char*> slots;  // "" leaves the slot empty
        uint16_t type;
        const char* player0;
        const char* player1;
        int expected;
    };
    // The answer is a slot, or -1 without any profiles, -3 with profiles but no file, -2 when the
    // file fits none of them. Having no profiles comes first, even for type 7. Type 1 looks at
    // player 1 only, type 3 at both, and letter case is ignored. Slots are tried in order: with r
    // in slot 1 and q in slot 2 the answer is 1, though q is player 0.
    const Case cases[] = {
        {"no file, no profiles", {}, 0, "", "", -1},
        {"no file, profiles", {"a@x.example"}, 0, "", "", -3},
        {"challenge to player 1",
         {"a@x.example", "b@x.example"},
         1,
         "c@x.example",
         "B@X.example",
         1},
        {"challenge names us as player 0 only",
         {"a@x.example"},
         1,
         "a@x.example",
         "z@x.example",
         -2},
        {"challenge, no profiles", {}, 1, "a@x.example", "b@x.example", -1},
        {"result, we are player 0", {"", "", "q@x.example"}, 3, "Q@x.EXAMPLE", "r@x.example", 2},
        {"result, we are player 1", {"", "", "q@x.example"}, 3, "r@x.example", "q@x.example", 2},
        {"result, first matching slot",
         {"", "r@x.example", "q@x.example"},
         3,
         "q@x.example",
         "r@x.example",
         1},
        {"result for others", {"a@x.example"}, 3, "r@x.example", "s@x.example", -2},
        {"sent response type", {"a@x.example"}, 2, "a@x.example", "a@x.example", -2},
        {"other type, no profiles", {}, 7, "a@x.example", "a@x.example", -1},
    };
    for (const auto& c : cases) {
        // A case fills only the slots it names, so profiles of the case before would otherwise
        // stay and match.
        cv::FreeProfiles();
        for (size_t i = 0; i < c.slots.size(); ++i)
            if (*c.slots[i]) Add(static_cast<int>(i), c.slots[i]);
        m.GameDataType = c.type;
        m.PlayerNames[0].Set(c.player0);
        m.PlayerNames[1].Set(c.player1);
        EXPECT_EQ(cv::FindProfileForFile(), c.expected) << c.name;
    }
}

// Builds the bytes of an update: two items for each of four kinds, each item a 4-byte number, a
// 64-byte name and four figures, then character, four attributes and level. That is 8 * 72 + 6 =
// 582 bytes. The number 255, written ff000000, marks an empty slot.
std::vector<uint8_t> EquipmentUpdate(uint8_t character, uint8_t level) {
    std::vector<uint8_t> d = Fixture(
        // lance: slot 0 empty, slot 1 a new lance; shield unchanged shape; armour slot 1 empty
        "ff000000 z:64 00000000 09000000 \"Ash Lance\"@64 05060708"
        " 00000000 \"Kite Shield\"@64 01010101 03000000 \"Tower Shield\"@64 02020202"
        " 02000000 \"Mail\"@64 00000c0c ff000000 z:64 00000000"
        " ff000000 z:64 00000000 04000000 \"Destrier\"@64 00080800");
    d.push_back(character);
    for (uint8_t a : {30, 31, 32, 33}) d.push_back(a);
    d.push_back(level);
    return d;
}

// The helper returns a value, so it cannot use ASSERT, which needs a void function. A failed parse
// marks the test as failed, but the test goes on with the object as it is.
cv::EquipmentUpdate AsEquipment(const std::vector<uint8_t>& bytes) {
    cv::EquipmentUpdate u;
    EXPECT_TRUE(u.Parse(bytes));
    return u;
}

cv::ProfileConfirmation AsConfirmation(const std::vector<uint8_t>& bytes) {
    cv::ProfileConfirmation c;
    EXPECT_TRUE(c.Parse(bytes));
    return c;
}

TEST_F(ProfileStoreTest, ApplyEquipmentFlipsAnEmptySelectedSlot) {
    Profile& p = Add(1, "k@x.example");
    p.SelectedSlot = {0, 1, 1, 0};
    auto update = EquipmentUpdate(4, 6);
    ASSERT_EQ(update.size(), cv::EquipmentUpdate::kSize);
    ASSERT_TRUE(cv::ApplyEquipment(AsEquipment(update), 1));
    EXPECT_EQ(p.SelectedSlot[cv::kLance], 1);   // slot 0 now empty: flipped
    EXPECT_EQ(p.SelectedSlot[cv::kShield], 1);  // slot 1 filled: kept
    EXPECT_EQ(p.SelectedSlot[cv::kArmour], 0);  // slot 1 now empty: flipped
    // The update empties horse slot 0 as well, so the selection moves from 0 to 1.
    EXPECT_EQ(p.SelectedSlot[cv::kHorse], 1);
    EXPECT_EQ(p.SelectedItem(cv::kLance).Name.View(), "Ash Lance");
    EXPECT_EQ(p.SelectedItem(cv::kHorse).Figures[1], 8);
    EXPECT_EQ(p.Equipment[cv::kShield][1].Number, 3);
    EXPECT_EQ(p.Character, 4);
    EXPECT_EQ(p.Attributes[0], 30);
    EXPECT_EQ(p.Attributes[3], 33);
    EXPECT_EQ(p.Level, 6);
    // Re-serialised, the equipment bytes are those received.
    std::vector<uint8_t> fixed(Profile::kFixedSize);
    p.SerializeFixed(fixed);
    // The equipment starts at byte 128 of the fixed part and takes 8 * 72 = 576 bytes. Character,
    // attributes and level follow it in the update and are checked one by one above.
    EXPECT_TRUE(std::equal(update.begin(), update.begin() + 576, fixed.begin() + 128));

    // Too short, or an empty slot: nothing changes.
    update.pop_back();
    EXPECT_FALSE(cv::EquipmentUpdate().Parse(update));
    // Slot 0 holds no profile and 4 is past the last slot. These updates carry level 1, so a level
    // still at 6 shows that the profile in slot 1 was left alone.
    EXPECT_FALSE(cv::ApplyEquipment(AsEquipment(EquipmentUpdate(1, 1)), 0));
    EXPECT_FALSE(cv::ApplyEquipment(AsEquipment(EquipmentUpdate(1, 1)), 4));
    EXPECT_EQ(p.Level, 6);
}

TEST_F(ProfileStoreTest, ApplyEquipmentCutsItemNames) {
    Profile& p = Add(0, "k@x.example");
    // With 'N' in each byte no item number is the empty mark 255, and each name fills its 64
    // bytes. One of them is kept for the terminator, which leaves 63 characters.
    std::vector<uint8_t> update(cv::EquipmentUpdate::kSize, 'N');  // names with no terminator
    ASSERT_TRUE(cv::ApplyEquipment(AsEquipment(update), 0));
    EXPECT_EQ(p.Equipment[0][0].Name.Length(), 63u);
    EXPECT_EQ(p.Equipment[3][1].Name.Length(), 63u);
}

// Lays out a confirmation: a 21-byte alias field filled up with zeros, then four 32-bit numbers
// with the low byte first, 37 bytes in all. A longer alias would be cut by the resize. The queued
// figure is signed and goes through its unsigned bits, so -1 becomes ff ff ff ff.
std::vector<uint8_t> Confirmation(const std::string& aliasField, uint32_t a, uint32_t b, uint32_t c,
                                  int32_t queued) {
    std::vector<uint8_t> d(aliasField.begin(), aliasField.end());
    d.resize(21, 0);
    for (uint32_t v : {a, b, c, static_cast<uint32_t>(queued)})
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return d;
}

TEST_F(ProfileStoreTest, ApplyConfirmationKeepsTheLargerCounters) {
    Profile& p = Add(2, "k@x.example");
    p.Counters = {10, 0x80000000u, 7};
    auto conf = Confirmation("Sir Lancelot", 5, 0x90000000u, 8, 3);
    ASSERT_EQ(conf.size(), cv::ProfileConfirmation::kSize);
    ASSERT_TRUE(cv::ApplyConfirmation(AsConfirmation(conf), 2));
    EXPECT_EQ(p.Counters[0], 10u);          // smaller received: kept
    EXPECT_EQ(p.Counters[1], 0x90000000u);  // compared unsigned
    EXPECT_EQ(p.Counters[2], 8u);
    EXPECT_EQ(p.Registered, 1);
    EXPECT_EQ(p.Alias.View(), "Sir Lancelot");
    EXPECT_EQ(Profiles().ChallengesQueued, 3);

    // Aliases the profile screen would refuse keep the one the player had: one filling
    // its field (cut to 20 characters, over the 17 allowed), or with a line break.
    for (const std::string& bad : {std::string(21, 'A'), std::string("Sir\r\nBcc: x@y.example")}) {
        // A refused alias does not refuse the confirmation: the call succeeds and the queued
        // figure is taken over, here -1.
        ASSERT_TRUE(cv::ApplyConfirmation(AsConfirmation(Confirmation(bad, 0, 0, 0, -1)), 2));
        EXPECT_EQ(p.Alias.View(), "Sir Lancelot");
        EXPECT_EQ(Profiles().ChallengesQueued, -1);
    }

    conf.pop_back();
    EXPECT_FALSE(cv::ProfileConfirmation().Parse(conf));
    // Slot 1 is empty, so nothing of this one may arrive, not even the queued figure, which
    // belongs to the whole store and not to a profile.
    EXPECT_FALSE(cv::ApplyConfirmation(AsConfirmation(Confirmation("x", 1, 1, 1, 1)), 1));
    EXPECT_EQ(Profiles().ChallengesQueued, -1);
}

TEST_F(ProfileStoreTest, AddBuddy) {
    EXPECT_FALSE(cv::AddBuddy("nobody"));  // no current profile
    Profile& p = Add(0, "k@x.example");
    cv::SelectProfile(0);
    struct Case {
        std::string before, entry;
        bool added;
        std::string after;
    };
    // An entry is joined on with a line feed and a space, so it costs its length plus 2: 65531 + 2
    // + 2 = 65535 just fits, while "abc" makes 65536 and leaves the list as it was. A list holding
    // just the word "empty", in any letter case, counts as no list and is replaced, so a first
    // entry may use all 65535 characters. With a space after it, the word is an ordinary entry.
    const Case cases[] = {
        {"empty", "a@x.example", true, "a@x.example"},
        {"EMPTY", "Bob", true, "Bob"},
        {"eMpTy", "Bob", true, "Bob"},
        {"Bob", "Al", true, "Bob\n Al"},
        {"empty ", "Al", true, "empty \n Al"},
        {std::string(65533 - 2, 'x'), "ab", true, std::string(65531, 'x') + "\n ab"},
        {std::string(65533 - 2, 'x'), "abc", false, std::string(65531, 'x')},
        {"empty", std::string(65535, 'y'), true, std::string(65535, 'y')},
        {"empty", std::string(65536, 'y'), false, "empty"},
    };
    for (const auto& c : cases) {
        p.BuddyList = c.before;
        EXPECT_EQ(cv::AddBuddy(c.entry), c.added)
            << c.before.substr(0, 10) << "+" << c.entry.size();
        EXPECT_EQ(p.BuddyList, c.after) << c.before.substr(0, 10);
    }
}

// Each stage of a save, failed or killed there, leaves the old file or the new one.
class SaveInterruptTest : public ProfileStoreTest,
                          public ::testing::WithParamInterface<cv::SaveStage> {};

TEST_P(SaveInterruptTest, FailureKeepsTheOldFile) {
    auto old = Fixture(rectest::TwoProfilesFixture());
    Write(old);
    ASSERT_EQ(cv::LoadProfiles("profiles.cfg"), 2);
    ASSERT_TRUE(cv::AddBuddy("changed@x.example"));
    cv::SaveStage at = GetParam();
    // A hook that returns false makes the save fail at that stage; at the stages before it the
    // save goes on.
    cv::SetProfilesSaveHook([at](cv::SaveStage s) { return s != at; });
    cv::Result saved = cv::SaveProfiles("profiles.cfg");
    // At this stage the new file has already taken the old one's name, so the save reports a
    // failure although the changed profiles are on disk.
    bool renamed = at == cv::SaveStage::Renamed;
    EXPECT_EQ(saved.code, cv::kResultFailed);
    EXPECT_NE(saved.text.find("couldn't save profiles to " + Path()), std::string::npos)
        << saved.text;
    cv::SetProfilesSaveHook(nullptr);
    std::string now = Read();
    if (renamed) {
        EXPECT_NE(now.find("changed@x.example"), std::string::npos);
    } else {
        EXPECT_EQ(now, AsString(old));
        // No temporary file is left behind.
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
    }
}

TEST_P(SaveInterruptTest, KillLeavesOldOrNewFile) {
    auto old = Fixture(rectest::TwoProfilesFixture());
    Write(old);
    cv::SaveStage at = GetParam();
    pid_t pid = fork();
    // The child works on its own copy of the store, so nothing it loads or changes shows in the
    // parent. It leaves through _exit, which skips exit handlers and does not write out buffered
    // output inherited from the parent a second time.
    if (pid == 0) {
        if (cv::LoadProfiles("profiles.cfg") != 2) _exit(3);
        cv::AddBuddy("changed@x.example");
        cv::SetProfilesSaveHook([at](cv::SaveStage s) {
            // SIGKILL cannot be caught, so no clean-up code of the save gets to run, as in a
            // sudden end of the program.
            if (s == at) ::raise(SIGKILL);
            return true;
        });
        cv::SaveProfiles("profiles.cfg");
        _exit(4);  // never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
    std::string now = Read();
    if (at == cv::SaveStage::Renamed)
        EXPECT_NE(now.find("changed@x.example"), std::string::npos);
    else
        EXPECT_EQ(now, AsString(old));
    // Either way the file loads whole.
    EXPECT_EQ(cv::LoadProfiles("profiles.cfg"), 2);
}

// Runs both tests above once for each of the four stages, eight runs in all.
INSTANTIATE_TEST_SUITE_P(Stages, SaveInterruptTest,
                         ::testing::Values(cv::SaveStage::TempCreated, cv::SaveStage::HalfWritten,
                                           cv::SaveStage::Synced, cv::SaveStage::Renamed));

// Saving into a folder the player may not write keeps the old file. Root may write
// anywhere, so the save runs in a child that has given up root; its folder lies in /tmp,
// since the build tree may sit below folders only root may enter.
TEST_F(ProfileStoreTest, ReadOnlyFolderKeepsTheOldFile) {
    char folder[] = "/tmp/cv-readonly-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so the name has to be a writable
    // array.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::chmod(folder, 0755);
    dir_ = std::string(folder) + "/";
    cv::SetBaseDir(dir_);
    cv::SetUserDir(dir_);
    auto old = Fixture(rectest::TwoProfilesFixture());
    Write(old);
    ::chmod(Path().c_str(), 0644);
    ::chmod(dir_.c_str(), 0555);
    // Mode 0555 still lets the child enter the folder and read the file, so the load works; what
    // it cannot do is create or rename files there.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because a process that has given up root may no longer change its
        // group.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        if (::access(dir_.c_str(), W_OK) == 0) _exit(11);  // the folder is not read-only to us
        if (cv::LoadProfiles("profiles.cfg") != 2) _exit(12);
        cv::AddBuddy("changed@x.example");
        cv::Result saved = cv::SaveProfiles("profiles.cfg");
        // The failure names the file and the cause.
        if (saved.Ok() || saved.text.find(Path()) == std::string::npos ||
            saved.text.find("Permission denied") == std::string::npos)
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ::chmod(dir_.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    // Codes 10 to 13 tell which step of the child went wrong; 0 means that the save failed and
    // named both file and cause.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(), AsString(old));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
