// The joust: refusals of out-of-range input, the invariants the playback relies on over a
// large seeded sample, determinism, and a golden table of hand-checked matches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/joust.h"
#include "rules/random.h"

namespace cv::rules {
namespace {

// Fills the first slot of each of the four equipment kinds and leaves the second as KnightInput
// builds it. The golden matches are worked out from these figures, so changing one means working
// those tables out again.
KnightInput NewKnight() {
    KnightInput k;
    k.equipment[0][0] = {0, {0, 5, 5, 5}};
    k.equipment[1][0] = {0, {0, 0, 5, 5}};
    k.equipment[2][0] = {0, {0, 0, 10, 10}};
    k.equipment[3][0] = {0, {0, 6, 24, 0}};
    return k;
}

// Repeats one move over the passes, with the equipment slots left at their defaults. The shield
// cell is the top left corner of a two by two block on a grid four cells wide, so 5 covers 5, 6, 9
// and 10.
TurnRecord Turn(uint8_t aim, uint8_t shield, uint8_t stance) {
    TurnRecord t;
    t.LanceAim.fill(aim);
    t.ShieldCell.fill(shield);
    t.Stance.fill(stance);
    return t;
}

// Two identical knights making identical moves, valid as it stands. Tests change one thing at a
// time from here, and the seed is the one input that varies.
MatchInput NewMatch(uint64_t seed) {
    MatchInput in;
    in.knights = {NewKnight(), NewKnight()};
    in.turns = {Turn(5, 5, 1), Turn(5, 5, 1)};
    in.seed = seed;
    return in;
}

TEST(RulesRandom, SplitMix64AndCounterDraws) {
    // The first SplitMix64 output for state 0 is the finaliser of the golden increment.
    EXPECT_EQ(Mix64(0), 0xE220A8397B1DCDAFull);
    const CounterRandom a(7), b(7), c(8);
    EXPECT_EQ(a.At(3, 4), b.At(3, 4));
    EXPECT_NE(a.At(3, 4), c.At(3, 4));
    // The two coordinates must not be interchangeable: a draw built from their sum, say, would
    // give (3, 4) and (4, 3) the same value.
    EXPECT_NE(a.At(3, 4), a.At(4, 3));
    std::array<int, 6> seen{};
    // 6000 draws over six values average 1000 each with a standard deviation near 29, so the
    // tolerance of 120 is about four deviations. The seed is fixed, so the counts do not vary from
    // run to run.
    for (uint64_t i = 0; i < 6000; ++i) ++seen[a.Below(1, i, 6)];
    for (int n : seen) EXPECT_NEAR(n, 1000, 120);
    EXPECT_EQ(a.Below(1, 1, 1), 0u);
    // A bound of 0 has no valid result to draw from; it must give 0 rather than divide by zero.
    EXPECT_EQ(a.Below(1, 1, 0), 0u);
}

// Each case spoils one field of a valid match, then expects CheckMatchInput and Joust to give the
// same refusal. The wording is compared in full, so a change to a message has to be made here too.
TEST(JoustInput, OutOfRangeMovesAreRefusedWithAReason) {
    struct Case {
        int player;
        void (*spoil)(TurnRecord&);
        const char* reason;
    };
    // Messages count passes from 1 while the arrays count from 0, so LanceAim[2] is reported as
    // pass 3. Shield cell 3 is in column 3, where the block would run off the right edge; cell 12
    // is in row 3, where it would run off the bottom.
    const Case cases[] = {
        {0, [](TurnRecord& t) { t.LanceAim[2] = 16; },
         "player 0: the lance aim of pass 3 is 16 (cells are 0 to 15)"},
        {1, [](TurnRecord& t) { t.LanceAim[0] = 255; },
         "player 1: the lance aim of pass 1 is 255 (cells are 0 to 15)"},
        {0, [](TurnRecord& t) { t.ShieldCell[1] = 3; },
         "player 0: the shield cell of pass 2 is 3 (the block must lie inside the grid: columns 0 "
         "to "
         "2, rows 0 to 2)"},
        {1, [](TurnRecord& t) { t.ShieldCell[3] = 12; },
         "player 1: the shield cell of pass 4 is 12 (the block must lie inside the grid: columns 0 "
         "to 2, rows 0 to 2)"},
        {0, [](TurnRecord& t) { t.ShieldCell[0] = 200; },
         "player 0: the shield cell of pass 1 is 200 (the block must lie inside the grid: columns "
         "0 "
         "to 2, rows 0 to 2)"},
        {1, [](TurnRecord& t) { t.Stance[1] = 3; },
         "player 1: the stance of pass 2 is 3 (stances are 0 to 2)"},
        {0, [](TurnRecord& t) { t.LanceSlot = 2; },
         "player 0: the lance slot is 2 (slots are 0 and 1)"},
        {1, [](TurnRecord& t) { t.HorseSlot = 255; },
         "player 1: the horse slot is 255 (slots are 0 and 1)"},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so that one spoiled field cannot hide behind the refusal of
        // an earlier one.
        MatchInput in = NewMatch(1);
        c.spoil(in.turns[c.player]);
        const auto reason = CheckMatchInput(in);
        // Must be an ASSERT: the next check dereferences the optional.
        ASSERT_TRUE(reason) << c.reason;
        EXPECT_EQ(*reason, c.reason);
        const JoustResult r = Joust(in);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.refused, reason);
    }
    // The edges of the ranges are accepted.
    MatchInput in = NewMatch(1);
    // 15 is the last cell of the grid, and 10 is column 2, row 2, the last place where the shield
    // block still fits.
    in.turns[0] = Turn(15, 10, 2);
    in.turns[1] = Turn(0, 0, 0);
    in.turns[1].LanceSlot = in.turns[1].HorseSlot = 1;  // empty slots: ridden without
    EXPECT_FALSE(CheckMatchInput(in));
    EXPECT_TRUE(Joust(in).ok());
}

// Figures mostly at the extremes, sometimes anywhere.
uint8_t ExtremeByte(const CounterRandom& rng, uint64_t s, uint64_t c) {
    // One draw in four gives 0, one in four gives 255, and the other half are spread over the
    // whole byte range.
    switch (rng.Below(s, c, 4)) {
        case 0:
            return 0;
        case 1:
            return 255;
        default:
            // Draws at a different counter from the switch, so the figure is not tied to the draw
            // that chose this branch.
            return static_cast<uint8_t>(rng.Below(s, c + 1000, 256));
    }
}

// Builds a valid match from the id alone. The counter c moves on with each draw and is shared by
// both players, so adding, removing or reordering a draw shifts those after it and changes the
// digest in JoustDeterminism.
MatchInput RandomMatch(uint64_t id) {
    const CounterRandom rng(id);
    MatchInput in;
    // The nine corners from which a two by two block stays inside the grid; column 3 and row 3 are
    // left out.
    constexpr uint8_t kShields[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    uint64_t c = 0;
    for (int i = 0; i < kPlayers; ++i) {
        KnightInput& k = in.knights[i];
        for (auto& a : k.attributes) a = ExtremeByte(rng, 1, c++);
        k.level = ExtremeByte(rng, 2, c++);
        k.character = static_cast<uint8_t>(rng.Below(3, c++, 5));
        for (auto& kind : k.equipment)
            for (auto& slot : kind) {
                // One slot in five is empty. The item number is drawn just for filled slots, so
                // the counter advances by one for an empty slot and by two for a filled one.
                slot.number = rng.Below(4, c++, 5) == 0
                                  ? kNoItem
                                  : static_cast<int32_t>(rng.Below(5, c++, 48));
                // Empty slots get figures as well, so the sample includes leftover figures behind
                // kNoItem.
                for (auto& f : slot.figures) f = ExtremeByte(rng, 6, c++);
            }
        TurnRecord& t = in.turns[i];
        t.LanceSlot = static_cast<uint8_t>(rng.Below(7, c++, 2));
        t.ShieldSlot = static_cast<uint8_t>(rng.Below(7, c++, 2));
        t.ArmourSlot = static_cast<uint8_t>(rng.Below(7, c++, 2));
        t.HorseSlot = static_cast<uint8_t>(rng.Below(7, c++, 2));
        for (int p = 0; p < kPasses; ++p) {
            t.LanceAim[p] = static_cast<uint8_t>(rng.Below(8, c++, 16));
            t.ShieldCell[p] = kShields[rng.Below(9, c++, 9)];
            t.Stance[p] = static_cast<uint8_t>(rng.Below(10, c++, 3));
        }
        t.VictoryCry.Set("Huzzah");
    }
    // Stream 11 is not used for the knights or turns above, which keeps the match seed apart from
    // their draws.
    in.seed = rng.At(11, 0);
    return in;
}

// The level-up screen's win bonus, from the record alone.
int32_t ScreenWinBonus(const ResultRecord& r, int w, int p) {
    // w is the winner and p the deciding pass; with players numbered 0 and 1, the other one is 1 -
    // w.
    const int l = 1 - w;
    int32_t bonus = 0;
    // Both still mounted means a win on stamina, worth 200. Otherwise it is 400 for a fall, or 600
    // when the loser took more than 150.
    if (r.Pass(p, 0).StaminaAfter > 0 && r.Pass(p, 1).StaminaAfter > 0)
        bonus = 200;
    else
        bonus = r.Pass(p, l).Impact > 150 ? 600 : 400;
    // Stamina never rises, so a winner who took nothing in pass 1 and still has the same stamina
    // at the end lost none at all. That adds 250, making an unscathed win on stamina worth 450.
    if (r.Pass(p, w).StaminaAfter == r.Pass(1, w).StaminaAfter && r.Pass(1, w).Impact == 0)
        bonus += 250;
    return bonus;
}

// Compares the full match with the record made from it, then walks each knight through the passes.
// A failed ASSERT leaves just this function, so callers must test HasFatalFailure themselves.
void CheckInvariants(const MatchInput& in, const Match& m) {
    const ResultRecord r = MakeResultRecord(m, 0, {});
    // Works from the record alone, so the record has to hold enough to reach the same winner and
    // pass. Of the kinds of ending, just impaling is compared.
    const Decision playback = DecideLikePlayback(r);
    ASSERT_EQ(playback.winner, m.decision.winner);
    ASSERT_EQ(playback.decidingPass, m.decision.decidingPass);
    ASSERT_EQ(playback.by == DecidedBy::Impaling, m.decision.by == DecidedBy::Impaling);
    const int last = m.decision.decidingPass;

    for (int k = 0; k < kPlayers; ++k) {
        const KnightEntry& e = r.Knights[k];
        ASSERT_GE(e.Speed, 10);
        ASSERT_GT(e.Stamina, 0);
        ASSERT_TRUE(e.HitEffect == 0 || WeatherHasEffect(r.WeatherFlags, e.HitEffect));
        ASSERT_LE(e.HitEffectWard, 3);
        ASSERT_EQ(e.LanceAim, in.turns[k].LanceAim);
        ASSERT_EQ(e.Level, in.knights[k].level);
        // Holds the stamina going into each pass, starting from the full figure.
        uint8_t before = e.Stamina;
        for (int p = 1; p <= kPasses; ++p) {
            // An entry mixes two directions: Impact is what this knight took, while Spark belongs
            // to the blow he dealt. His spark therefore goes with the opponent's impact. Pass()
            // counts from 1 and m.passes from 0, hence the p - 1 below.
            const PassEntry& me = r.Pass(p, k);
            const PassEntry& him = r.Pass(p, 1 - k);
            ASSERT_GE(me.Impact, 0);
            ASSERT_LE(me.StaminaAfter, before);
            // Up to the deciding pass; after it the fallen knight's 0 is carried.
            if (p <= last) {
                // Wear alone does not bring a knight to 0; that takes a blow of 100 or more. In
                // the first golden match a knight is left with 2 after a blow of 78 and stays
                // mounted.
                ASSERT_EQ(me.StaminaAfter == 0, me.Impact >= 100) << "pass " << p;
            }
            if (me.Impact > 150) {  // impaled: the playback's conditions hold
                // The knight who impales must stay mounted himself. In the golden case the loser
                // takes 177 while the winner takes 93 and keeps 19 stamina.
                ASSERT_LT(him.Impact, 100);
                ASSERT_GE(him.StaminaAfter, 5);
                ASSERT_EQ(m.passes[p - 1][1 - k].dealt, BlowKind::Body);
            }
            const BlowKind dealt = m.passes[p - 1][k].dealt;
            ASSERT_EQ(him.Impact == 0, dealt == BlowKind::Miss || dealt == BlowKind::None);
            if (him.Impact == 0) {
                ASSERT_EQ(me.Spark, 0);
            }
            if (m.passes[p - 1][k].hitEffect) {
                ASSERT_GE(me.Spark, 70);
            }
            // Passes that were not ridden still have entries: no blow, no spark, and the stamina
            // carried over unchanged.
            if (p > last) {
                ASSERT_EQ(me.Impact, 0);
                ASSERT_EQ(me.Spark, 0);
                ASSERT_EQ(me.StaminaAfter, before);
                ASSERT_EQ(dealt, BlowKind::None);
            } else {
                // A ridden pass in which the lance finds nothing is recorded as Miss; None is kept
                // for passes not ridden.
                ASSERT_NE(dealt, BlowKind::None);
            }
            before = me.StaminaAfter;
        }
        // The points as the level-up screen splits them.
        const PointsSplit& s = m.points[k];
        ASSERT_EQ(r.Points[k], s.total);
        ASSERT_EQ(s.match + s.win + s.level, s.total);
        // The total may not go below zero although the level part can: a level 4 winner over a
        // level 0 knight gets (0 - 4) * 50 = -200.
        ASSERT_GE(s.total, 0);
        if (k == m.decision.winner) {
            ASSERT_EQ(s.win, ScreenWinBonus(r, k, last));
            ASSERT_EQ(s.level, (int32_t{r.Knights[1 - k].Level} - r.Knights[k].Level) * 50);
        } else {
            ASSERT_EQ(s.win, 0);
            ASSERT_EQ(s.level, 0);
            ASSERT_GE(s.match, 0);
        }
    }
}

TEST(JoustInvariants, HoldOverALargeSampleWithExtremeInputs) {
    // Counts endings by the value of DecidedBy, so a further kind of ending needs a larger array.
    int decided[4] = {};
    for (uint64_t id = 1; id <= 30000; ++id) {
        const MatchInput in = RandomMatch(id);
        const JoustResult r = Joust(in);
        ASSERT_TRUE(r.ok()) << *r.refused;
        SCOPED_TRACE("match " + std::to_string(id));
        CheckInvariants(in, r.match);
        // Without this the loop would carry on after a failure and repeat it for thousands of
        // matches.
        if (HasFatalFailure()) return;
        ++decided[static_cast<int>(r.match.decision.by)];
    }
    // The sample reaches every kind of ending.
    for (int n : decided) EXPECT_GT(n, 0);
}

TEST(JoustInvariants, NewKnightsOverManySeeds) {
    for (uint64_t seed = 0; seed < 5000; ++seed) {
        MatchInput in = NewMatch(seed);
        const CounterRandom rng(seed);
        // The two stance expressions step through the nine stance pairs in every nine seeds, while
        // the shields stay at 1 and 6 and the aims are drawn from the whole grid.
        in.turns[0] = Turn(static_cast<uint8_t>(rng.Below(1, 0, 16)), 1, seed % 3);
        in.turns[1] = Turn(static_cast<uint8_t>(rng.Below(1, 1, 16)), 6, (seed / 3) % 3);
        const JoustResult r = Joust(in);
        ASSERT_TRUE(r.ok());
        CheckInvariants(in, r.match);
        if (HasFatalFailure()) return;
    }
}

// Every byte of the records of a fixed sample, keyed: the same on every machine,
// compiler and build (the sanitizer build runs this test too).
TEST(JoustDeterminism, SameInputsGiveTheSameBytes) {
    std::vector<uint8_t> all, again;
    for (uint64_t id = 1; id <= 500; ++id) {
        const MatchInput in = RandomMatch(id);
        // The match is played separately for each buffer, so state carried over between calls to
        // Joust would show up as a difference.
        for (auto* out : {&all, &again}) {
            const auto bytes = MakeResultRecord(Joust(in).match, 1, {1000, 7, 3}).Bytes();
            out->insert(out->end(), bytes.begin(), bytes.end());
        }
    }
    ASSERT_EQ(all, again);
    uint64_t digest = 0xCBF29CE484222325ull;  // FNV-1a over every byte
    for (uint8_t b : all) digest = (digest ^ b) * 0x100000001B3ull;
    // The constant depends on RandomMatch and the record layout as well as on the rules, so a
    // deliberate change to any of them needs a new value. A failure prints the digest in hex for
    // that purpose.
    EXPECT_EQ(digest, 0xAEBAB415F3D438ECull) << std::hex << digest;
}

TEST(JoustWeather, FromTheSeedWithOnlyTheEffectsItBuilds) {
    std::array<int, 4> effects{};
    for (uint64_t seed = 0; seed < 2000; ++seed) {
        const uint32_t w = WeatherForSeed(seed);
        EXPECT_EQ(w, WeatherForSeed(seed));
        // Effects are numbered from 1, so element 0 stays unused. Each effect has to turn up at
        // least once in the sample.
        for (int k = 1; k <= 3; ++k) effects[k] += WeatherHasEffect(w, k);
    }
    for (int k = 1; k <= 3; ++k) EXPECT_GT(effects[k], 0) << k;
    EXPECT_FALSE(WeatherHasEffect(0x109, 3));
    EXPECT_TRUE(WeatherHasEffect(0x109, 1));
    // Even with all flags set, numbers outside 1 to 3 are not effects; 0 stands for a lance
    // without one.
    EXPECT_FALSE(WeatherHasEffect(0xFFFFFFFF, 0));
    EXPECT_FALSE(WeatherHasEffect(0xFFFFFFFF, 4));
}

}  // namespace
}  // namespace cv::rules

