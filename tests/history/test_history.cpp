// The match history: the index as written and read (bounds, damage), the store's order,
// filter and record, and headless runs that keep results as they come and watch one again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_png.h"
#include "game/services/history.h"
#include "support/screen_run.h"

namespace {

namespace fs = std::filesystem;
using cv::HistoryEntry;
using cv::MatchHistory;

// The local player's address. ResultBytes puts it first in each file, which makes it player 0, and
// the headless runs give it the one profile they write.
constexpr const char* kHere = "knight@here.example";

// Reference, points, hash and file name all follow n, so entries with a different n never compare
// equal and a mixed-up order shows in a comparison of whole vectors.
HistoryEntry Entry(int64_t when, const std::string& opponent, uint8_t outcome, int n) {
    HistoryEntry e;
    e.received = when;
    e.reference = 1000 + n;
    e.outcome = outcome;
    e.local = 0;
    e.points = n;
    e.hash = 77u + static_cast<uint64_t>(n);
    e.opponent = opponent;
    e.file = "20260601-120000-" + std::to_string(n) + "-x.cvdft";
    return e;
}

// A result file's bytes: the local player is player 0; winner 0, 1 or -1 (drawn).
std::vector<uint8_t> ResultBytes(const std::string& dir, const std::string& rival, int winner,
                                 int32_t reference, uint16_t points,
                                 std::optional<int32_t> queued = std::nullopt) {
    cv::ResultRecord r = cvtest::Result("a forfeit");
    // Clears the impacts of passes 1 to 4 and levels the stamina at 20 for both players, so that
    // what decides the match is set below and does not come from the sample record.
    for (int p = 1; p <= 4; ++p)
        for (int i = 0; i < 2; ++i) {
            r.Pass(p, i).Impact = 0;
            r.Pass(p, i).StaminaAfter = 20;
        }
    // Winner 0 puts the impact on player 1 and winner 1 puts it on player 0. A drawn match must
    // skip this line, as -1 would give player index 2, and there are only players 0 and 1.
    if (winner >= 0) r.Pass(1, 1 - winner).Impact = 120;  // the loser is thrown in pass 1
    // The rival gets one point more than the local player, so an entry that took the wrong
    // player's points is caught: 30 for player 0 comes with 31 for player 1.
    r.Points = {points, static_cast<uint16_t>(points + 1)};
    cvtest::Received f =
        cvtest::File(cvtest::kNormalGame, kHere, rival, cvtest::Vec(r.Bytes()), queued);
    // The reference is in the name, so several results can lie in one folder and a headless run
    // can open a given one, such as r101.cvdft.
    const std::string path = dir + "r" + std::to_string(reference) + ".cvdft";
    EXPECT_TRUE(cvtest::WriteReceived(path, f));
    std::string text = cvtest::ReadFile(path);
    // The reference lives in FILEINFO at 329.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The finished file is taken apart again to set its reference, since File is not given one.
    // Writing it through ChunkFile keeps the container whole around the changed chunk.
    cv::ChunkFile file;
    file.ReadFromBuffer(bytes);
    cv::Chunk* info = file.FindChunk(cv::kChunkFileInfo);
    EXPECT_NE(info, nullptr);
    // A function that returns a value cannot use ASSERT_NE, and EXPECT_NE carries on after a
    // failure, so the null check is repeated here.
    if (info) cv::PutS32(std::span<uint8_t>(info->data), 329, reference);
    bytes = file.WriteToVector();
    // The patched bytes replace the first version on disk. The headless runs open the file and the
    // store tests take the returned bytes, so both must carry the same reference.
    cvtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return bytes;
}

// Tells Load which player is the local one. It can ignore both arguments because ResultBytes
// always puts the local player first, and it agrees with the 0 the tests pass to Keep.
int LocalIsZero(const std::string&, const std::string&) {
    return 0;
}

TEST(HistoryIndex, ThousandsOfEntriesRoundTripAndOpen) {
    std::vector<HistoryEntry> entries;
    // Seven rivals and three outcomes take turns. As 7 and 3 share no factor, each rival meets
    // every outcome.
    for (int i = 0; i < 5000; ++i)
        entries.push_back(Entry(1700000000 + i, "rival" + std::to_string(i % 7), i % 3, i));
    const std::vector<uint8_t> image = cv::EncodeHistoryIndex(entries);
    ASSERT_EQ(image.size(), cv::kHistoryHeaderSize + 5000 * cv::kHistoryEntrySize);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "CVHI");
    std::vector<HistoryEntry> back;
    std::string why;
    ASSERT_TRUE(cv::DecodeHistoryIndex(image, back, why)) << why;
    EXPECT_EQ(back, entries);

