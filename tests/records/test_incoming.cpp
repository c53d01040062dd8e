/*
 * Checks how a received chunk file is read into the match context, the profile store, the settings
 * and the advert picture. Small builders lay out the bytes of each chunk, WriteChunkFile joins
 * them into a file, and the reader's effect is then compared field by field. The IncomingTest
 * cases call the reader inside the test process, where match, profiles and settings are globals,
 * so the fixture resets them before each case. The IncomingProcess cases start the whole game
 * instead and judge it by its exit code, its error output and the files it leaves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/envelope.h"
#include "cvdf/fixture_bytes.h"
#include "cvdf/profile_fixtures.h"
#include "cvdf/records.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/services/incoming.h"
#include "game/services/settings.h"
#include "support/run_game.h"

namespace {

using rectest::Fixture;

std::string AsString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Lays out a FILEINFO chunk: the mark with its zero byte at 0, the game id at 5, the reference at
// 329 and two address fields of 64 bytes at 333 and 397. Whatever isn't set stays zero. Game ids 8
// and 11 are accepted by the reader, and 9 serves as the foreign one.
std::vector<uint8_t> FileInfo(int32_t gameId, int32_t reference, const std::string& player0,
                              const std::string& player1) {
    std::vector<uint8_t> info(cv::FileInfo::kSize, 0);
    std::memcpy(info.data(), "CVDF", 5);
    cv::PutS32(info, 5, gameId);
    cv::PutText(info, 9, 64, "Corvane Tiltmatch!");
    cv::PutS32(info, 329, reference);
    // Written raw: a test may hand in an address that fills its field.
    std::memcpy(info.data() + 333, player0.data(), std::min<size_t>(player0.size(), 64));
    // The cap of 64 keeps a long address inside its field. One of exactly 64 characters leaves no
    // terminating zero, which is the case the challenge test wants.
    std::memcpy(info.data() + 397, player1.data(), std::min<size_t>(player1.size(), 64));
    return info;
}

// A quoted text with @N fills a field of N bytes, so the record is 4 + 128 + 16 + 1 + 32 = 181
// bytes long. The first byte is the type, 1 for a challenge. The number right after the tourney
// name is the round, 2, stored low byte first.
std::vector<uint8_t> ChallengeData() {
    return Fixture(
        "01 00 05 02 \"Spring Tourney\"@128 02000000 04000000 01000000 03000000 01"
        " \"Your horse\"@32");
}

// A result is type 3 in its first byte. A cup name and a round are set here, yet the reader is
// expected to report that this is no tournament, so neither of those may be what decides it.
std::vector<uint8_t> ResultData() {
    std::vector<uint8_t> d(cv::ResultRecord::kSize, 0);
    d[0] = 3;
    d[2] = 4;                  // knight 0's character
    cv::PutS32(d, 114, 1234);  // points total
    cv::PutText(d, 203, 128, "Autumn Cup");
    cv::PutS32(d, 203 + 128, 3);  // round
    cv::PutText(d, 348, 32, "A ham");
    return d;
}

// The header takes 164 bytes: the link at 32, the picture's length at 160, then the picture
// itself. The length is a separate argument so that a test can claim more or fewer bytes than the
// chunk holds.
std::vector<uint8_t> Banner(const std::string& link, uint32_t length, const std::string& picture) {
    std::vector<uint8_t> b(164 + picture.size(), 0);
    cv::PutText(b, 32, 128, link);
    cv::PutU32(b, 160, length);
    for (size_t i = 0; i < picture.size(); ++i) b[164 + i] = static_cast<uint8_t>(picture[i]);
    return b;
}

// The fixture tests name the ids by constants; the process tests write the bare numbers: 1 for the
// file info, 3 for the confirmation, 5 for the banner and 6 for the game data.
struct ChunkEntry {
    int32_t id;
    std::vector<uint8_t> data;
};

// Chunks are written in the order given, with the end chunk last. An entry without data becomes a
// chunk of size 0, which the reader must treat like a missing one. The ASSERT leaves this function
// only, not the test that called it, and it is the reason for the void return type.
void WriteChunkFile(const std::string& path, const std::vector<ChunkEntry>& chunks) {
    cv::ChunkFile f;
    for (const auto& c : chunks)
        f.AddChunk(c.id, 1, static_cast<uint32_t>(c.data.size()),
                   c.data.empty() ? nullptr : c.data.data());
    f.AddEndChunk();
    ASSERT_EQ(f.WriteToFile(path), 1);
}

// The whole chunk is 37 bytes, the last four being the queued count, so a chunk cut by a single
// byte no longer holds that number.
std::vector<uint8_t> ConfirmationChunk(const std::string& alias, uint32_t counter, int32_t queued) {
    std::vector<uint8_t> d(37, 0);
    cv::PutText(d, 0, 21, alias);
    cv::PutU32(d, 21, counter);
    cv::PutS32(d, 33, queued);
    return d;
}

// Eight items of 72 bytes fill the first 576, each starting with a number and followed by a name
// of 64 at offset 4. Only the first item is named. After the items come the character at 576 and
// the level in the very last byte, 581.
std::vector<uint8_t> EquipmentChunk(uint8_t level) {
    std::vector<uint8_t> d(582, 0);
    for (int i = 0; i < 8; ++i) cv::PutS32(d, i * 72, i % 2 ? 255 : 1);
    cv::PutText(d, 4, 64, "Ash Lance");
    d[576] = 2;
    d[581] = level;
    return d;
}

// Gives each test its own directory, named after the test, with a base part for shipped files and
// a user part for written ones.
class IncomingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = cvtest::TempDir(std::string("incoming_") + info->name());
        cv::SetBaseDir(dir_ + "base/");
        cv::SetUserDir(dir_ + "user/");
        // The default picture and the old advert have different contents, so a look at advert.mng
        // tells whether the reader copied the default, took the received picture or left the file
        // alone.
        cvtest::WriteFile(dir_ + "base/gfx/banner/default.mng", "DEFAULT-MNG");
        cvtest::WriteFile(dir_ + "user/gfx/banner/advert.mng", "OLD-ADVERT");
        // These objects outlive a test. Without the reset, a banner link, a profile or a queue
        // count from the test before could make this one pass or fail.
        cv::Settings() = cv::ProgramSettings();
        cv::FreeProfiles();
        cv::Profiles().ChallengesQueued = 0;
        cv::Match().ResetAsNoFile();
    }
    void TearDown() override { cv::FreeProfiles(); }

    // A profiles.cfg whose profile 0 is knight@one.example and profile 1 two@b.example.
    void WriteProfiles() const {
        // Has to come before the read, because the reader loads the store from this file first. A
        // test that leaves it out works without any profiles.
        cvtest::WriteFile(dir_ + "user/profiles.cfg",
                          AsString(Fixture(rectest::TwoProfilesFixture())));
    }
    std::string File() const { return dir_ + "received.cvdft"; }
    std::string Advert() const { return cvtest::ReadFile(dir_ + "user/gfx/banner/advert.mng"); }

    // Writes the chunks, reads them back through the game and returns the result code, 0 when the
    // file was taken. Standard error is captured around the read alone and handed out on request;
    // the result's text stays in reason_ for the test to inspect.
    int Read(const std::vector<ChunkEntry>& chunks, std::string* messages = nullptr) {
        WriteChunkFile(File(), chunks);
        ::testing::internal::CaptureStderr();
        cv::Result r = cv::ReadIncomingFile(File());
        std::string err = ::testing::internal::GetCapturedStderr();
        if (messages) *messages = err;
        reason_ = r.text;
        return r.code;
    }
    std::string dir_;
    std::string reason_;  // the text of the last read's result
};

// An empty path stands for a start without a file. That is a success, not a refusal: the match
// gets a turn record to play with, type 0 and reference 0.
TEST_F(IncomingTest, NoFileUsesTheDefaultBanner) {
    WriteProfiles();
    EXPECT_EQ(cv::ReadIncomingFile("").code, 0);
    const cv::MatchContext& m = cv::Match();
    EXPECT_EQ(m.GameDataType, 0);
    ASSERT_NE(m.Turn, nullptr);
    EXPECT_EQ(m.GameReference, 0);
    EXPECT_EQ(Advert(), "DEFAULT-MNG");
    EXPECT_EQ(cv::Settings().bannerLink, cv::Settings().DefaultBannerLink());
    EXPECT_EQ(cv::FilledProfileCount(), 2);  // loaded first, whatever follows
}

// Without a default to copy, the old advert still may not survive. The file stays in place but is
// emptied.
TEST_F(IncomingTest, MissingDefaultBannerWritesAnEmptyAdvert) {
    std::remove((dir_ + "base/gfx/banner/default.mng").c_str());
    EXPECT_EQ(cv::ReadIncomingFile("").code, 0);
    EXPECT_TRUE(cvtest::FileExists(dir_ + "user/gfx/banner/advert.mng"));
    EXPECT_EQ(Advert(), "");
}

TEST_F(IncomingTest, ChallengeFillsTheMatchContext) {
    WriteProfiles();
    std::string name0(64, 'c');  // fills its field: cut to 63
    int code = Read({{cv::kChunkFileInfo, FileInfo(11, -5, name0, "TWO@b.example")},
                     {cv::kChunkGameData, ChallengeData()},
                     {cv::kChunkProfileConfirmation, ConfirmationChunk("Sir Two", 9, 4)},
                     {cv::kChunkEquipmentUpdate, EquipmentChunk(3)},
                     {cv::kChunkAdvertBanner, Banner("http://ads.example/x", 5, "MNG!!")}});
    EXPECT_EQ(code, 0);
    const cv::MatchContext& m = cv::Match();
    EXPECT_EQ(m.GameDataType, 1);
    EXPECT_EQ(m.IsTournament, 1);
    EXPECT_EQ(m.GameReference, -5);
    // The name keeps 63 of its 64 characters, as the last place is needed for the terminating
    // zero.
    EXPECT_EQ(m.PlayerNames[0].View(), std::string(63, 'c'));
    EXPECT_EQ(m.PlayerNames[1].View(), "TWO@b.example");
    ASSERT_NE(m.Challenge, nullptr);
    auto bytes = m.Challenge->Bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), ChallengeData());
    // The tournament pointer leads into the challenge record itself and is no copy, so it is good
    // only as long as that record is. The result test checks the same for its own record.
    EXPECT_EQ(m.Tournament, &m.Challenge->Tournament);
    EXPECT_EQ(m.Tournament->Round, 2);
    ASSERT_NE(m.Turn, nullptr);
    // A challenge comes with a blank turn, equal to a newly made one, for the player to fill in. A
    // result leaves the turn null, since there is nothing left to play.
    EXPECT_EQ(m.Turn->Bytes(), cv::TurnRecord().Bytes());
    EXPECT_EQ(m.Result, nullptr);
    // Chunks 3 and 4 went to the challenged player's profile (player 1, slot 1).
    const cv::Profile& two = *cv::Profiles().Slots[1];
    EXPECT_EQ(two.Alias.View(), "Sir Two");
    EXPECT_EQ(two.Registered, 1);
    EXPECT_EQ(two.Level, 3);
    EXPECT_EQ(two.Character, 2);
    EXPECT_EQ(two.Equipment[0][0].Name.View(), "Ash Lance");
    EXPECT_EQ(cv::Profiles().ChallengesQueued, 4);
    EXPECT_EQ(cv::Profiles().Slots[0]->Alias.View(), "Sir One");
    // The banner.
    EXPECT_EQ(Advert(), "MNG!!");
    EXPECT_EQ(cv::Settings().bannerLink, "http://ads.example/x");
    // The text handed to the GUI is the link with "0 " in front of it.
    EXPECT_EQ(cv::BannerData(), "0 http://ads.example/x");
}

// The type decides whose profile is updated: a result goes to player 0, where a challenge goes to
// player 1. Both here and there the other address would not do, so mixing up the two shows at
// once.
TEST_F(IncomingTest, ResultFillsTheMatchContext) {
    WriteProfiles();
    int code =
        Read({{cv::kChunkFileInfo, FileInfo(8, 4242, "knight@ONE.example", "else@x.example")},
              {cv::kChunkGameData, ResultData()},
              {cv::kChunkProfileConfirmation, ConfirmationChunk("Sir Won", 1, 0)}});
    EXPECT_EQ(code, 0);
    const cv::MatchContext& m = cv::Match();
    EXPECT_EQ(m.GameDataType, 3);
    EXPECT_EQ(m.IsTournament, 0);
    EXPECT_EQ(m.GameReference, 4242);
    ASSERT_NE(m.Result, nullptr);
    EXPECT_EQ(m.Result->PointsTotal, 1234);
    EXPECT_EQ(m.Result->Knights[0].Character, 4);
    EXPECT_EQ(m.Result->Forfeit.View(), "A ham");
    EXPECT_EQ(m.Tournament, &m.Result->Tournament);
    EXPECT_EQ(m.Tournament->Name.View(), "Autumn Cup");
    EXPECT_EQ(m.Turn, nullptr);
    EXPECT_EQ(m.Challenge, nullptr);
    // Player 0 is profile 0.
    EXPECT_EQ(cv::Profiles().Slots[0]->Alias.View(), "Sir Won");
    // No chunk 5: the default banner.
    EXPECT_EQ(Advert(), "DEFAULT-MNG");
}

// Too much data is accepted where too little is refused. The 0xEE filler behind the record must
// not disturb the fields before it.
TEST_F(IncomingTest, LongerGameDataIsCutToItsRecord) {
    auto data = ResultData();
    data.resize(500, 0xEE);
    ASSERT_EQ(
        Read({{cv::kChunkFileInfo, FileInfo(8, 1, "a@x", "b@x")}, {cv::kChunkGameData, data}}), 0);
    EXPECT_EQ(cv::Match().Result->Forfeit.View(), "A ham");
}

// The updates are well formed and differ from what is stored, so the missing address is the one
// reason to drop them. Comparing the serialized store catches a change in any stored field; the
// queue count is checked separately.
TEST_F(IncomingTest, UpdatesForNobodyHereChangeNoProfile) {
    WriteProfiles();
    ASSERT_EQ(Read({{cv::kChunkFileInfo, FileInfo(8, 1, "a@x.example", "b@x.example")},
                    {cv::kChunkGameData, ResultData()},
                    {cv::kChunkProfileConfirmation, ConfirmationChunk("Someone", 99, 9)},
                    {cv::kChunkEquipmentUpdate, EquipmentChunk(9)}}),
              0);
    // The store is still the file as it was.
    EXPECT_EQ(cv::SerializeProfiles(cv::Profiles()), Fixture(rectest::TwoProfilesFixture()));
    EXPECT_EQ(cv::Profiles().ChallengesQueued, 0);
}

// The addressed player does have a profile, so the length alone decides. A short update is dropped
// with a log line while the rest of the file still counts, hence the result 0.
TEST_F(IncomingTest, ShortUpdateChunksAreIgnored) {
    WriteProfiles();
    auto conf = ConfirmationChunk("Sir Short", 99, 9);
    conf.pop_back();
    auto equip = EquipmentChunk(9);
    equip.pop_back();
    std::string log;
    // Must be on before the read, as the captured text is taken from standard error.
    cv::SetDebugOutput(true);  // the log lines reach standard error too
    ASSERT_EQ(Read({{cv::kChunkFileInfo, FileInfo(8, 1, "x@x", "two@b.example")},
                    {cv::kChunkGameData, ChallengeData()},
                    {cv::kChunkProfileConfirmation, conf},
                    {cv::kChunkEquipmentUpdate, equip}},
                   &log),
              0);
    cv::SetDebugOutput(false);
    const cv::Profile& two = *cv::Profiles().Slots[1];
    // The alias and level are those from the fixture file, so nothing was copied from the part of
    // the chunk that was there.
    EXPECT_EQ(two.Alias.View(), "Two");
    EXPECT_EQ(two.Level, 0);
    EXPECT_EQ(cv::Profiles().ChallengesQueued, 0);
    EXPECT_NE(log.find("Profile confirmation chunk of 36 bytes is too short; ignored"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Equipment update chunk of 581 bytes is too short; ignored"),
              std::string::npos)
        << log;
}

TEST_F(IncomingTest, BannerChunksThatDoNotHoldTheirPictureUseTheDefault) {
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        std::string advert, link;
    };
    auto unterminated = Banner("", 3, "abc");
    // Fills all 128 bytes of the link, 32 to 159, and so leaves no zero to end it.
    std::fill(unterminated.begin() + 32, unterminated.begin() + 160, 'L');
    const std::string def = cv::ProgramSettings().DefaultBannerLink();
    // The header alone is 164 bytes, so 163 is one short. The length near 4 GiB guards the bounds
    // check against wrapping: 0xFFFFFFF0 + 164 in 32 bits comes to 148, less than the 167 bytes of
    // the chunk, and such a sum would let the picture through. A length below the real one is fine
    // and takes just that many bytes.
    const Case cases[] = {
        {"good", Banner("http://a.example", 3, "abc"), "abc", "http://a.example"},
        {"good, trailing bytes", Banner("http://a.example", 2, "abc"), "ab", "http://a.example"},
        {"shorter than its header", std::vector<uint8_t>(163, 0), "DEFAULT-MNG", def},
        {"picture longer than the chunk", Banner("http://a.example", 4, "abc"), "DEFAULT-MNG", def},
        {"length near 4 GiB", Banner("http://a.example", 0xFFFFFFF0u, "abc"), "DEFAULT-MNG", def},
        {"length 0", Banner("http://a.example", 0, ""), "DEFAULT-MNG", def},
        {"link not terminated", unterminated, "DEFAULT-MNG", def},
    };
    for (const auto& c : cases) {
        // Several rows in a row expect the default, so the picture and the link are put back to
        // other values first; otherwise a row could pass on what the one before it left.
        cvtest::WriteFile(dir_ + "user/gfx/banner/advert.mng", "OLD-ADVERT");
        cv::Settings().bannerLink.clear();
        // A bad banner never spoils the file it came in: the result is still 0.
        ASSERT_EQ(Read({{cv::kChunkFileInfo, FileInfo(8, 1, "a@x", "b@x")},
                        {cv::kChunkGameData, ResultData()},
                        {cv::kChunkAdvertBanner, c.chunk}}),
                  0)
            << c.name;
        EXPECT_EQ(Advert(), c.advert) << c.name;
        EXPECT_EQ(cv::Settings().bannerLink, c.link) << c.name;
    }
}

TEST_F(IncomingTest, RefusalResetsTheMatchContext) {
    std::string err;
    // The file info is good and carries reference 777, and only the game data is too short.
    // Whatever was taken over before the failure was found must be undone, down to the names and
    // the reference.
    int code = Read({{cv::kChunkFileInfo, FileInfo(11, 777, "a@x", "b@x")},
                     {cv::kChunkGameData, std::vector<uint8_t>{1, 0, 0}},
                     {cv::kChunkAdvertBanner, Banner("http://a.example", 3, "abc")}},
                    &err);
    EXPECT_EQ(code, cv::kIncomingRefused);
    EXPECT_NE(err.find("[Load Error] Invalid or non-existent game data in CVDF file."),
              std::string::npos)
        << err;
    // The result names the file and the refusal.
    EXPECT_EQ(reason_, File() + ": Invalid or non-existent game data in CVDF file.");
    const cv::MatchContext& m = cv::Match();
    EXPECT_EQ(m.GameDataType, 0);
    EXPECT_EQ(m.GameReference, 0);
    EXPECT_EQ(m.IsTournament, 0);
    EXPECT_TRUE(m.PlayerNames[0].Empty());
    EXPECT_TRUE(m.PlayerNames[1].Empty());
    EXPECT_EQ(m.Challenge, nullptr);
    EXPECT_EQ(m.Tournament, nullptr);
    // After a refusal the match is in the same state as after a start without a file, which
    // includes having a turn record.
    ASSERT_NE(m.Turn, nullptr);
    // The banner of a refused file is not taken: the console shows the default one, not
    // none and not an older file's.
    EXPECT_EQ(Advert(), "DEFAULT-MNG");
    EXPECT_EQ(cv::Settings().bannerLink, cv::Settings().DefaultBannerLink());
}

TEST_F(IncomingTest, RefreshBannerHandsTheLinkToTheGui) {
    std::string element, data;
    // The hook holds references to the two local strings, so it has to be removed before they go
    // out of scope.
    cv::SetRefreshBannerHook([&](std::string_view e, const std::string& d) {
        element = e;
        data = d;
    });
    cv::Settings().bannerLink = "http://b.example/";
    cv::RefreshBanner();
    cv::SetRefreshBannerHook(nullptr);
    EXPECT_EQ(element, "adBanner");
    EXPECT_EQ(data, "0 http://b.example/");
    cv::RefreshBanner();  // no GUI: nothing to do, nothing breaks
}

// Whole-process runs: each bad file gives its message and the game carries on without it.
struct BadFile {
    const char* name;
    std::optional<std::vector<ChunkEntry>> chunks;  // none: the raw text below
    std::string raw;
    const char* message;
};

// Each damaged piece is a good one with a single fault, a byte cut off or a byte changed, and is
// paired with good data elsewhere. The message can then come from that fault alone.
std::vector<BadFile> BadFiles() {
    auto info = FileInfo(11, 99, "a@x.example", "b@x.example");
    auto shortInfo = info;
    shortInfo.pop_back();
    auto wrongMagic = info;
    wrongMagic[3] = 'X';
    auto shortChallenge = ChallengeData();
    shortChallenge.pop_back();
    auto shortResult = ResultData();
    shortResult.pop_back();
    // The 400 bytes are well above the 181 of a challenge, so that the unknown type is what gets
    // reported and not a lack of data.
    auto typed = [](uint8_t t) {
        std::vector<uint8_t> d(400, 0);
        d[0] = t;
        return d;
    };
    const char* notFound = "File does not exist or cannot be found.";
    const char* noInfo = "No FILEINFO chunk in CVDF.";
    const char* notCvdf = "File does not appear to be a valid CVDF format.";
    const char* noData = "Invalid or non-existent game data in CVDF file.";
    const char* badType = "Invalid game type";
    // In the plain text row the header takes 12 bytes, the id at 0 and the size at 8. The text is
    // 40 bytes long with its newline, which leaves the 28 named in the message. The row with an
    // empty FILEINFO gets the message for a missing one, and an empty chunk 6 is reported just
    // like no chunk 6.
    return {
        {"missing", std::nullopt, "", notFound},
        {"folder", std::nullopt, "", "The name given is a folder, not a Tiltmatch file."},
        // "Just" read as a chunk id, "e te" as its size.
        {"not a chunk file", std::nullopt, "Just some text, not a data file at all.\n",
         "Chunk 1 (id 1953723722) at byte 0 claims 1702109285 bytes, but only 28 follow in the "
         "file."},
        {"empty FILEINFO", std::vector<ChunkEntry>{{1, {}}, {6, ChallengeData()}}, "", noInfo},
        {"short FILEINFO", std::vector<ChunkEntry>{{1, shortInfo}, {6, ChallengeData()}}, "",
         notCvdf},
        {"wrong magic", std::vector<ChunkEntry>{{1, wrongMagic}, {6, ChallengeData()}}, "",
         notCvdf},
        {"other game id",
         std::vector<ChunkEntry>{{1, FileInfo(9, 1, "a", "b")}, {6, ChallengeData()}}, "",
         "This file is intended for use with a different Corvane game."},
        {"no chunk 6", std::vector<ChunkEntry>{{1, info}}, "", noData},
        {"empty chunk 6", std::vector<ChunkEntry>{{1, info}, {6, {}}}, "", noData},
        {"short challenge", std::vector<ChunkEntry>{{1, info}, {6, shortChallenge}}, "", noData},
        {"short result", std::vector<ChunkEntry>{{1, info}, {6, shortResult}}, "", noData},
        {"type 0", std::vector<ChunkEntry>{{1, info}, {6, typed(0)}}, "", badType},
        {"type 2", std::vector<ChunkEntry>{{1, info}, {6, typed(2)}}, "", badType},
        {"type 7", std::vector<ChunkEntry>{{1, info}, {6, typed(7)}}, "", badType},
    };
}

TEST(IncomingProcess, BadFilesAreRefusedAndTheGameGoesOn) {
    for (const auto& c : BadFiles()) {
        std::string dir = cvtest::TempDir("incoming_process");
        std::string path = dir + "bad file.cvdft";  // a blank in the path is kept
        // The order matters for "folder" and "missing": both lack chunks and raw text, so the name
        // is asked first, and "missing" falls through with nothing made.
        if (c.chunks)
            WriteChunkFile(path, *c.chunks);
        else if (std::string(c.name) == "folder")
            ::mkdir(path.c_str(), 0755);
        else if (!c.raw.empty())
            cvtest::WriteFile(path, c.raw);
        auto r = cvtest::RunHeadless("wait 2\n", dir, {path});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
        // The " -> " behind the message shows that the text ends there, with nothing added to it.
        EXPECT_NE(r.err.find(std::string("messagebox: [Load Error] ") + c.message + " -> "),
                  std::string::npos)
            << c.name << "\n"
            << r.err;
        // The zeros show that nothing of the refused file is kept, even where its file info held
        // reference 99.
        EXPECT_NE(r.err.find("incoming: code 14 type 0 tournament 0 reference 0\n"),
                  std::string::npos)
            << c.name;
        // The move out of state 0 proves that start-up went on after the message box.
        EXPECT_NE(r.err.find("state: 0 -> 18"), std::string::npos) << c.name;
    }
}

TEST(IncomingProcess, NoFileAndBadBannersLeaveTheDefaultBanner) {
    // These runs use the shipped base directory, so the expected picture is read from there and
    // not made up as in the fixture.
    const std::string defaultMng = cvtest::ReadFile(CV_BASE_DIR "/gfx/banner/default.mng");
    struct Case {
        const char* name;
        std::vector<uint8_t> banner;  // empty: no file at all
    };
    const Case cases[] = {
        {"no file", {}},
        {"short chunk 5", Banner("http://a.example", 10, "abc")},
        {"chunk 5 of length 0", Banner("http://a.example", 0, "")},
    };
    for (const auto& c : cases) {
        std::string dir = cvtest::TempDir("incoming_banner");
        // A stale advert is planted first, so that an unchanged file can't be taken for a copied
        // default.
        cvtest::WriteFile(dir + "gfx/banner/advert.mng", "OLD-ADVERT");
        std::vector<std::string> args;
        if (!c.banner.empty()) {
            WriteChunkFile(dir + "r.cvdft",
                           {{1, FileInfo(8, 5, "a@x", "b@x")}, {6, ResultData()}, {5, c.banner}});
            args.push_back(dir + "r.cvdft");
        }
        auto r = cvtest::RunHeadless("wait 1\n", dir, args);
        EXPECT_EQ(r.exitCode, 0) << c.name;
        // A bad banner is passed over without a message box, unlike bad game data.
        EXPECT_EQ(r.err.find("messagebox:"), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(cvtest::ReadFile(dir + "gfx/banner/advert.mng"), defaultMng) << c.name;
        EXPECT_TRUE(cvtest::FileExists(dir + "gfx/banner/advert.mng")) << c.name;
        // With a file, type 3 and reference 5 must come through although its banner is unusable.
        std::string expect = c.banner.empty()
                                 ? "incoming: code 0 type 0 tournament 0 reference 0\n"
                                 : "incoming: code 0 type 3 tournament 0 reference 5\n";
        EXPECT_NE(r.err.find(expect), std::string::npos) << c.name << "\n" << r.err;
    }
}

// The store is loaded at start-up and written at shutdown; a file that did not load is
// left alone, and one that a received file updated is saved with the update.
TEST(IncomingProcess, ShutdownSavesTheProfiles) {
    // The three runs share one directory, and each starts from a profiles.cfg written just before
    // it.
    std::string dir = cvtest::TempDir("incoming_shutdown");
    auto good = AsString(Fixture(rectest::TwoProfilesFixture()));
    cvtest::WriteFile(dir + "profiles.cfg", good);
    auto r = cvtest::RunHeadless("wait 1\n", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Loading and saving with no change in between must give the same bytes.
    EXPECT_EQ(cvtest::ReadFile(dir + "profiles.cfg"), good);

    // The first record alone runs to byte 748, so a cut at 500 falls inside it and the load fails.
    // Saving at shutdown would then replace the player's damaged file with an empty store, which
    // this run rules out.
    std::string damaged = good.substr(0, 500);
    cvtest::WriteFile(dir + "profiles.cfg", damaged);
    r = cvtest::RunHeadless("wait 1\n", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cvtest::ReadFile(dir + "profiles.cfg"), damaged);

    cvtest::WriteFile(dir + "profiles.cfg", good);
    // The game data is a challenge, so the confirmation goes to player 1, whose address is in the
    // store.
    WriteChunkFile(dir + "c.cvdft", {{1, FileInfo(8, 3, "a@x.example", "two@b.example")},
                                     {6, ChallengeData()},
                                     {3, ConfirmationChunk("Sir Saved", 1, 2)}});
    r = cvtest::RunHeadless("wait 1\n", dir, {dir + "c.cvdft"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Looks into the file after the process has ended, so the new alias must have made it from the
    // received chunk through the store to the disk.
    EXPECT_NE(cvtest::ReadFile(dir + "profiles.cfg").find("Sir Saved"), std::string::npos);
}

}  // namespace