namespace cv::rules {
namespace {

// Hand-checked against docs/rules.md. "Shield and body" (seed 1), pass 1: player 0 aims
// at cell 5 into player 1's shield at 0 (it covers 0, 1, 4 and 5); power 8 against
// defence 20, cell 5 takes 110 %, the roll is 89: impact 260 x 8/28 x 1.10 x 0.89 = 72,
// on the shield 45 % of it, 32, less horsemanship 20/8 = 2: 30; stamina 30 - ceil(30/9)
// = 26; spark 5 x 8 x 1.10 x 0.89 = 39. Player 1 aims at cell 1, beside player 0's
// shield at 5: a body blow, 125 %, roll 81: 260 x 8/28 x 1.25 x 0.81 = 75, less 2: 73;
// stamina 30 - ceil(73/9) = 21.
struct GoldenPass {
    // Stamina is what is left after the pass, spark is from the blow dealt and impact is from the
    // blow taken, so player 0's blow reads as spark0 with impact1.
    uint8_t stamina0, spark0;
    int16_t impact0;
    uint8_t stamina1, spark1;
    int16_t impact1;
};
// The pass counts from 1, and the three point arrays are indexed by player. The match part of the
// points has no column: it is total less win less level, such as 322 - 200 - 0 = 122.
struct Golden {
    const char* name;
    MatchInput input;
    int winner, pass;
    DecidedBy by;
    std::array<int32_t, 2> total, win, level;
    std::array<GoldenPass, 4> passes;
};

MatchInput GoldenInput(uint64_t seed, TurnRecord t0, TurnRecord t1) {
    MatchInput in = NewMatch(seed);
    in.turns = {t0, t1};
    return in;
}

// The order matters: the result record test takes the impaling match by its index, 2, so new
// entries belong at the end.
std::vector<Golden> GoldenTable() {
    std::vector<Golden> g;
    g.push_back({"shield and body, won on stamina",
                 GoldenInput(1, Turn(5, 5, 1), Turn(1, 0, 1)),
                 1,
                 4,
                 DecidedBy::Stamina,
                 {34, 322},
                 {0, 200},
                 {0, 0},
                 {{{21, 39, 73, 26, 40, 30},
                   {11, 0, 90, 26, 50, 0},
                   {2, 0, 78, 26, 43, 0},
                   {2, 56, 0, 21, 0, 44}}}});
    // The same moves as above with another seed. Player 0 leads on stamina by 21 to 16 after pass
    // 3, but the blow of 101 in pass 4 unhorses him, and the fall decides.
    g.push_back({"a fall in the last pass",
                 GoldenInput(3, Turn(5, 5, 1), Turn(1, 0, 1)),
                 1,
                 4,
                 DecidedBy::Unhorsing,
                 {52, 486},
                 {0, 400},
                 {0, 0},
                 {{{21, 39, 81, 26, 45, 30},
                   {21, 50, 0, 21, 0, 39},
                   {21, 57, 0, 16, 0, 45},
                   {0, 0, 101, 16, 55, 0}}}});
    {
        // A level 4 knight with a flaring lance against a new knight, both attacking, in a
        // clear sky: the flare strikes 15 harder, the blow above 150 impales, and the rest
        // of the match is not ridden.
        MatchInput in = GoldenInput(2, Turn(1, 0, 0), Turn(9, 8, 0));
        // Beating a lower level costs points: the total of 455 is 55 for the match, 600 for
        // impaling and -200 for the four levels.
        in.knights[0].level = 4;
        in.knights[0].equipment[0][0] = {12, {1, 12, 20, 8}};
        g.push_back({"impaled in pass 1",
                     in,
                     0,
                     1,
                     DecidedBy::Impaling,
                     {455, 43},
                     {600, 0},
                     {-200, 0},
                     {{{19, 94, 93, 0, 47, 177},
                       {19, 0, 0, 0, 0, 0},
                       {19, 0, 0, 0, 0, 0},
                       {19, 0, 0, 0, 0, 0}}}});
    }
    {
        // Player 1 rides with an empty lance slot: no accuracy, no damage.
        MatchInput in = GoldenInput(9, Turn(13, 1, 2), Turn(2, 4, 0));
        // The empty slot does not rule out a hit: player 1 still lands a blow of 21 in pass 4. It
        // takes the winner from 30 to 27, so he gets the plain 200 without the 250.
        in.knights[1].equipment[0][0] = {kNoItem, {}};
        g.push_back({"without a lance",
                     in,
                     0,
                     4,
                     DecidedBy::Stamina,
                     {310, 14},
                     {200, 0},
                     {0, 0},
                     {{{30, 23, 0, 24, 0, 51},
                       {30, 24, 0, 17, 0, 55},
                       {30, 31, 0, 9, 0, 70},
                       {27, 0, 21, 9, 31, 0}}}});
    }
    return g;
}

TEST(JoustGolden, HandCheckedMatches) {
    for (const Golden& g : GoldenTable()) {
        SCOPED_TRACE(g.name);
        const JoustResult r = Joust(g.input);
        ASSERT_TRUE(r.ok());
        const Match& m = r.match;
        EXPECT_EQ(m.decision.winner, g.winner);
        EXPECT_EQ(m.decision.decidingPass, g.pass);
        EXPECT_EQ(m.decision.by, g.by);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(m.points[k].total, g.total[k]) << k;
            EXPECT_EQ(m.points[k].win, g.win[k]) << k;
            EXPECT_EQ(m.points[k].level, g.level[k]) << k;
        }
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE("pass " + std::to_string(p + 1));
            const GoldenPass& e = g.passes[p];
            const auto& a = m.passes[p];
            EXPECT_EQ(a[0].staminaAfter, e.stamina0);
            EXPECT_EQ(a[0].spark, e.spark0);
            EXPECT_EQ(a[0].impact, e.impact0);
            EXPECT_EQ(a[1].staminaAfter, e.stamina1);
            EXPECT_EQ(a[1].spark, e.spark1);
            EXPECT_EQ(a[1].impact, e.impact1);
        }
    }
}

