#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvdf/fixture_bytes.h"
#include "cvdf/profile.h"
#include "cvdf/profile_fixtures.h"
#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

using Bytes = std::vector<uint8_t>;
using rectest::Fixture;

TEST(ProfileLayout, FileImageRoundTripsByteForByte) {
    const Bytes image = Fixture(rectest::TwoProfilesFixture());
    ProfileSet set;
    bool whole = false;
    ASSERT_EQ(ParseProfiles(image, set, whole), 2);
    EXPECT_TRUE(whole);
    EXPECT_EQ(set.Current, 1);
    const Profile& one = *set.Slots[0];
    EXPECT_EQ(one.Email.View(), "knight@one.example");
    EXPECT_EQ(one.Equipment[kLance][1].Name.View(), "Oak Lance");
    EXPECT_EQ(one.SelectedItem(kLance).Number, 7);
    EXPECT_EQ(one.Counters[2], 0xFFFFFFFFu);
    EXPECT_EQ(one.CryList, "Have at thee!");
    EXPECT_EQ(SerializeProfiles(set), image);
}

TEST(ProfileLayout, ANewProfileIsTheCreationScreensProfile) {
    ProfileSet set;
    set.Slots[2] = std::make_unique<Profile>(Profile::NewDefault());
    set.Slots[2]->Email.Set("Two@B.example");
    set.Slots[2]->Alias.Set("Two");
    set.Current = 2;
    EXPECT_EQ(SerializeProfiles(set), Fixture("01000000 00000000 " + rectest::ProfileTwoFixture()));
    EXPECT_TRUE(SerializeProfiles(ProfileSet()).empty());
}

TEST(ProfileLayout, EveryCutKeepsOnlyWholeProfiles) {
    const Bytes image = Fixture(rectest::TwoProfilesFixture());
    const size_t firstEnd = image.size() - Fixture(rectest::ProfileTwoFixture()).size();
    for (size_t n = 0; n < image.size(); ++n) {
        ProfileSet set;
        bool whole = true;
        int read = ParseProfiles(std::span(image).first(n), set, whole);
        EXPECT_FALSE(whole) << n;
        EXPECT_EQ(read, n >= firstEnd ? 1 : 0) << n;
        EXPECT_EQ(set.Slots[1], nullptr) << n;
    }
}

TEST(ProfileLayout, ListLengthsAreNeverTrusted) {
    // One profile whose buddy list claims 65535 characters the file does not hold.
    Bytes image = Fixture("01000000 00000000 " + rectest::ProfileTwoFixture());
    PutU16(image, 8 + Profile::kFixedSize, 0xFFFF);
    ProfileSet set;
    bool whole = true;
    EXPECT_EQ(ParseProfiles(image, set, whole), 0);
    EXPECT_FALSE(whole);
}

TEST(Chunk3, ConfirmationFields) {
    Bytes b = Fixture("\"Sir Lancelot\"@21 05000000 00000090 08000000 fdffffff");
    ASSERT_EQ(b.size(), ProfileConfirmation::kSize);
    ProfileConfirmation c;
    ASSERT_TRUE(c.Parse(b));
    EXPECT_EQ(c.Alias.View(), "Sir Lancelot");
    EXPECT_EQ(c.Counters[1], 0x90000000u);
    EXPECT_EQ(c.ChallengesQueued, -3);
    auto again = c.Bytes();
    EXPECT_EQ(Bytes(again.begin(), again.end()), b);
    // An alias of 21 characters without terminator is cut inside its field.
    std::fill(b.begin(), b.begin() + 21, 'A');
    ASSERT_TRUE(c.Parse(b));
    EXPECT_EQ(c.Alias.View(), std::string(20, 'A'));
    b.pop_back();
    EXPECT_FALSE(c.Parse(b));
    EXPECT_EQ(c, ProfileConfirmation());
}

TEST(Chunk4, EquipmentUpdateFields) {
    Bytes b(EquipmentUpdate::kSize, 'N');  // item names with no terminator
    b[576] = 3;
    b[581] = 9;
    EquipmentUpdate u;
    ASSERT_TRUE(u.Parse(b));
    EXPECT_EQ(u.Equipment[kHorse][1].Name.Length(), 63u);
    EXPECT_EQ(u.Character, 3);
    EXPECT_EQ(u.Attributes[0], 'N');
    EXPECT_EQ(u.Level, 9);
    EquipmentUpdate back;
    auto bytes = u.Bytes();
    ASSERT_TRUE(back.Parse(bytes));
    EXPECT_EQ(back, u);
    b.pop_back();
    EXPECT_FALSE(u.Parse(b));
}

}  // namespace
}  // namespace cv
