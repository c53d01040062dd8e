// Where knight pictures come from: names by item and character number, night pictures
// by the UTC hour of the platform clock, the fallback to number 0, the "character" set.
#include <filesystem>

#include "figure/knight_fixture.h"
#include "game/match/profiles.h"

namespace cv::test {
namespace {

TEST(KnightNames, TexturesAreNumberedFromOne) {
    struct Case {
        KnightPart part;
        int number;
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {KnightPart::Horse, 0, "horse1", "character\\horse\\"},
        {KnightPart::Body, 3, "body4", "character\\rider\\"},
        {KnightPart::RightArm, 3, "rightarm4", "character\\rider\\"},
        {KnightPart::LeftArm, 47, "leftarm48", "character\\rider\\"},
        {KnightPart::Head, 4, "head5", "character\\head\\"},
        {KnightPart::Lance, 33, "lance34", "character\\lance\\"},
        {KnightPart::Shield, 41, "shield42", "character\\shield\\"},
        {KnightPart::Crest, 255, "crest256", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnightTextureName(c.part, c.number), c.name);
        EXPECT_STREQ(KnightPartFolder(c.part), c.folder);
    }
    EXPECT_TRUE(HasNightVariant(KnightPart::Lance, 33));
    EXPECT_TRUE(HasNightVariant(KnightPart::Shield, 37));
    EXPECT_TRUE(HasNightVariant(KnightPart::Shield, 41));
    EXPECT_FALSE(HasNightVariant(KnightPart::Shield, 33));
    EXPECT_FALSE(HasNightVariant(KnightPart::Lance, 37));
}

class KnightTexturesTest : public KnightTest {
protected:
    // An empty "character" set, as the screens make it.
    static TextureSet& FreshSet() {
        Textures().FreeSet("character");
        return MakeTestSet("character");
    }
};

// The night picture replaces the day one, under the day one's name, from 22:00 to 05:59
// UTC by the platform clock.
TEST_F(KnightTexturesTest, NightPicturesByTheUtcHour) {
    WritePicture("character/lance/", "lance34", 0x101010);
    WritePicture("character/lance/", "lance34a", 0x202020);
    WritePicture("character/lance/", "lance33", 0x303030);
    WritePicture("character/shield/", "shield38", 0x404040);
    WritePicture("character/shield/", "shield38a", 0x505050);
    WritePicture("character/shield/", "shield42", 0x606060);
    WritePicture("character/shield/", "shield42a", 0x707070);
    struct Case {
        int hour, minute;
        KnightPart part;
        int item;
        uint32_t colour;
    };
    const Case cases[] = {
        {23, 0, KnightPart::Lance, 33, 0x202020},  {12, 0, KnightPart::Lance, 33, 0x101010},
        {6, 0, KnightPart::Lance, 33, 0x101010},   {21, 0, KnightPart::Lance, 33, 0x101010},
        {21, 59, KnightPart::Lance, 33, 0x101010}, {22, 0, KnightPart::Lance, 33, 0x202020},
        {5, 59, KnightPart::Lance, 33, 0x202020},  {0, 0, KnightPart::Shield, 37, 0x505050},
        {12, 0, KnightPart::Shield, 37, 0x404040}, {3, 0, KnightPart::Shield, 41, 0x707070},
        {3, 0, KnightPart::Lance, 32, 0x303030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " item " << c.item);
        Headless().OverrideClock(ClockAt(c.hour, c.minute));
        EXPECT_EQ(IsNightNow(), c.hour < 6 || c.hour > 21);
        TextureSet& set = FreshSet();
        ASSERT_TRUE(LoadKnightPart(set, c.part, c.item));
        EXPECT_EQ(set.Count(), 1);
        const std::string name = KnightTextureName(c.part, c.item);
        EXPECT_EQ(ColourOf(name), c.colour);
        EXPECT_EQ(Textures().FindTexture(NameKey(name + "a")), nullptr);
    }
}

// A number without a picture (an empty slot's 255, or beyond the catalogue) falls back
// to number 0 of its kind, with one log line however often it is asked for.
TEST_F(KnightTexturesTest, MissingNumbersFallBackToZeroLoggedOnce) {
    WritePicture("character/lance/", "lance1", 0x111111);
    WritePicture("character/lance/", "lance34", 0x222222);
    Headless().OverrideClock(ClockAt(23));
    TextureSet& set = FreshSet();
    EXPECT_TRUE(LoadKnightPart(set, KnightPart::Lance, 255));
    EXPECT_TRUE(LoadKnightPart(set, KnightPart::Lance, 255));
    EXPECT_TRUE(LoadKnightPart(set, KnightPart::Lance, 60));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(ColourOf("lance1"), 0x111111u);
    // The night picture is missing: the day one serves.
    EXPECT_TRUE(LoadKnightPart(set, KnightPart::Lance, 33));
    EXPECT_EQ(ColourOf("lance34"), 0x222222u);
    // Not even number 0 is there.
    EXPECT_FALSE(LoadKnightPart(set, KnightPart::Horse, 3));
    EXPECT_FALSE(LoadKnightPart(set, KnightPart::Horse, 3));
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Knight texture lance256 missing; lance1 used instead\n"), 1) << log;
    EXPECT_EQ(Count(log, "Knight texture lance61 missing; lance1 used instead\n"), 1) << log;
    EXPECT_EQ(Count(log, "Knight texture lance34a missing; the day picture is used\n"), 1) << log;
    EXPECT_EQ(Count(log, "Knight texture horse4 missing, and horse1 as well\n"), 1) << log;
}

// The parts lie in sub-folders, so the set's folder alone gives no picture: the set is
// made empty for them. Without the folder there is no set.
TEST_F(KnightTexturesTest, CharacterSetFromAFolderOfSubFolders) {
    Textures().FreeAll();
    EXPECT_FALSE(CreateCharacterSet());
    EXPECT_EQ(Textures().FindSet("character"), nullptr);

    WritePicture("character/horse/", "horse1", 0x123456);
    ASSERT_TRUE(CreateCharacterSet());
    TextureSet* set = Textures().FindSet("character");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 0);
    EXPECT_TRUE(LoadKnightPart(*set, KnightPart::Horse, 0));
    // Made again: the old pictures are gone.
    ASSERT_TRUE(CreateCharacterSet());
    EXPECT_EQ(Textures().FindSet("character")->Count(), 0);
    EXPECT_NE(Log().find("Loading texture set character  empty set made for its sub-folders\n"),
              std::string::npos)
        << Log();
}

// The profile's knight: head, then armour, lance, shield and horse of each owned slot;
// an empty slot loads nothing.
TEST_F(KnightTexturesTest, ProfileKnight) {
    for (const char* n : {"body2", "rightarm2", "leftarm2"}) WritePicture("character/rider/", n, 1);
    WritePicture("character/head/", "head3", 1);
    WritePicture("character/lance/", "lance1", 1);
    WritePicture("character/lance/", "lance34", 0x0000AA);
    WritePicture("character/lance/", "lance34a", 0x0000BB);
    WritePicture("character/horse/", "horse5", 1);
    WritePicture("character/shield/", "shield1", 1);
    Headless().OverrideClock(ClockAt(23));
    Profiles().Slots[0] = std::make_unique<Profile>();
    Profiles().Current = 0;
    Profile& p = *Profiles().Slots[0];
    p.Character = 2;
    p.Equipment[kArmour][0].Number = 1;
    p.Equipment[kLance][0].Number = 0;
    p.Equipment[kLance][1].Number = 33;
    p.Equipment[kHorse][1].Number = 4;  // the first horse slot is empty
    ASSERT_TRUE(CreateCharacterSet());
    LoadProfileKnightTextures();
    TextureSet* set = Textures().FindSet("character");
    EXPECT_EQ(set->Count(), 7);
    for (const char* n : {"head3", "body2", "rightarm2", "leftarm2", "lance1", "lance34", "horse5"})
        EXPECT_NE(set->Find(NameKey(n)), nullptr) << n;
    EXPECT_EQ(ColourOf("lance34"), 0x0000BBu);
    EXPECT_EQ(Log().find("256"), std::string::npos) << Log();  // empty slots asked nothing
    Profiles().Slots[0].reset();
}

// The result's knight of one player index; nothing without the set or the result.
TEST_F(KnightTexturesTest, ResultKnight) {
    for (const char* n : {"body1", "rightarm1", "leftarm1"}) WritePicture("character/rider/", n, 1);
    WritePicture("character/head/", "head5", 1);
    WritePicture("character/lance/", "lance2", 1);
    WritePicture("character/shield/", "shield38", 0x0000CC);
    WritePicture("character/shield/", "shield38a", 0x0000DD);
    WritePicture("character/horse/", "horse1", 1);
    KnightEntry& e = EntryOf(1);
    e = KnightEntry{};
    e.Character = 4;
    e.Lance = 1;
    e.Shield = 37;
    e.Horse = 255;  // not in the catalogue: horse 0 serves
    Textures().FreeAll();
    LoadResultKnightTextures(1);  // no set: nothing, and nothing breaks
    EXPECT_EQ(Textures().SetCount(), 0);
    ASSERT_TRUE(CreateCharacterSet());
    LoadResultKnightTextures(5);
    EXPECT_EQ(Textures().FindSet("character")->Count(), 0);
    LoadResultKnightTextures(1);
    TextureSet* set = Textures().FindSet("character");
    EXPECT_EQ(set->Count(), 7);
    for (const char* n :
         {"body1", "rightarm1", "leftarm1", "head5", "lance2", "shield38", "horse1"})
        EXPECT_NE(set->Find(NameKey(n)), nullptr) << n;
    EXPECT_EQ(ColourOf("shield38"), 0x0000CCu);  // noon
    EXPECT_EQ(Count(Log(), "Knight texture horse256 missing; horse1 used instead\n"), 1);
}

}  // namespace
}  // namespace cv::test
