// The equipment and actions screens, run headless with fixture profiles from a received
// challenge: ratings and loads, swapping items, aims, shields, the stance, the keyboard
// cursors and the turn record that results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_png.h"
#include "equipment/equipment_run.h"

namespace {

using eqtest::GameRun;

constexpr uint32_t kGreen = 0x32FF32, kOrange = 0xFE932A, kRed = 0xFF3232;

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return static_cast<uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
    }
};

Frame Load(const GameRun& run, const std::string& name) {
    Frame f;
    EXPECT_TRUE(cv::ReadPngRgb(run.dir + name + ".png", f.w, f.h, f.rgb)) << name;
    return f;
}

// The length of the run of `colour` from x on along row y.
int RunLength(const Frame& f, int x, int y, uint32_t colour) {
    int n = 0;
    while (f.At(x + n, y) == colour) ++n;
    return n;
}

void SetItem(cv::Profile& p, int kind, int slot, int number, const char* name,
             std::array<uint8_t, 4> figures) {
    cv::EquipmentItem& item = p.Equipment[kind][slot];
    item.Number = number;
    item.Name.Set(name);
    item.Figures = figures;
}

// A second item of every kind.
cv::Profile WellEquipped() {
    cv::Profile p = eqtest::LocalProfile();
    SetItem(p, cv::kLance, 1, 3, "Ash Lance", {0, 8, 7, 9});
    SetItem(p, cv::kShield, 1, 2, "Kite Shield", {0, 0, 8, 7});
    SetItem(p, cv::kArmour, 1, 4, "Chain Mail", {0, 0, 14, 12});
    SetItem(p, cv::kHorse, 1, 5, "Destrier", {0, 8, 30, 0});
    return p;
}

constexpr const char* kToActions = "press buttonTwo\nwait 8\n";

// Sets pass p's aim and shield.
std::string SetPass(int p, int aim, int shield) {
    return "press pass" + std::to_string(p) + "\nwait 6\npress lance" + std::to_string(aim) +
           "\nwait 6\npress shield" + std::to_string(shield) + "\nwait 6\n";
}

// --- the equipment screen ---