    const std::string dir = cvtest::TempDir("history_many");
    cvtest::WriteFile(dir + "index.bin", std::string(image.begin(), image.end()));
    MatchHistory h(dir);
    std::string notice;
    // None of the files named by these entries exists in the folder. A whole index is enough for
    // Load, which must neither drop the entries nor give a notice.
    h.Load(LocalIsZero, notice);
    EXPECT_EQ(notice, "");
    ASSERT_EQ(h.Entries().size(), 5000u);
    const std::vector<size_t> order = h.NewestFirst("RIVAL3");
    ASSERT_FALSE(order.empty());
    // The newest entry of rival3 is the highest i below 5000 with i % 7 == 3. (4999 - 3) % 7 is 5,
    // so i is 4994 and the reference 5994. The filter was typed in capitals, so it must ignore
    // case.
    EXPECT_EQ(h.Entries()[order.front()].reference, 1000 + 4999 - (4999 - 3) % 7);
    const cv::HistoryRecord r = h.RecordAgainst("rival3");
    // The record and the filter must pick the same entries: each of them counts once, as won, lost
    // or drawn.
    EXPECT_EQ(r.won + r.lost + r.drawn, static_cast<int>(order.size()));
}

TEST(HistoryIndex, DamageIsRefusedWithItsReason) {
    const std::vector<HistoryEntry> one = {Entry(1, "rival", 0, 1)};
    const std::vector<uint8_t> good = cv::EncodeHistoryIndex(one);
    struct Case {
        const char* name;
        // A plain function pointer is enough as long as the lambdas capture nothing.
        void (*damage)(std::vector<uint8_t>&);
        const char* why;
    };
    // The offsets follow the layout on disk: the header takes 12 bytes, and within an entry the
    // outcome is at 12, the opponent at 28 to 91 and the file name from 92. Filling all 64 bytes
    // of the opponent leaves no terminator. The 11 bytes copied for the path are its 10 characters
    // and the closing zero. A change of layout must move these numbers too.
    const Case cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a history index"},
        {"version", [](std::vector<uint8_t>& b) { b[4] = 9; }, "version 9"},
        {"huge count", [](std::vector<uint8_t>& b) { b[11] = 0x7F; }, "claims"},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, "bytes long"},
        {"unterminated name",
         [](std::vector<uint8_t>& b) { std::fill(b.begin() + 12 + 28, b.begin() + 12 + 92, 'a'); },
         "entry 1 is damaged"},
        {"path in the index",
         [](std::vector<uint8_t>& b) { std::memcpy(b.data() + 12 + 92, "../x.cvdft", 11); },
         "entry 1 is damaged"},
        {"bad outcome", [](std::vector<uint8_t>& b) { b[12 + 12] = 7; }, "entry 1 is damaged"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the reason reported belongs to that damage alone.
        std::vector<uint8_t> b = good;
        c.damage(b);
        std::vector<HistoryEntry> out;
        std::string why;
        EXPECT_FALSE(cv::DecodeHistoryIndex(b, out, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        // A refused index must hand back no entries, not even those read before the damage was
        // found.
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST(HistoryStore, KeepsInOrderFiltersRecordsAndRemoves) {
    const std::string dir = cvtest::TempDir("history_store");
    // The store has a folder of its own, apart from the result files that ResultBytes leaves in
    // dir.
    const std::string folder = dir + "history/";
    MatchHistory h(folder);
    std::string error;
    const auto a = ResultBytes(dir, "rival@a.example", 0, 11, 30);
    const auto b = ResultBytes(dir, "rival@b.example", 1, 12, 20);
    const auto c = ResultBytes(dir, "Rival@A.example", -1, 13, 10);
    ASSERT_TRUE(h.Keep(a, 0, 1000, error)) << error;
    ASSERT_TRUE(h.Keep(b, 0, 2000, error)) << error;
    ASSERT_TRUE(h.Keep(c, 0, 2000, error)) << error;  // the same second: kept later, newer
    ASSERT_TRUE(h.Keep(a, 0, 3000, error)) << error;  // already kept: not twice
    ASSERT_EQ(h.Entries().size(), 3u);
    // The name is made of the time received, the reference and the opponent. 1000 seconds after
    // the start of 1970 is 00:16:40 UTC. Keeping the same match again at 3000 has not changed it.
    EXPECT_EQ(h.Entries()[0].file, "19700101-001640-11-rival@a.example.cvdft");

    std::vector<int32_t> refs;
    // NewestFirst gives positions in Entries(), not entries, so each one is looked up.
    for (size_t i : h.NewestFirst()) refs.push_back(h.Entries()[i].reference);
    EXPECT_EQ(refs, (std::vector<int32_t>{13, 12, 11}));
    refs.clear();
    for (size_t i : h.NewestFirst("rival@a.example")) refs.push_back(h.Entries()[i].reference);
    EXPECT_EQ(refs, (std::vector<int32_t>{13, 11}));
    // Two spellings of one address count as one opponent, shown as the newer match 13 spells it.
    EXPECT_EQ(h.Opponents(), (std::vector<std::string>{"Rival@A.example", "rival@b.example"}));
    const cv::HistoryRecord r = h.RecordAgainst("RIVAL@a.example");
    EXPECT_EQ(r.won, 1);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.drawn, 1);
    EXPECT_EQ(h.RecordAgainst("rival@b.example").lost, 1);
    EXPECT_EQ(h.Entries()[0].points, 30);

    // What was written reads back the same.
    MatchHistory again(folder);
    std::string notice;
    // Nothing was saved by hand: Keep itself must have brought the index on disk up to date.
    again.Load(LocalIsZero, notice);
    EXPECT_EQ(notice, "");
    EXPECT_EQ(again.Entries(), h.Entries());

    // The path is taken before Remove, because afterwards position 1 holds the next entry.
    const std::string gone = h.PathOf(h.Entries()[1]);
    ASSERT_TRUE(h.Remove(1, error)) << error;
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(h.Entries().size(), 2u);
}

TEST(HistoryStore, DamagedIndexIsMadeAgainAndDamagedFilesLeftOut) {
    const std::string dir = cvtest::TempDir("history_damaged");
    const std::string folder = dir + "history/";
    std::string error, notice;
    {
        // The first store goes out of scope before its files are spoiled, so the one below knows
        // only what is on disk.
        MatchHistory h(folder);
        ASSERT_TRUE(h.Keep(ResultBytes(dir, "rival@a.example", 0, 21, 5), 0, 1000, error));
        ASSERT_TRUE(h.Keep(ResultBytes(dir, "rival@b.example", 1, 22, 6), 0, 2000, error));
    }
    cvtest::WriteFile(folder + "index.bin", "CVHI garbage");
    // The name has the form of a kept match but the content does not, so the file is tried, left
    // out and counted in the notice.
    cvtest::WriteFile(folder + "19700101-010000-99-x.cvdft", "not a data file");
    MatchHistory h(folder);
    h.Load(LocalIsZero, notice);
    EXPECT_NE(notice.find(folder + "index.bin was damaged"), std::string::npos) << notice;
    EXPECT_NE(notice.find("from the 2 kept matches; 1 damaged files were left out"),
              std::string::npos)
        << notice;
    ASSERT_EQ(h.Entries().size(), 2u);
    EXPECT_EQ(h.Entries()[1].reference, 22);
    // The outcome is worked out again from the kept file: player 1 won and the local player is 0,
    // so the match was lost.
    EXPECT_EQ(h.Entries()[1].outcome, cv::kHistoryLost);
    // The index made again is whole: the next load is quiet.
    MatchHistory next(folder);
    // notice still holds the text of the load before, so this also checks that a quiet load
    // empties it.
    next.Load(LocalIsZero, notice);
    EXPECT_EQ(notice, "");
    EXPECT_EQ(next.Entries(), h.Entries());
}

// --- headless runs ---

// Launches the game on a received file and quits at once: the result is kept on receipt.
cvtest::RunResult Receive(const std::string& dir, const std::string& file,
                          const std::string& clock) {
    // The clock given here becomes the time received that the history lists.
    return cvtest::RunHeadless("wait 5\nquit\nwait 2\n", dir,
                               {"--clock", clock, "--frames", dir, file});
}

// Three results received in turn, then the history from the titles.
struct HistoryRun {
    std::string dir;
    cvtest::RunResult r;
};

// Runs the game once for each result and then once more to open the history, all on one folder, so
// the matches must last from run to run. The script is put straight before "quit" and has to end
// with a newline unless it is empty.
HistoryRun ThreeReceivedThen(const std::string& name, const std::string& script) {
    HistoryRun run;
    run.dir = cvtest::TempDir("history_" + name);
    cvtest::WriteFile(run.dir + "profiles.cfg", cvtest::ProfilesImage({{kHere, "Sir Here"}}));
    ResultBytes(run.dir, "rival@one.example", 0, 101, 40, 3);
    ResultBytes(run.dir, "rival@two.example", 1, 102, 25, 5);
    ResultBytes(run.dir, "rival@one.example", -1, 103, 15, 7);
    EXPECT_EQ(Receive(run.dir, run.dir + "r101.cvdft", "2026-06-01 10:00").exitCode, 0);
    EXPECT_EQ(Receive(run.dir, run.dir + "r102.cvdft", "2026-06-02 10:00").exitCode, 0);
    EXPECT_EQ(Receive(run.dir, run.dir + "r103.cvdft", "2026-06-03 10:00").exitCode, 0);
    run.r = cvtest::RunHeadless(std::string("wait 160\nclick left 100 150\nwait 25\n") +
                                    "press buttonHistory\nwait 5\n" + script + "quit\nwait 2\n",
                                run.dir, {"--clock", "2026-06-04 10:00", "--frames", run.dir});
    return run;
}

TEST(HistoryScreen, ResultsReceivedInTurnListNewestFirstWithTheirOutcomes) {
    HistoryRun run = ThreeReceivedThen("list",
                                       "screenshot list\ndump-gui\ndump-texts\n"
                                       "press filterButton\nwait 8\ndump-texts\n"
                                       "screenshot filtered\n");
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("state: 1 -> 20"), std::string::npos);
    // The GUI is dumped once, before the filter button is pressed, so these rows are the full
    // list.
    const std::string row1 = cvtest::Caption(run.r.err, "row1");
    const std::string row2 = cvtest::Caption(run.r.err, "row2");
    const std::string row3 = cvtest::Caption(run.r.err, "row3");
    EXPECT_EQ(row1, "2026-06-03 10:00   rival@one.example   Drawn   15 points");
    EXPECT_EQ(row2, "2026-06-02 10:00   rival@two.example   Lost   25 points");
    EXPECT_EQ(row3, "2026-06-01 10:00   rival@one.example   Won   40 points");
    EXPECT_FALSE(cvtest::Active(run.r.err, "row4"));
    const std::vector<std::string> texts = cvtest::ShownTexts(run.r.err);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3 matches"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Won 1  Lost 0  Drawn 1"), texts.end());
    EXPECT_TRUE(fs::exists(run.dir + "list.png"));
}

