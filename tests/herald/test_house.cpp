// House knights: they answer at once, in their style, and meet "Find Me An Opponent".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "cvdf/chunkfile.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_text.h"
#include "herald/herald.h"
#include "herald/herald_test_util.h"
#include "herald/house.h"
#include "herald/settings.h"
#include "herald/store.h"
#include "support/run_game.h"

namespace {

using namespace heraldtest;

struct Decided {
    int32_t reference = 0;
    std::string player1;
    cv::ResultRecord result;
};

Decided ResultIn(const Herald::Sent& s) {
    Decided d;
    cv::ChunkFile f;
    if (s.mail.attachments.size() != 1 || !f.ReadFromBuffer(s.mail.attachments[0].bytes)) return d;
    if (const cv::Chunk* info = f.FindChunk(cv::kChunkFileInfo)) {
        d.reference = cv::GetS32(info->Bytes(), 329);
        d.player1 = cv::GetText(info->Bytes(), 397, 64);
    }
    if (const cv::Chunk* game = f.FindChunk(cv::kChunkGameData)) d.result.Parse(game->Bytes());
    return d;
}

std::vector<Herald::Sent> Results(const Herald& h, const std::string& to) {
    std::vector<Herald::Sent> out;
    for (auto& s : h.OutboxTo(to))
        if (s.subject.rfind("Corvane Tiltmatch result", 0) == 0) out.push_back(s);
    return out;
}

constexpr const char* kHouseOn = "HouseKnights = 1\nHouseKnightDelay = 0\n";

// Five matches in a row, one against each house knight by his alias: each answers at
// once, and his moves in the result are those of his style for the match.
TEST(HouseKnights, FiveMatchesShowTheirStyles) {
    Herald h("house_styles", kHouseOn);
    Knight anna = MakeKnight("anna@north.test", "Anna");
    const auto knights = cv::herald::HouseKnights();
    ASSERT_EQ(knights.size(), 5u);
    for (size_t i = 0; i < knights.size(); ++i) {
        auto file = TurnFile(anna, Moves(static_cast<int>(i) + 1), 0, anna.email, knights[i].alias);
        ASSERT_EQ(h.Deliver(Mail(anna.email, "h" + std::to_string(i) + "@north.test",
                                 {{"challenge.cvdft", file}})),
                  0);
        anna.registered = true;
    }
    auto results = Results(h, anna.email);
    ASSERT_EQ(results.size(), 5u);
    for (const auto& s : h.Outbox())
        EXPECT_EQ(s.to.find("house.tiltmatch.invalid"), std::string::npos) << s.to;

    // The seed of each match, as the herald keys it.
    cv::herald::HeraldSettings settings;
    std::string error;
    ASSERT_TRUE(cv::herald::LoadHeraldSettings(h.config, settings, error)) << error;
    cv::herald::Database db;
    cv::rules::ItemCatalogue catalogue;
    cv::herald::Herald herald(settings, db, catalogue);

    std::vector<const cv::herald::HouseKnight*> seen;
    for (size_t i = 0; i < results.size(); ++i) {
        const Decided d = ResultIn(results[i]);
        const cv::herald::HouseKnight* k = cv::herald::FindHouseKnight(d.player1);
        ASSERT_NE(k, nullptr) << d.player1;
        seen.push_back(k);
        const cv::KnightEntry& e = d.result.Knights[1];
        const cv::TurnRecord drawn =
            cv::herald::HouseTurn(*k, herald.SeedFor(d.reference), cv::TurnRecord());
        EXPECT_EQ(e.LanceAim, drawn.LanceAim) << k->alias;
        EXPECT_EQ(e.ShieldCell, drawn.ShieldCell) << k->alias;
        EXPECT_EQ(e.Character, k->character);
        EXPECT_EQ(e.VictoryCry.Str(), std::string(k->cry).substr(0, 29));
        for (int p = 0; p < 4; ++p) EXPECT_EQ(e.Stance[p], k->style.stance) << k->alias;
        // He speaks in the mail.
        EXPECT_NE(results[i].mail.firstLine.find("Corvane Tiltmatch"), std::string::npos);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 5);
    // Chance alone aims at a favourite one pass in eight; a style about every second. Counted
    // over fixed seeds: the herald's seeds come from its own random secret.
    for (const cv::herald::HouseKnight& k : knights) {
        int favourites = 0;
        constexpr int kMatches = 100;
        for (uint64_t seed = 1; seed <= kMatches; ++seed) {
            const cv::TurnRecord t =
                cv::herald::HouseTurn(k, seed * 0x9E3779B97F4A7C15ull, cv::TurnRecord());
            for (int p = 0; p < 4; ++p)
                favourites += std::count(k.style.favouriteAims.begin(), k.style.favouriteAims.end(),
                                         t.LanceAim[p]) > 0;
        }
        EXPECT_GE(favourites, kMatches) << k.alias;  // a quarter of the passes: twice chance
    }
}

TEST(HouseKnights, FindMeAnOpponentMeetsTheNearestWhenNobodyWaits) {
    struct Case {
        const char* settings;
        bool atOnce;
    } cases[] = {
        {kHouseOn, true}, {"", false}, {"HouseKnights = 1\nHouseKnightDelay = 600\n", false}};
    int n = 0;
    for (const Case& c : cases) {
        Herald h("house_find" + std::to_string(n++), c.settings);
        Knight anna = MakeKnight("anna@north.test", "Anna");
        ASSERT_EQ(
            h.Deliver(Mail(anna.email, "f@north.test",
                           {{"challenge.cvdft", TurnFile(anna, Moves(1), 0, anna.email, "")}})),
            0);
        auto results = Results(h, anna.email);
        ASSERT_EQ(results.size(), c.atOnce ? 1u : 0u) << c.settings;
        if (c.atOnce) {
            EXPECT_EQ(ResultIn(results[0]).player1, cv::herald::HouseKnightForLevel(0).alias);
        }
    }
}

// On a public herald the waiting challenge meets a house knight once the delay is over.
TEST(HouseKnights, AWaitingChallengeMeetsOneAfterTheDelay) {
    Herald h("house_delay", "HouseKnights = 1\nHouseKnightDelay = 600\n");
    Knight anna = MakeKnight("anna@north.test", "Anna");
    ::setenv("TILTMATCH_HERALD_CLOCK", "1800000000", 1);
    ASSERT_EQ(h.Deliver(Mail(anna.email, "f@north.test",
                             {{"challenge.cvdft", TurnFile(anna, Moves(1), 0, anna.email, "")}})),
              0);
    ::setenv("TILTMATCH_HERALD_CLOCK", "1800000300", 1);
    h.Run({"flush"});
    EXPECT_TRUE(Results(h, anna.email).empty());
    ::setenv("TILTMATCH_HERALD_CLOCK", "1800000600", 1);
    h.Run({"flush"});
    ::unsetenv("TILTMATCH_HERALD_CLOCK");
    auto results = Results(h, anna.email);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(ResultIn(results[0]).player1, cv::herald::HouseKnightForLevel(0).alias);
}

}  // namespace