TEST(Equipment, RatingsLoadsAndBarsByProfile) {
    struct Case {
        const char* name;
        cv::Profile profile;
        const char* rating;   // the trace of the ratings
        int aimBar;           // the aim bar's length in the frame
        uint32_t knightBar;   // its colour
        int knightBarLength;  // shown load / 2
    };
    cv::Profile heavy = eqtest::LocalProfile();
    heavy.Attributes = {12, 20, 20, 20};
    cv::Profile noShield = eqtest::LocalProfile();
    SetItem(noShield, cv::kShield, 0, cv::kEmptyItem, "", {0, 0, 0, 0});
    cv::Profile unpictured = eqtest::LocalProfile();
    SetItem(unpictured, cv::kLance, 0, 200, "Lance From Nowhere", {0, 9, 9, 5});
    const Case cases[] = {
        {"new_profile", eqtest::LocalProfile(),
         "slots 0 0 0 0 aim 10 power 8 defence 20 load 20/20 20/24", 11, kGreen, 10},
        // W 20 over A1 12 by more than half of it: aim and power halved, the bar red.
        {"heavy", heavy, "slots 0 0 0 0 aim 5 power 3.5 defence 20 load 20/12 20/24", 6, kRed, 10},
        // An empty chosen slot rides as nothing.
        {"empty_shield", noShield, "slots 0 0 0 0 aim 10 power 8 defence 15 load 15/20 15/24", 11,
         kGreen, 7},
        // An item without a picture is neither shown nor rated.
        {"unpictured_lance", unpictured,
         "slots 0 0 0 0 aim 5 power 5.5 defence 20 load 15/20 15/24", 6, kGreen, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run =
            eqtest::ToEquipment(c.name, c.profile, "wait 40\nscreenshot rated\ndump-texts\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        const std::string rating = c.rating;
        EXPECT_EQ(run.LastLine("equipment: slots "), rating.substr(6));
        // The load texts say the same: "W/A1" and "W/H".
        const std::string loads = rating.substr(rating.find("load ") + 5);
        const std::string knight = loads.substr(0, loads.find(' '));
        const std::string horse = loads.substr(loads.find(' ') + 1);
        EXPECT_NE(run.r.err.find("text: 630 190 \"" + knight + "\""), std::string::npos) << knight;
        EXPECT_NE(run.r.err.find("text: 630 206 \"" + horse + "\""), std::string::npos) << horse;
        Frame f = Load(run, "rated");
        EXPECT_EQ(RunLength(f, 535, 223, kGreen), c.aimBar);
        // The marks where orange and red begin on the knight's bar, A1 / 2 and + A1 / 4,
        // stand out above and below it and cut across it.
        const int a1 = c.profile.Attributes[0];
        const int orange = 535 + a1 / 2, red = orange + a1 / 4;
        EXPECT_EQ(f.At(orange, 184), kOrange);
        EXPECT_EQ(f.At(red, 196), kRed);
        for (int x = 535; x < 535 + c.knightBarLength; ++x)
            if (x != orange && x != red) {
                EXPECT_EQ(f.At(x, 190), c.knightBar) << x;
            }
        EXPECT_NE(f.At(535 + c.knightBarLength, 190), c.knightBar);
        eqtest::KeepFrame(run, "rated", std::string("equipment_") + c.name);
    }
}

TEST(Equipment, SwapsPerKindOnlyWhereThereIsAnotherItem) {
    // The lance by the knight's button, the horse by the other item's; the new profile's
    // shield has no other item and stays.
    GameRun run = eqtest::ToEquipment(
        "swap", WellEquipped(),
        "wait 10\npress lance1\nwait 8\npress horse2\nwait 8\nmove 190 200\nwait 3\n"
        "screenshot swapped\ndump-texts\nwait 30\n" +
            std::string(kToActions) + "wait 4\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    std::vector<std::string> rated = run.Lines("equipment: slots ");
    ASSERT_GE(rated.size(), 3u) << run.r.err;
    EXPECT_EQ(rated[0], "0 0 0 0 aim 10 power 8 defence 20 load 20/20 20/24");
    // W 24 over A1 20 by less than half: aim and power times 0.75.
    EXPECT_EQ(rated[1], "1 0 0 0 aim 9.75 power 6.75 defence 20 load 24/20 24/24");
    EXPECT_EQ(rated[2], "1 0 0 1 aim 9.75 power 7.5 defence 20 load 24/20 24/30");
    EXPECT_EQ(run.LastLine("equipment: chosen slots "), "1 0 0 1");
    // Over the other shield: its name and the figures it has, with their labels; the
    // shield has no figure 1 and so no first line.
    const std::string texts = run.After("screenshot: ");
    for (const char* shown :
         {"text: 430 112 \"Kite Shield\"", "text: 515 150 \"Strength\"", "text: 555 150 \"8\"",
          "text: 515 165 \"Weight\"", "text: 555 165 \"7\""})
        EXPECT_NE(texts.find(shown), std::string::npos) << shown;
    EXPECT_EQ(texts.find("text: 555 135 "), std::string::npos);
    // Saved in the profile.
    cv::ProfileStore store;
    bool whole = false;
    const std::string image = cvtest::ReadFile(run.dir + "profiles.cfg");
    ASSERT_EQ(
        cv::ParseProfiles(std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size()),
                          store, whole),
        1);
    EXPECT_EQ(store.Slots[0]->SelectedSlot, (std::array<uint8_t, 4>{1, 0, 0, 1}));
    eqtest::KeepFrame(run, "swapped", "equipment_swapped");

    GameRun plain = eqtest::ToEquipment("no_alternative", eqtest::LocalProfile(),
                                        "wait 10\npress shield1\nwait 8\npress lance2\nwait 8\n");
    ASSERT_EQ(plain.r.exitCode, 0) << plain.r.err;
    EXPECT_EQ(plain.Lines("equipment: slots ").size(), 1u);
    EXPECT_EQ(plain.LastLine("equipment: chosen slots "), "0 0 0 0");
}

TEST(Equipment, BackLeadsWhereTheGameCameFrom) {
    // A new challenge goes back to the opponent, an answer to the challenged screen.
    struct Case {
        const char* name;
        eqtest::Received received;
        const char* toEquipment;
        const char* back;
    };
    for (const Case& c :
         {Case{"back_new", eqtest::Received::None, "state 6\nwait 8\n", "state: 6 -> 4"},
          Case{"back_answer", eqtest::Received::Challenge,
               "press buttonOne\nwait 8\npress buttonTwo\nwait 8\n", "state: 6 -> 2"}}) {
        SCOPED_TRACE(c.name);
        GameRun run =
            eqtest::FromTitles(c.name, eqtest::ProfilesImage(eqtest::LocalProfile()), c.received,
                               std::string(c.toEquipment) + "press buttonOne\nwait 8\n");
        ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
        EXPECT_NE(run.r.err.find(c.back), std::string::npos) << run.r.err;
    }
}

TEST(Equipment, WithoutATurnRecordTheChoiceGoesToTheProfileAndNothingIsOffered) {
    // A result was received, so no move is being prepared; the screens are reached anyway.
    GameRun run = eqtest::FromTitles("no_turn", eqtest::ProfilesImage(WellEquipped()),
                                     eqtest::Received::Result,
                                     "state 6\nwait 8\npress armour1\nwait 8\nstate 7\nwait 8\n" +
                                         SetPass(0, 1, 1) + SetPass(1, 2, 2) + SetPass(2, 3, 3) +
                                         SetPass(3, 4, 4) + "press stance1\nwait 8\ndump-gui\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.log.find("equipment: no turn record"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("actions: no turn record"), std::string::npos) << run.log;
    EXPECT_EQ(run.LastLine("equipment: chosen slots "), "0 0 1 0");
    EXPECT_NE(cvtest::ReadFile(run.dir + "profiles.cfg").size(), 0u);
    EXPECT_FALSE(eqtest::LastDumpActive(run, "buttonTwo"));
    EXPECT_TRUE(run.Lines("actions: turn ").empty());
}

TEST(Equipment, NoProfileShowsNoKnightAndSavesNothing) {
    // A modded titles file leads to the equipment screen though no profile exists.
    const std::string install =
        eqtest::ModdedInstall("no_profile", "titles.brc", {{"DATA 13 0", "DATA 6 0"}});
    GameRun run =
        eqtest::ToEquipment("no_profile", std::nullopt, "wait 20\npress lance1\nwait 8\ndump-gui\n",
                            install, "press buttonFive\nwait 8\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    ASSERT_NE(run.r.err.find("state: 1 -> 6"), std::string::npos) << run.r.err;
    EXPECT_NE(run.log.find("equipment: no current profile"), std::string::npos) << run.log;
    EXPECT_FALSE(eqtest::LastDumpActive(run, "buttonTwo"));
    EXPECT_TRUE(run.Lines("equipment: chosen slots ").empty());
    EXPECT_FALSE(cvtest::FileExists(run.dir + "profiles.cfg"));
}

TEST(Equipment, OutsizedFiguresStayInsideTheWindow) {
    // Figures of 255 from the scheduler: bars run to the window's edge and no further; an
    // item name that fills its 64 bytes without a terminator is shown cut.
    cv::Profile p = eqtest::LocalProfile();
    p.Attributes = {255, 255, 255, 255};
    for (auto& kind : p.Equipment) kind[0].Figures = {255, 255, 255, 255};
    std::string image = eqtest::ProfilesImage(p);
    constexpr size_t kLanceName = 8 + 64 + 64 + 4;  // count, current, addresses, number
    image.replace(kLanceName, 64, std::string(64, 'X'));
    GameRun run = eqtest::ToEquipment("outsized", image,
                                      "wait 10\nmove 294 100\nwait 400\nscreenshot outsized\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_EQ(run.r.err.find("DX Error"), std::string::npos) << run.r.err;
    EXPECT_EQ(run.log.find("DX Error"), std::string::npos) << run.log;
    Frame f = Load(run, "outsized");
    EXPECT_EQ(f.At(699, 255), kGreen);  // defence 573
    EXPECT_EQ(f.At(699, 190), kRed);    // the knight's load 765 / 2 against 255
    eqtest::KeepFrame(run, "outsized", "equipment_outsized");
}

// --- the actions screen ---

TEST(Actions, ShieldFoldsInwardsAndMarkersSitOnTheirCells) {
    GameRun run = eqtest::ToEquipment("markers", eqtest::LocalProfile(),
                                      std::string(kToActions) +
                                          "press shield15\nwait 6\npress lance5\nwait 6\n"
                                          "move 0 150\nwait 2\nscreenshot set\n"
                                          "move 462 240\nwait 2\nscreenshot hover\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    auto turn = run.LastTurn();
    ASSERT_TRUE(turn) << run.r.err;
    EXPECT_EQ(turn->ShieldCell[0], 10);
    EXPECT_EQ(turn->LanceAim[0], 5);

    Frame set = Load(run, "set");
    // The crosshair's centre on lance cell 5 (x 268-294, y 163-195), in the breast's
    // colour of its frame.
    EXPECT_EQ(set.At(281, 179), 0xC0202Au);
    // The shield on the bottom-right corner of shield cell 10 (451, 227): its left half
    // azure, its right half argent.
    EXPECT_EQ(set.At(440, 227), 0x1C3C9Cu);
    EXPECT_EQ(set.At(458, 227), 0xF2F2EEu);
    // Hovering cell 15 shows the block of cell 10 as well, and the prompt says so.
    EXPECT_NE(run.r.err.find("actions: prompt \"Set your Shield for Pass 1\""), std::string::npos);
    eqtest::KeepFrame(run, "set", "actions_set");
    eqtest::KeepFrame(run, "hover", "actions_hover");
}

TEST(Actions, KeyboardCursorsWrapAndWaitEightTicks) {
    GameRun run = eqtest::ToEquipment("keys", eqtest::LocalProfile(),
                                      std::string(kToActions) +
                                          "keydown RIGHT\nwait 30\nkeyup RIGHT\nwait 10\n"
                                          "keydown NUMPAD6\nwait 22\nkeyup NUMPAD6\nwait 10\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    struct Step {
        int cell;
        unsigned tick;
    };
    auto steps = [&](const std::string& grid) {
        std::vector<Step> out;
        for (const std::string& line : run.Lines("actions: " + grid + " key cell ")) {
            Step s{};
            EXPECT_EQ(std::sscanf(line.c_str(), "%d at tick %u", &s.cell, &s.tick), 2) << line;
            out.push_back(s);
        }
        return out;
    };
    std::vector<Step> lance = steps("lance"), shield = steps("shield");
    ASSERT_EQ(lance.size(), 4u) << run.r.err;
    ASSERT_EQ(shield.size(), 3u) << run.r.err;
    const int lanceCells[] = {1, 2, 3, 0}, shieldCells[] = {1, 2, 0};
    for (size_t i = 0; i < lance.size(); ++i) {
        EXPECT_EQ(lance[i].cell, lanceCells[i]) << i;
        if (i > 0) {
            EXPECT_EQ(lance[i].tick - lance[i - 1].tick, 8u) << i;
        }
    }
    for (size_t i = 0; i < shield.size(); ++i) {
        EXPECT_EQ(shield[i].cell, shieldCells[i]) << i;
        if (i > 0) {
            EXPECT_EQ(shield[i].tick - shield[i - 1].tick, 8u) << i;
        }
    }
    // The keys pressed the cells: the last of each is what the pass holds.
    auto turn = run.LastTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->LanceAim[0], 0);
    EXPECT_EQ(turn->ShieldCell[0], 0);
}

TEST(Actions, StanceScalesTheBars) {
    GameRun run = eqtest::ToEquipment("stance", eqtest::LocalProfile(),
                                      std::string(kToActions) +
                                          "wait 20\npress stance0\nwait 30\nscreenshot attack\n"
                                          "press stance2\nwait 30\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    std::vector<std::string> targets = run.Lines("actions: bar targets ");
    ASSERT_EQ(targets.size(), 3u) << run.r.err;
    EXPECT_EQ(targets[0], "10 8 20");
    EXPECT_EQ(targets[1], "12 9.6 16");
    EXPECT_EQ(targets[2], "8 6.4 24");
    // Each shown value comes to rest at the first whole step at or above its target,
    // and the bar is one pixel longer: 12 -> 13, 9.6 -> 11, 16 -> 17.
    Frame f = Load(run, "attack");
    EXPECT_EQ(RunLength(f, 150, 124, kGreen), 13);
    EXPECT_EQ(RunLength(f, 150, 139, kGreen), 11);
    EXPECT_EQ(RunLength(f, 150, 154, kGreen), 17);
    eqtest::KeepFrame(run, "attack", "actions_attack");
}

TEST(Actions, NextOnlyForAWholeStrategy) {
    GameRun run = eqtest::ToEquipment("next", eqtest::LocalProfile(),
                                      std::string(kToActions) + SetPass(0, 5, 0) +
                                          SetPass(1, 10, 5) + SetPass(2, 3, 15) +
                                          SetPass(3, 12, 9) + "move 0 150\nwait 4\ndump-gui\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_FALSE(eqtest::LastDumpActive(run, "buttonTwo"));
    EXPECT_EQ(run.r.err.find("Click Next to continue"), std::string::npos);
    auto turn = run.LastTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->Stance, (std::array<uint8_t, 4>{0, 0, 0, 0}));  // not written yet
}

TEST(Actions, AScriptedStrategyEndsInTheTurnRecordAndSurvivesGoingBack) {
    const std::string strategy = "wait 10\npress lance1\nwait 8\n" + std::string(kToActions) +
                                 SetPass(0, 5, 0) + SetPass(1, 10, 5) + SetPass(2, 3, 15) +
                                 SetPass(3, 12, 9) + "press stance2\nwait 8\ndump-gui\n";
    GameRun run =
        eqtest::ToEquipment("strategy", WellEquipped(),
                            strategy +
                                "press buttonOne\nwait 8\npress buttonTwo\nwait 8\ndump-gui\n"
                                "press buttonTwo\nwait 8\npress cryText\nwait 5\n"
                                "type Huzzah for me\nwait 3\npress buttonTwo\nwait 8\n"
                                "await-send\nwait 4\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("actions: prompt \"Click Next to continue\""), std::string::npos);

    cv::TurnRecord expected;
    expected.LanceSlot = 1;
    expected.LanceAim = {5, 10, 3, 12};
    expected.ShieldCell = {0, 5, 10, 9};
    expected.Stance = {2, 2, 2, 2};
    auto first = run.Turn(0), last = run.LastTurn();
    ASSERT_TRUE(first && last) << run.r.err;
    EXPECT_EQ(first->Bytes(), expected.Bytes());
    EXPECT_EQ(last->Bytes(), expected.Bytes());
    // Entered again, the screen shows the same plan: Next at once, the stance selected.
    EXPECT_TRUE(eqtest::LastDumpActive(run, "buttonTwo"));
    EXPECT_EQ(eqtest::LastDumpFlags(run, "stance2") & 2u, 2u);  // selected
    EXPECT_EQ(eqtest::LastDumpFlags(run, "stance0") & 2u, 0u);
    // Next leads on to the victory cry, and from there the response is sent with it.
    EXPECT_NE(run.r.err.find("state: 7 -> 16"), std::string::npos);
    ASSERT_NE(run.r.err.find("state: 16 -> 8"), std::string::npos) << run.r.err;
    const std::string sent = cvtest::ReadFile(run.dir + "challenge.cvdft");
    cv::ChunkFile file;
    const std::vector<uint8_t> bytes(sent.begin(), sent.end());
    ASSERT_EQ(file.ReadFromBuffer(bytes), bytes.size());
    const cv::Chunk* turn = file.FindChunk(cv::kChunkGameData);
    ASSERT_TRUE(turn && turn->HasData());
    expected.Type = cv::kGameResponse;
    expected.VictoryCry.Set("Huzzah for me");
    const auto want = expected.Bytes();
    EXPECT_EQ(turn->data, std::vector<uint8_t>(want.begin(), want.end()));
}

TEST(Actions, AModdedFileWithFewerBoxesIsSafe) {
    // One stance box and two passes, each box that is gone taken out whole.
    const std::string shipped = cvtest::ReadFile(std::string(CV_BASE_DIR) + "/brc/actions.brc");
    auto removed = [&](const std::string& box) {
        const size_t at = shipped.find("\tRADIOBOX " + box + "\n");
        const size_t end = shipped.find("\tEND\n", at);
        EXPECT_NE(at, std::string::npos) << box;
        return std::pair(shipped.substr(at, end + 5 - at), std::string());
    };
    const std::string install = eqtest::ModdedInstall(
        "few_boxes", "actions.brc",
        {removed("stance1"), removed("stance2"), removed("pass2"), removed("pass3")});
    GameRun run = eqtest::ToEquipment(
        "few_boxes", eqtest::ProfilesImage(eqtest::LocalProfile()),
        std::string(kToActions) + SetPass(0, 1, 1) + SetPass(1, 2, 2) + "press stance0\nwait 8\n" +
            "press buttonOne\nwait 8\npress buttonTwo\nwait 8\ndump-gui\n",
        install);
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_FALSE(eqtest::LastDumpActive(run, "buttonTwo"));
    auto turn = run.LastTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->LanceAim[1], 2);
}

}  // namespace
