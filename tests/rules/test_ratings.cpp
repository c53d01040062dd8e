// The ratings the equipment and actions screens show, the item figures of the catalogue
// and the growth of a knight.
#include <gtest/gtest.h>

#include <string>

#include "game/match/profiles.h"
#include "rules/catalogue.h"
#include "rules/progression.h"
#include "rules/ratings.h"

namespace cv::rules {
namespace {

// The items stand in the order lance, shield, armour, horse. The last figure of the first three is
// the weight (5 + 5 + 10 = 20); the horse's second figure is its speed, 6, and its third its
// strength, 24. The expected numbers below are worked out from these, so they change together.
const Loadout kNewProfile = {{0, 5, 5, 5}, {0, 0, 5, 5}, {0, 0, 10, 10}, {0, 6, 24, 0}};
const Attributes kNewAttributes = {20, 20, 20, 20};

// Aim 10 is 5 from the attributes plus 5 from the lance; power 8 is half of 5 + 5 + 6, the horse's
// speed being the last term; defence 20 is 5 + 5 + 10. A weight of 20 just equals the knight's
// capacity and still counts as the right load.
TEST(Ratings, NewProfileAndStances) {
    const Ratings r = ComputeRatings(kNewAttributes, kNewProfile);
    EXPECT_EQ(r.aim.Value(), 10.0);
    EXPECT_EQ(r.power.Value(), 8.0);
    EXPECT_EQ(r.defence.Value(), 20.0);
    const Load load = ComputeLoad(kNewAttributes, kNewProfile);
    EXPECT_EQ(load.weight, 20);
    EXPECT_EQ(load.knightCapacity, 20);
    EXPECT_EQ(load.horseCapacity, 24);
    EXPECT_EQ(load.knight, LoadLevel::Right);
    EXPECT_EQ(load.horse, LoadLevel::Right);
    EXPECT_EQ(HorseSpeed(kNewProfile).Value(), 6.0);

    // Stance 0 with (10, 8, 20) gives 12, 9.6 and 16; none chosen leaves them.
    const Ratings attack = ApplyStance(r, 0);
    EXPECT_EQ(attack.aim.Value(), 12.0);
    // A rating is stored as a whole number of 160ths: 8 is 1280, and 1280 x 6 / 5 = 1536, which
    // reads back as 9.6. The stored number can be compared exactly, the double only within
    // rounding.
    EXPECT_EQ(attack.power.scaled, 8 * 160 * 6 / 5);
    EXPECT_DOUBLE_EQ(attack.power.Value(), 9.6);
    EXPECT_EQ(attack.defence.Value(), 16.0);
    EXPECT_EQ(ApplyStance(r, 2).defence.Value(), 24.0);
    EXPECT_EQ(ApplyStance(r, -1), r);
    EXPECT_EQ(ApplyStance(r, 1), r);
    EXPECT_DOUBLE_EQ(StanceAttackFactor(0), 1.2);
    EXPECT_DOUBLE_EQ(StanceDefenceFactor(0), 0.8);
    EXPECT_DOUBLE_EQ(StanceAttackFactor(2), 0.8);
    EXPECT_DOUBLE_EQ(StanceDefenceFactor(2), 1.2);
}

TEST(Ratings, LoadCutsAimPowerAndSpeedButNeverDefence) {
    struct Case {
        Loadout items;
        LoadLevel knight, horse;
        double aim, power, defence;
    };
    // Capacity 20 (strength), horse strength H; W = lance + shield + armour weights.
    const Case cases[] = {
        // W 30 > 20 by 10 <= 10: heavy; horse H 24: W - H = 6 <= 12, heavy: speed 6 x 0.75.
        {{{0, 5, 5, 10}, {0, 0, 5, 10}, {0, 0, 10, 10}, {0, 6, 24, 0}},
         LoadLevel::Heavy,
         LoadLevel::Heavy,
         10 * 0.75,
         (5 + 5 + 4.5) * 0.5 * 0.75,
         20},
        // W 31: over by 11 > 10: overloaded; horse: 7 <= 12 heavy.
        {{{0, 5, 5, 11}, {0, 0, 5, 10}, {0, 0, 10, 10}, {0, 6, 24, 0}},
         LoadLevel::Overloaded,
         LoadLevel::Heavy,
         10 * 0.5,
         (5 + 5 + 4.5) * 0.5 * 0.5,
         20},
        // A weak horse: H 10, W 20: 10 > 5, overloaded horse runs at half speed.
        {{{0, 5, 5, 5}, {0, 0, 5, 5}, {0, 0, 10, 10}, {0, 6, 10, 0}},
         LoadLevel::Right,
         LoadLevel::Overloaded,
         10,
         (5 + 5 + 3) * 0.5,
         20},
        // Nothing carried at all (empty slots): all figures 0.
        {{}, LoadLevel::Right, LoadLevel::Right, 5, 2.5, 5},
    };
    // In the empty case the attributes alone remain: aim 5, defence 5, and power 2.5 as half of 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aim);
        const Load load = ComputeLoad(kNewAttributes, c.items);
        EXPECT_EQ(load.knight, c.knight);
        EXPECT_EQ(load.horse, c.horse);
        const Ratings r = ComputeRatings(kNewAttributes, c.items);
        EXPECT_DOUBLE_EQ(r.aim.Value(), c.aim);
        EXPECT_DOUBLE_EQ(r.power.Value(), c.power);
        EXPECT_DOUBLE_EQ(r.defence.Value(), c.defence);
    }
    // A horse's figure above capacity zero: any weight overloads a horse of strength 0.
    EXPECT_EQ(LoadLevelOf(1, 0), LoadLevel::Overloaded);
    // Weight equal to capacity is never a load too many, even when both are zero.
    EXPECT_EQ(LoadLevelOf(0, 0), LoadLevel::Right);
    // Three items at the highest figure weigh 765, a sum that no longer fits the byte range of a
    // single figure.
    EXPECT_EQ(LoadLevelOf(255 * 3, 255), LoadLevel::Overloaded);
}

TEST(Ratings, StaminaAndRideSpeed) {
    // The third attribute adds to a base of 20: 20 points give 10 more. At that rate 255 would
    // pass 140, so the last line shows the ceiling of 60.
    EXPECT_EQ(StartStamina({20, 20, 20, 20}), 30);
    EXPECT_EQ(StartStamina({0, 0, 0, 0}), 20);
    EXPECT_EQ(StartStamina({0, 0, 255, 0}), 60);
    // From a base of 10 the horse's speed of 6 adds 3; the largest figures stop at 40.
    EXPECT_EQ(RideSpeed(kNewProfile), 13);
    EXPECT_EQ(RideSpeed({}), 10);
    EXPECT_EQ(RideSpeed({{}, {}, {}, {0, 255, 255, 0}}), 40);
}

std::string CatalogueText(const std::string& extraRow) {
    std::string t = "# test\n";
    for (const char* kind : {"lance", "shield", "armour", "horse"})
        for (int n = 0; n < kCatalogueItems; ++n)
            t += std::string(kind) + " | " + std::to_string(n) + " | Item " + std::to_string(n) +
                 " | 112233 | plain | 1,2,3," + std::to_string(n) + "\n";
    // These two rows have five columns and no figures, which is accepted for them but not for an
    // ordinary item.
    t += "character | 0 | Sir Test | 112233 | greathelm\n";
    t += "lance | 33a | Night | 112233 | spiral\n";
    return t + extraRow;
}

TEST(ItemCatalogue, TheShippedCatalogueRatesEveryItemAndItemZeroIsTheNewProfiles) {
    ItemCatalogue cat;
    const auto err =
        LoadItemCatalogue(std::string(CV_SOURCE_DIR) + "/data/knights/catalogue.txt", cat);
    ASSERT_FALSE(err) << *err;
    const Profile fresh = Profile::NewDefault();
    for (int k = 0; k < kItemKinds; ++k) {
        SCOPED_TRACE(k);
        const CatalogueItem& item0 = cat.At(static_cast<ItemKind>(k), 0);
        // A new profile carries its own copy of item 0, so the file and the built-in figures must
        // be changed together.
        EXPECT_EQ(item0.figures, fresh.Equipment[k][0].Figures);
        EXPECT_EQ(item0.name, fresh.Equipment[k][0].Name.Str());
        EXPECT_EQ(fresh.Equipment[k][0].Number, 0);
        // Hit effects and wards are kinds 0 to 3.
        for (int n = 0; n < kCatalogueItems; ++n)
            EXPECT_LE(cat.At(static_cast<ItemKind>(k), n).figures[0], 3) << n;
    }
}

TEST(ItemCatalogue, RefusesMalformedRowsNamingTheLine) {
    ItemCatalogue cat;
    ASSERT_FALSE(ParseItemCatalogue(CatalogueText(""), "t.txt", cat));
    EXPECT_EQ(cat.At(ItemKind::Horse, 47).figures, (Figures{1, 2, 3, 47}));
    EXPECT_EQ(cat.At(ItemKind::Lance, 5).name, "Item 5");

    struct Case {
        std::string text, error;
    };
    const std::string full = CatalogueText("");
    std::string noFigures = full;
    noFigures.replace(noFigures.find(" | 1,2,3,0\n"), 10, "");
    const Case cases[] = {
        {CatalogueText("lance | 3 | Again | 112233 | plain | 1,2,3,4\n"),
         "t.txt:196: item listed twice"},
        {noFigures, "t.txt:2: no figures"},
        {"shield | 0 | S | 112233 | plain | 1,2,256,4\n", "t.txt:1: figure '256' is not 0 to 255"},
        {"shield | 0 | S | 112233 | plain | 1,2,-1,4\n", "t.txt:1: figure '-1' is not 0 to 255"},
        {"shield | 0 | S | 112233 | plain | 1,2,3\n", "t.txt:1: expected four figures"},
        {"shield | x | S | 112233 | plain | 1,2,3,4\n", "t.txt:1: bad item number"},
        {"shield | 0 | S | 112233\n", "t.txt:1: expected 5 or 6 columns"},
        {"", "t.txt: lance 0 is missing"},
    };
    // The one-row texts lack nearly every item too, yet the fault in the row is the one reported.
    // The empty text has no bad row, so there the first missing item is named, without a line
    // number.
    for (const Case& c : cases) {
        const auto err = ParseItemCatalogue(c.text, "t.txt", cat);
        ASSERT_TRUE(err) << c.error;
        EXPECT_EQ(*err, c.error);
    }
    EXPECT_EQ(*LoadItemCatalogue("/nonexistent/catalogue.txt", cat),
              "cannot read /nonexistent/catalogue.txt: No such file or directory");
}

TEST(Progression, LevelsTokensAndOffers) {
    struct Case {
        int level;
        int32_t points;
    };
    // Each of these totals equals 100 x level x (level + 3); level 3 gives 100 x 3 x 6 = 1800.
    for (const Case& c : {Case{0, 0}, Case{1, 400}, Case{2, 1000}, Case{3, 1800}, Case{10, 13000},
                          Case{47, 235000}}) {
        EXPECT_EQ(PointsForLevel(c.level), c.points);
        EXPECT_EQ(LevelForPoints(c.points), c.level);
        // One point less must still be the level below. Level 0 is left out, since negative points
        // also count as level 0.
        if (c.level > 0) {
            EXPECT_EQ(LevelForPoints(c.points - 1), c.level - 1);
        }
    }
    EXPECT_EQ(LevelForPoints(-5), 0);
    EXPECT_EQ(LevelForPoints(INT32_MAX), kTopLevel);
    EXPECT_EQ(PointsToNextLevel(0), 400);
    EXPECT_EQ(PointsToNextLevel(950), 50);
    EXPECT_EQ(PointsToNextLevel(235000), 0);

    const LevelGain none = Progress(100, 200);
    EXPECT_EQ(none.levelAfter, 0);
    EXPECT_EQ(none.trainingTokens, 0);
    EXPECT_TRUE(none.offers.empty());
    // From 900 (level 1) by 1000 to 1900: levels 2 and 3, six tokens, items 2 and 3.
    const LevelGain two = Progress(900, 1000);
    EXPECT_EQ(two.levelBefore, 1);
    EXPECT_EQ(two.levelAfter, 3);
    EXPECT_EQ(two.trainingTokens, 6);
    // Each level gained offers its own number in all four kinds, lower level first: lance 2 comes
    // first and horse 3 last.
    ASSERT_EQ(two.offers.size(), 8u);
    EXPECT_EQ(two.offers[0].kind, ItemKind::Lance);
    EXPECT_EQ(two.offers[0].number, 2);
    EXPECT_EQ(two.offers[7].kind, ItemKind::Horse);
    EXPECT_EQ(two.offers[7].number, 3);
    EXPECT_EQ(Progress(235000, 60000).trainingTokens, 0);  // nothing above the top
    // The sum is beyond 32 bits and must end at the top level, not wrap to a negative total.
    EXPECT_EQ(Progress(INT32_MAX, 65535).levelAfter, kTopLevel);
    EXPECT_TRUE(ItemsOfferedAt(0).empty());
    EXPECT_TRUE(ItemsOfferedAt(48).empty());

    // There are two slots, and the answer is the one not passed in.
    EXPECT_EQ(SlotForOffer(0), 1);
    EXPECT_EQ(SlotForOffer(1), 0);
    // An attribute grows by one per token up to 200. At 200, or with an index outside 0 to 3, the
    // token is refused.
    Attributes a = {199, 20, 20, 20};
    EXPECT_TRUE(SpendTrainingToken(a, 0));
    EXPECT_EQ(a[0], 200);
    EXPECT_FALSE(SpendTrainingToken(a, 0));
    EXPECT_FALSE(SpendTrainingToken(a, 4));
    EXPECT_FALSE(SpendTrainingToken(a, -1));
}

}  // namespace
}  // namespace cv::rules