// Uses the impaling match with player 1, the loser, as recipient: the knights and passes describe
// both players, while the points totals are his own.
TEST(JoustGolden, TheResultRecordCarriesTheMatchForEachRecipient) {
    const Golden g = GoldenTable()[2];
    const Match m = Joust(g.input).match;
    const ResultRecord r = MakeResultRecord(m, 1, {300, 12, 0});
    EXPECT_EQ(r.Type, kGameResult);
    EXPECT_EQ(r.WeatherFlags, m.weatherFlags);
    EXPECT_EQ(r.Knights[0].Lance, 12);
    EXPECT_EQ(r.Knights[0].HitEffect, 1);
    EXPECT_EQ(r.Knights[0].Level, 4);
    EXPECT_EQ(r.Points[0], 455);
    EXPECT_EQ(r.Points[1], 43);
    EXPECT_EQ(r.PointsTotal, 343);        // 300 before and 43 now
    EXPECT_EQ(r.PointsExtra, 400 - 343);  // to level 1
    EXPECT_EQ(r.StatFigure, 12);
    EXPECT_EQ(r.Pass(1, 1).Impact, 177);
    EXPECT_EQ(r.Pass(1, 0).Spark, 94);
    ResultRecord back;
    // Parsing the bytes and writing them again must give the same bytes, which checks reading and
    // writing against each other without listing the fields.
    ASSERT_TRUE(back.Parse(r.Bytes()));
    EXPECT_EQ(back.Bytes(), r.Bytes());
}

}  // namespace
}  // namespace cv::rules
