#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvdf/chunkfile.h"
#include "cvdf/message.h"
#include "cvutil/cvu_bytes.h"

namespace cv {
namespace {

using Bytes = std::vector<uint8_t>;

FileInfo Info(int32_t gameId) {
    FileInfo info;
    info.GameId = gameId;
    info.Title.Set("Corvane Tiltmatch!");
    info.GameReference = 4242;
    info.Players[0].Set("one@x.example");
    info.Players[1].Set("two@x.example");
    return info;
}

template <typename T>
Bytes BytesOf(const T& record) {
    auto b = record.Bytes();
    return Bytes(b.begin(), b.end());
}

// A result as the scheduler sends it: every chunk the game reads.
MessageParts FullResult() {
    MessageParts p;
    p.Info = Info(11);
    ResultRecord result;
    result.Forfeit.Set("My best helm");
    result.Knights[1].VictoryCry.Set("Huzzah!");
    p.GameData = BytesOf(result);
    ProfileConfirmation conf;
    conf.Alias.Set("Sir Two");
    conf.ChallengesQueued = 3;
    p.Confirmation = conf;
    EquipmentUpdate equip;
    equip.Level = 5;
    p.Equipment = equip;
    AdvertBanner banner;
    banner.Link.Set("http://ads.example/");
    banner.Picture = {0x8A, 'M', 'N', 'G', 0xFF, 0};
    p.Banner = banner;
    return p;
}

std::vector<int32_t> ChunkOrder(const Bytes& image) {
    ChunkFile f;
    f.ReadFromBuffer(image);
    std::vector<int32_t> ids;
    for (const Chunk& c : f.Chunks()) ids.push_back(c.id);
    return ids;
}

TEST(Message, EachKindWritesItsChunksInOrder) {
    MessageParts turn;
    turn.Info = Info(8);
    turn.GameData = BytesOf(TurnRecord());
    turn.Sender = SenderRecord();
    EXPECT_EQ(ChunkOrder(BuildMessage(turn)), (std::vector<int32_t>{1, 6, 2, 255}));

    MessageParts chat;
    chat.Info = Info(kChatGameId);
    chat.Sender = SenderRecord();
    Bytes image = BuildMessage(chat);
    EXPECT_EQ(ChunkOrder(image), (std::vector<int32_t>{1, 6, 2, 255}));
    EXPECT_EQ(GetU32(image, 12 + FileInfo::kSize + 8), 0u);  // chunk 6 empty

    MessageParts friends = chat;
    friends.Info = Info(kSendToFriendGameId);
    friends.Friends = FriendList();
    EXPECT_EQ(ChunkOrder(BuildMessage(friends)), (std::vector<int32_t>{1, 9, 6, 2, 255}));

    EXPECT_EQ(ChunkOrder(BuildMessage(FullResult())), (std::vector<int32_t>{1, 6, 3, 4, 5, 255}));
}

TEST(Message, AResultReadsBackWhole) {
    const MessageParts sent = FullResult();
    ParsedMessage m = ParseMessage(BuildMessage(sent));
    EXPECT_EQ(m.InfoStatus, InfoState::Ok);
    EXPECT_EQ(m.GameDataStatus, GameDataState::Ok);
    EXPECT_EQ(m.GameDataType, kGameResult);
    ASSERT_TRUE(m.Result);
    EXPECT_EQ(m.Result->Forfeit.View(), "My best helm");
    EXPECT_TRUE(m.Ended);
    EXPECT_TRUE(m.Problems.empty());
    EXPECT_EQ(m.Parts, sent);
}

TEST(Message, GameDataByType) {
    struct Case {
        Bytes data;
        GameDataState state;
        bool turn, challenge, result;
    };
    Bytes challenge = BytesOf(ChallengeRecord());
    Bytes response = BytesOf(TurnRecord());
    response[0] = kGameResponse;
    const Case cases[] = {
        {{}, GameDataState::Missing, false, false, false},
        {BytesOf(TurnRecord()), GameDataState::Ok, true, false, false},
        {response, GameDataState::Ok, true, false, false},
        {challenge, GameDataState::Ok, false, true, false},
        {Bytes(challenge.begin(), challenge.end() - 1), GameDataState::TooShort, false, false,
         false},
        {Bytes{kGameResult, 0, 0}, GameDataState::TooShort, false, false, false},
        {Bytes{7, 1, 2}, GameDataState::UnknownType, false, false, false},
    };
    for (const auto& c : cases) {
        MessageParts p;
        p.Info = Info(8);
        p.GameData = c.data;
        ParsedMessage m = ParseMessage(BuildMessage(p));
        EXPECT_EQ(m.GameDataStatus, c.state) << c.data.size();
        EXPECT_EQ(m.Turn.has_value(), c.turn) << c.data.size();
        EXPECT_EQ(m.Challenge.has_value(), c.challenge) << c.data.size();
        EXPECT_EQ(m.Result.has_value(), c.result) << c.data.size();
    }
}

TEST(Message, TheEnvelopeIsCheckedFirst) {
    ChunkFile f;
    f.AddChunk(kChunkGameData, 1, 1, "\x03");
    f.AddEndChunk();
    EXPECT_EQ(ParseMessage(f.WriteToVector()).InfoStatus, InfoState::Missing);

    Bytes info = BytesOf(Info(8));
    info[0] = 'X';
    ChunkFile g;
    g.AddChunk(kChunkFileInfo, 1, static_cast<uint32_t>(info.size()), info.data());
    g.AddEndChunk();
    EXPECT_EQ(ParseMessage(g.WriteToVector()).InfoStatus, InfoState::NotCvdf);
    EXPECT_EQ(ParseMessage({}).InfoStatus, InfoState::Missing);
}

TEST(Message, FaultyOptionalChunksAreLeftOutAndNamed) {
    MessageParts p = FullResult();
    Bytes image = BuildMessage(p);
    ChunkFile f;
    f.ReadFromBuffer(image);
    ChunkFile cut;
    for (const Chunk& c : f.Chunks()) {
        Bytes data = c.data;
        if (c.id == kChunkProfileConfirmation || c.id == kChunkEquipmentUpdate) data.pop_back();
        if (c.id == kChunkAdvertBanner) PutU32(data, AdvertBanner::kLengthOffset, 0xFFFFFFF0u);
        cut.AddChunk(c.id, c.second, static_cast<uint32_t>(data.size()), data.data());
    }
    ParsedMessage m = ParseMessage(cut.WriteToVector());
    EXPECT_EQ(m.GameDataStatus, GameDataState::Ok);
    EXPECT_FALSE(m.Parts.Confirmation);
    EXPECT_FALSE(m.Parts.Equipment);
    EXPECT_FALSE(m.Parts.Banner);
    EXPECT_EQ(m.Problems, (std::vector<std::string>{
                              "Profile confirmation chunk of 36 bytes is too short; ignored",
                              "Equipment update chunk of 581 bytes is too short; ignored",
                              "Advert banner of 4294967280 bytes does not fit its chunk of 170"}));
}

TEST(Message, BannerChunks) {
    AdvertBanner b;
    b.Link.Set("http://a.example");
    b.Picture = {1, 2, 3};
    Bytes chunk = b.Bytes();
    ASSERT_EQ(chunk.size(), AdvertBanner::kPictureOffset + 3);
    AdvertBanner back;
    std::string problem;
    ASSERT_TRUE(back.Parse(chunk, problem));
    EXPECT_EQ(back, b);

    Bytes trailing = chunk;
    trailing.push_back(9);  // bytes after the picture are not part of it
    ASSERT_TRUE(back.Parse(trailing, problem));
    EXPECT_EQ(back.Picture, b.Picture);

    Bytes unterminated = chunk;
    std::fill(unterminated.begin() + 32, unterminated.begin() + 160, 'L');
    EXPECT_FALSE(back.Parse(unterminated, problem));
    EXPECT_EQ(problem, "Advert banner link not terminated");
    EXPECT_FALSE(back.Parse(Bytes(163, 0), problem));
    EXPECT_EQ(problem, "Advert banner chunk too short (163 bytes)");
}

// Every prefix of a message reads without a fault, and a record is only ever whole.
TEST(Message, EveryTruncationIsSafe) {
    const Bytes image = BuildMessage(FullResult());
    for (size_t n = 0; n <= image.size(); ++n) {
        ParsedMessage m = ParseMessage(std::span(image).first(n));
        if (m.Result) {
            EXPECT_EQ(m.Parts.GameData.size(), ResultRecord::kSize) << n;
        }
        if (m.Parts.Banner) {
            EXPECT_EQ(m.Parts.Banner->Picture.size(), 6u) << n;
        }
        EXPECT_EQ(m.Ended, n == image.size()) << n;
    }
}

}  // namespace
}  // namespace cv