// From the playback's first tick: on to the start of pass 2, the pointer out of the way.
constexpr const char* kTwoSteps = "move 350 40\nwait 10\nkey N\nwait 8\nkey N\nwait 8\n";

TEST(HistoryScreen, WatchingAgainAppliesNoProfileUpdateTwice) {
    const std::string watch = std::string("press row2\nwait 8\npress watchButton\nwait 3\n") +
                              kTwoSteps + "screenshot again\n";
    HistoryRun run = ThreeReceivedThen("watch", "");
    // Read after all three results have been applied, so a difference later can only come from
    // watching again.
    const std::string before = cvtest::ReadFile(run.dir + "profiles.cfg");
    run.r = cvtest::RunHeadless(std::string("wait 160\nclick left 100 150\nwait 25\n") +
                                    "press buttonHistory\nwait 5\n" + watch + "quit\nwait 2\n",
                                run.dir, {"--clock", "2026-06-04 10:00", "--frames", run.dir});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("state: 20 -> 9"), std::string::npos) << run.r.err;
    EXPECT_NE(run.r.err.find("incoming: code 0 type 3"), std::string::npos);
    EXPECT_EQ(cvtest::ReadFile(run.dir + "profiles.cfg"), before);
    // Not kept a second time either.
    EXPECT_EQ(fs::file_size(run.dir + "history/index.bin"),
              cv::kHistoryHeaderSize + 3 * cv::kHistoryEntrySize);

    // The second match as first watched, at the same point: the same picture.
    const std::string first = cvtest::TempDir("history_first");
    // A new folder with the same profile and no history, so match 102 is played here as a newly
    // received file.
    cvtest::WriteFile(first + "profiles.cfg", cvtest::ProfilesImage({{kHere, "Sir Here"}}));
    fs::copy_file(run.dir + "r102.cvdft", first + "r102.cvdft");
    cvtest::RunResult f = cvtest::RunHeadless(
        "wait 160\nclick left 100 150\nwait 25\npress buttonOne\nwait 8\npress buttonTwo\n"
        "wait 1\n" +
            std::string(kTwoSteps) + "screenshot first\nquit\nwait 2\n",
        first, {"--clock", "2026-06-04 10:00", "--frames", first, first + "r102.cvdft"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(cv::ReadPngRgb(first + "first.png", w, h, a));
    ASSERT_TRUE(cv::ReadPngRgb(run.dir + "again.png", w2, h2, b));
    // The loop below indexes both pictures by the size of the first, so a difference in size must
    // stop the test here.
    ASSERT_EQ(a.size(), b.size());
    // Below the console's top bar: its banner animates by the program's own clock.
    int differ = 0, top = h, bottom = -1;
    // Starts at row 64 of a picture 700 pixels wide with three bytes to a pixel: byte 134400 is
    // pixel 44800, and 44800 / 700 is 64.
    for (size_t i = 64 * 700 * 3; i < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
            ++differ;
            const int y = static_cast<int>(i / 3) / w;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // The range of rows is there for the failure message, to show where on the screen the pictures
    // part.
    EXPECT_EQ(differ, 0) << "rows " << top << " to " << bottom << " of " << first
                         << "first.png and " << run.dir << "again.png";
}

TEST(HistoryScreen, ADamagedIndexIsToldAndMadeAgain) {
    HistoryRun run = ThreeReceivedThen("damaged", "");
    // The magic is right but the file ends before the 12 bytes of a header, so it is refused as
    // damaged.
    cvtest::WriteFile(run.dir + "history/index.bin", "CVHI\1\0");
    run.r = cvtest::RunHeadless(
        "wait 160\nclick left 100 150\nwait 25\npress buttonHistory\n"
        "wait 5\ndump-gui\nquit\nwait 2\n",
        run.dir, {"--clock", "2026-06-04 10:00"});
    ASSERT_EQ(run.r.exitCode, 0) << run.r.err;
    EXPECT_NE(run.r.err.find("[Match History] The history index " + run.dir +
                             "history/index.bin was damaged"),
              std::string::npos)
        << run.r.err;
    // The newest match still comes first with its outcome, although the index that listed it was
    // lost: the list was made again from the kept files.
    EXPECT_NE(cvtest::Caption(run.r.err, "row1").find("rival@one.example   Drawn"),
              std::string::npos);
}

}  // namespace
