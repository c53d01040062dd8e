// The herald as a whole program: mail in on standard input, mail out into an outbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "cvdf/chunkfile.h"
#include "cvdf/receipt.h"
#include "cvutil/cvu_bytes.h"
#include "cvutil/cvu_text.h"
#include "herald/herald_test_util.h"
#include "herald/store.h"
#include "osutil/osutil.h"
#include "support/run_game.h"

namespace {

using namespace heraldtest;

// The one .cvdft of a mail the herald sent.
cv::ChunkFile FileOf(const Herald::Sent& s) {
    cv::ChunkFile f;
    if (s.mail.attachments.size() == 1) f.ReadFromBuffer(s.mail.attachments[0].bytes);
    return f;
}

int32_t ReferenceOf(const cv::ChunkFile& f) {
    const cv::Chunk* info = f.FindChunk(cv::kChunkFileInfo);
    return info ? cv::GetS32(info->Bytes(), 329) : 0;
}

cv::ResultRecord ResultOf(const cv::ChunkFile& f) {
    cv::ResultRecord r;
    const cv::Chunk* game = f.FindChunk(cv::kChunkGameData);
    if (game) r.Parse(game->Bytes());
    return r;
}

struct Road {
    Herald herald;
    Knight a = MakeKnight("anna@north.test", "Anna");
    Knight b = MakeKnight("bert@south.test", "Bert");
    int32_t reference = 0;
    // What the receiving server adds to A's mail.
    std::string headers =
        "Authentication-Results: mx.tilt.test; dmarc=pass header.from=north.test\r\n";

    explicit Road(const std::string& name, const std::string& settings = "")
        : herald(name, settings) {}

    // A challenges B by address; returns the relayed challenge's reference.
    int32_t Challenge(int salt = 1, const std::string& id = "c1@north.test") {
        herald.Deliver(Mail(a.email, id,
                            {{"challenge.cvdft", TurnFile(a, Moves(salt), 0, a.email, b.email)}},
                            headers));
        auto got = herald.OutboxTo(b.email);
        if (got.empty()) return 0;
        reference = ReferenceOf(FileOf(got.back()));
        return reference;
    }
    std::string Response(int32_t ref, int salt = 2) {
        return Mail(b.email, "r" + std::to_string(ref) + "." + std::to_string(salt) + "@south.test",
                    {{"challenge.cvdft",
                      TurnFile(b, Moves(salt, cv::kGameResponse), ref, a.email, b.email)}});
    }
};

TEST(Herald, TwoKnightsPlayAWholeMatchByMail) {
    Road road("road");
    ASSERT_NE(road.Challenge(), 0);
    // B receives a challenge notice from A, as the game reads it.
    auto relayed = road.herald.OutboxTo(road.b.email);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].subject, "Corvane Tiltmatch challenge from Anna");
    cv::ChunkFile notice = FileOf(relayed[0]);
    cv::ChallengeRecord challenge;
    ASSERT_TRUE(challenge.Parse(notice.FindChunk(cv::kChunkGameData)->Bytes()));
    EXPECT_EQ(challenge.Type, cv::kGameChallengeNotice);
    EXPECT_EQ(challenge.Character, 2);
    EXPECT_EQ(road.herald.OutboxTo(road.a.email).size(), 0u);

    EXPECT_EQ(road.herald.Deliver(road.Response(road.reference)), 0);
    auto forA = road.herald.OutboxTo(road.a.email);
    auto forB = road.herald.OutboxTo(road.b.email);
    ASSERT_EQ(forA.size(), 1u);
    ASSERT_EQ(forB.size(), 2u);
    // The outbox is in name order; the mails of one second may come in any.
    if (forB[1].subject.rfind("Corvane Tiltmatch result", 0) != 0) std::swap(forB[0], forB[1]);
    EXPECT_EQ(forB[1].subject, "Corvane Tiltmatch result: Anna against Bert");
    cv::ChunkFile fileA = FileOf(forA[0]), fileB = FileOf(forB[1]);
    cv::ResultRecord ra = ResultOf(fileA), rb = ResultOf(fileB);
    EXPECT_EQ(ra.Type, cv::kGameResult);
    EXPECT_EQ(rb.Type, cv::kGameResult);
    // Both see the same match: the same knights, passes and points.
    for (int pass = 1; pass <= 4; ++pass)
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(ra.Pass(pass, k).StaminaAfter, rb.Pass(pass, k).StaminaAfter);
            EXPECT_EQ(ra.Pass(pass, k).Impact, rb.Pass(pass, k).Impact);
        }
    EXPECT_EQ(ra.Points, rb.Points);
    EXPECT_EQ(ra.Knights[0].VictoryCry.Str(), "For glory 1!");
    EXPECT_EQ(ra.Knights[1].VictoryCry.Str(), "For glory 2!");
    // Each with his own figures and his own confirmation and equipment.
    EXPECT_EQ(ra.PointsTotal, ra.Points[0]);
    EXPECT_EQ(rb.PointsTotal, rb.Points[1]);
    for (auto* f : {&fileA, &fileB}) {
        ASSERT_NE(f->FindChunk(cv::kChunkProfileConfirmation), nullptr);
        ASSERT_NE(f->FindChunk(cv::kChunkEquipmentUpdate), nullptr);
        EXPECT_EQ(f->FindChunk(cv::kChunkEquipmentUpdate)->size, cv::EquipmentUpdate::kSize);
    }
    EXPECT_EQ(cv::GetText(fileA.FindChunk(cv::kChunkProfileConfirmation)->Bytes(), 0, 21), "Anna");
    EXPECT_EQ(cv::GetText(fileB.FindChunk(cv::kChunkProfileConfirmation)->Bytes(), 0, 21), "Bert");
    EXPECT_EQ(cv::GetU32(fileA.FindChunk(cv::kChunkProfileConfirmation)->Bytes(), 29),
              ra.Points[0]);

    std::string out;
    EXPECT_EQ(road.herald.Run({"matches"}, "", &out), 0);
    EXPECT_NE(out.find(std::to_string(road.reference)), std::string::npos) << out;
    EXPECT_NE(out.find("decided"), std::string::npos) << out;
    EXPECT_EQ(road.herald.Run({"show", std::to_string(road.reference)}, "", &out), 0);
    EXPECT_NE(out.find("result"), std::string::npos) << out;

    // The game opens its result: no refusal, and the profile takes the herald's figures.
    for (auto [knight, file] : {std::pair{&road.a, &forA[0]}, std::pair{&road.b, &forB[1]}}) {
        std::string dir = cvtest::TempDir("herald_road_client");
        cv::ProfileStore store;
        store.Slots[0] = std::make_unique<cv::Profile>(knight->profile);
        auto image = cv::SerializeProfiles(store);
        cvtest::WriteFile(dir + "profiles.cfg", std::string(image.begin(), image.end()));
        auto bytes = file->mail.attachments[0].bytes;
        cvtest::WriteFile(dir + "result.cvdft", std::string(bytes.begin(), bytes.end()));
        cvtest::RunResult r = cvtest::RunHeadless("wait 2\n", dir, {dir + "result.cvdft"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("Load Error"), std::string::npos) << r.err;
        std::string saved = cvtest::ReadFile(dir + "profiles.cfg");
        cv::ProfileStore after;
        bool whole = false;
        ASSERT_EQ(
            cv::ParseProfiles(std::span<const uint8_t>(
                                  reinterpret_cast<const uint8_t*>(saved.data()), saved.size()),
                              after, whole),
            1);
        EXPECT_EQ(after.Slots[0]->Registered, 1);
        EXPECT_EQ(after.Slots[0]->Counters[2], cv::GetU32(FileOf(*file).FindChunk(3)->Bytes(), 29));
    }

    // Then a Parleygram from B reaches A.
    road.b.registered = true;
    EXPECT_EQ(road.herald.Deliver(
                  Mail(road.b.email, "chat1@south.test",
                       {{"challenge.cvdft", ChatFile(road.b, "Anna", "Well ridden, Anna!")}})),
              0);
    forA = road.herald.OutboxTo(road.a.email);
    ASSERT_EQ(forA.size(), 2u);
    if (forA[1].subject.rfind("Parleygram", 0) != 0) std::swap(forA[0], forA[1]);
    EXPECT_EQ(forA[1].subject, "Parleygram Message from Bert");
    EXPECT_EQ(forA[1].mail.firstLine, "Bert sends you a Parleygram:");
    EXPECT_TRUE(forA[1].mail.attachments.empty());
}

TEST(Herald, RefusalsAreAnsweredWithTheirReasonOrToNobody) {
    struct Case {
        const char* name;
        const char* settings;
        // Makes the mail after the road has a challenge open (its reference given).
        std::function<std::string(Road&, int32_t)> mail;
        const char* reason;  // empty: answered to nobody
    } cases[] = {
        {"forged_from", "",
         [](Road& r, int32_t ref) {
             return Mail("mallory@evil.test", "f1@evil.test",
                         {{"challenge.cvdft",
                           TurnFile(r.b, Moves(2, cv::kGameResponse), ref, r.a.email, r.b.email)}});
         },
         ""},
        {"dmarc_failed", "RequireDmarc = 1\nAuthServId = mx.tilt.test\n",
         [](Road& r, int32_t ref) {
             return Mail(
                 r.b.email, "d1@south.test",
                 {{"challenge.cvdft",
                   TurnFile(r.b, Moves(2, cv::kGameResponse), ref, r.a.email, r.b.email)}},
                 "Authentication-Results: mx.tilt.test; dmarc=fail header.from=south.test\r\n"
                 "Authentication-Results: mx.tilt.test; dmarc=pass header.from=south.test\r\n");
         },
         ""},
        {"third_party", "",
         [](Road&, int32_t ref) {
             Knight c = MakeKnight("carl@east.test", "Carl");
             return Mail(c.email, "t1@east.test",
                         {{"challenge.cvdft", TurnFile(c, Moves(2, cv::kGameResponse), ref,
                                                       "anna@north.test", c.email)}});
         },
         "was not sent to you"},
        {"second_response", "",
         [](Road& r, int32_t ref) {
             r.herald.Deliver(r.Response(ref, 2));
             return r.Response(ref, 5);
         },
         "has already been answered"},
        {"unknown_reference", "", [](Road& r, int32_t ref) { return r.Response(ref + 1); },
         "no challenge with the game reference"},
        {"damaged_file", "",
         [](Road& r, int32_t ref) {
             auto f = TurnFile(r.b, Moves(2, cv::kGameResponse), ref, r.a.email, r.b.email);
             f.resize(f.size() - 5);
             return Mail(r.b.email, "x1@south.test", {{"challenge.cvdft", f}});
         },
         "the file is damaged"},
        {"aim_out_of_range", "",
         [](Road& r, int32_t ref) {
             cv::TurnRecord t = Moves(2, cv::kGameResponse);
             t.LanceAim[2] = 16;
             return Mail(r.b.email, "x2@south.test",
                         {{"challenge.cvdft", TurnFile(r.b, t, ref, r.a.email, r.b.email)}});
         },
         "the lance aim of pass 3 is 16"},
        {"item_not_owned", "",
         [](Road& r, int32_t ref) {
             cv::TurnRecord t = Moves(2, cv::kGameResponse);
             t.ShieldSlot = 1;
             return Mail(r.b.email, "x3@south.test",
                         {{"challenge.cvdft", TurnFile(r.b, t, ref, r.a.email, r.b.email)}});
         },
         "the shield chosen (slot 2) is not an item you own"},
        {"two_attachments", "",
         [](Road& r, int32_t ref) {
             auto f = TurnFile(r.b, Moves(2, cv::kGameResponse), ref, r.a.email, r.b.email);
             return Mail(r.b.email, "x4@south.test", {{"a.cvdft", f}, {"b.cvdft", f}});
         },
         "it carries 2 attachments"},
        {"zeros", "",
         [](Road& r, int32_t) {
             return Mail(r.b.email, "x6@south.test",
                         {{"challenge.cvdft", std::vector<uint8_t>(60000, 0)}});
         },
         "the file is damaged: The file holds more than 64 chunks"},
        {"game_file_over_the_bound", "",
         [](Road& r, int32_t) {
             return Mail(r.b.email, "x7@south.test",
                         {{"challenge.cvdft", std::vector<uint8_t>(100000, 0)}});
         },
         "its game file is larger than 64 KiB"},
        {"two_mebibytes", "",
         [](Road& r, int32_t) {
             return Mail(r.b.email, "x5@south.test", {}, "", std::string(2 << 20, 'x'));
         },
         "the mail is larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road road(std::string("refusal_") + c.name, c.settings);
        int32_t ref = road.Challenge();
        ASSERT_NE(ref, 0);
        size_t before = road.herald.Outbox().size();
        size_t beforeB = road.herald.OutboxTo(road.b.email).size();
        EXPECT_EQ(road.herald.Deliver(c.mail(road, ref)), 0);
        auto all = road.herald.Outbox();
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(all.size(), before);
            EXPECT_NE(cvtest::ReadFile(road.herald.dir + "state/herald.log").find("ignored"),
                      std::string::npos);
            continue;
        }
        auto refusals = std::vector<Herald::Sent>();
        for (auto& s : all)
            if (s.subject == "Corvane Tiltmatch: your mail could not be used")
                refusals.push_back(s);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].mail.firstLine.find(c.reason), std::string::npos)
            << refusals[0].mail.firstLine;
        EXPECT_TRUE(refusals[0].mail.attachments.empty());
        // Never relayed: B got nothing new but perhaps the one refusal.
        if (!cv::EqualsIgnoreCase(refusals[0].to, road.b.email)) {
            EXPECT_EQ(road.herald.OutboxTo(road.b.email).size(), beforeB);
        }
    }
}

TEST(Herald, TheSameMailOrFileTwiceIsTakenOnce) {
    Road road("dedupe");
    ASSERT_NE(road.Challenge(1, "same@north.test"), 0);
    // Delivered again as it was, then the same file in a new mail.
    EXPECT_EQ(
        road.herald.Deliver(
            Mail(road.a.email, "same@north.test",
                 {{"challenge.cvdft", TurnFile(road.a, Moves(1), 0, road.a.email, road.b.email)}})),
        0);
    EXPECT_EQ(
        road.herald.Deliver(
            Mail(road.a.email, "other@north.test",
                 {{"challenge.cvdft", TurnFile(road.a, Moves(1), 0, road.a.email, road.b.email)}})),
        0);
    EXPECT_EQ(road.herald.OutboxTo(road.b.email).size(), 1u);
    // Moves that differ make a second challenge.
    road.a.registered = true;
    EXPECT_EQ(
        road.herald.Deliver(
            Mail(road.a.email, "third@north.test",
                 {{"challenge.cvdft", TurnFile(road.a, Moves(7), 0, road.a.email, road.b.email)}})),
        0);
    EXPECT_EQ(road.herald.OutboxTo(road.b.email).size(), 2u);
    // Not mail at all.
    EXPECT_EQ(road.herald.Deliver("just some text without headers"), 65);
}

TEST(Herald, KilledAnywhereInADeliveryEveryMatchIsDecidedOnceAndMailedOnce) {
    Road road("kill");
    road.Challenge(0, "warmup@north.test");
    road.herald.Deliver(road.Response(road.reference, 1));
    road.a.registered = road.b.registered = true;
    std::mt19937 random(20270601);
    const int kMatches = 50;  // two deliveries each: 100 killed deliveries at least
    int kills = 0;
    std::vector<int32_t> refs;
    for (int i = 0; i < kMatches; ++i) {
        std::string challenge = Mail(
            road.a.email, "k" + std::to_string(i) + "@north.test",
            {{"challenge.cvdft", TurnFile(road.a, Moves(100 + i), 0, road.a.email, road.b.email)}});
        // Each delivery is killed at a random moment, then delivered again until taken.
        auto deliverHard = [&](const std::string& mail) {
            for (int attempt = 0; attempt < 50; ++attempt) {
                long delay = std::uniform_int_distribution<long>(0, 40000)(random);
                int status = road.herald.DeliverKilledAfter(mail, delay);
                if (status == -9) ++kills;
                if (status == 0 && attempt > 0) break;
            }
            EXPECT_EQ(road.herald.Deliver(mail), 0);
        };
        deliverHard(challenge);
        // The one challenge B was sent that is new.
        int32_t ref = 0;
        for (const auto& s : road.herald.OutboxTo(road.b.email)) {
            int32_t r = ReferenceOf(FileOf(s));
            if (s.subject.rfind("Corvane Tiltmatch challenge", 0) == 0 && r != road.reference &&
                std::find(refs.begin(), refs.end(), r) == refs.end()) {
                EXPECT_EQ(ref, 0) << "two new challenges";
                ref = r;
            }
        }
        ASSERT_NE(ref, 0);
        refs.push_back(ref);
        deliverHard(road.Response(ref, 200 + i));
    }
    EXPECT_GE(kills, 100);
    std::string out;
    road.herald.Run({"matches"}, "", &out);
    for (int32_t ref : refs) {
        SCOPED_TRACE(ref);
        int results = 0, challenges = 0;
        for (const auto& s : road.herald.Outbox()) {
            if (ReferenceOf(FileOf(s)) != ref) continue;
            if (s.subject.rfind("Corvane Tiltmatch result", 0) == 0) ++results;
            if (s.subject.rfind("Corvane Tiltmatch challenge", 0) == 0) ++challenges;
        }
        EXPECT_EQ(challenges, 1);
        EXPECT_EQ(results, 2);  // one to each knight
        EXPECT_NE(out.find(std::to_string(ref)), std::string::npos);
    }
    // Every match decided exactly once: the knights played warm-up + kMatches.
    road.herald.Run({"players"}, "", &out);
    EXPECT_NE(out.find(std::to_string(kMatches + 1)), std::string::npos) << out;
}

}  // namespace

// The receipt names the move by its Message-ID and the match it went into; the same move
// again is answered with that same receipt, never with a second match.
TEST(Herald, EveryMoveIsReceiptedAndADuplicateGetsTheSameReceiptAgain) {
    Road road("receipts");
    ASSERT_NE(road.Challenge(1, "move1@north.test"), 0);
    auto receipts = road.herald.ReceiptsTo(road.a.email);
    ASSERT_EQ(receipts.size(), 1u);
    ASSERT_EQ(receipts[0].mail.attachments.size(), 1u);
    EXPECT_EQ(receipts[0].mail.attachments[0].fileName, cv::kReceiptFileName);
    auto receipt = cv::ReadReceiptFile(receipts[0].mail.attachments[0].bytes);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->messageId, "move1@north.test");
    EXPECT_EQ(receipt->gameReference, road.reference);
    EXPECT_EQ(receipt->outcome, cv::ReceiptOutcome::Taken);
    const std::string first = cvtest::ReadFile(receipts[0].file);

    EXPECT_EQ(road.herald.Deliver(Mail(
                  road.a.email, "move1@north.test",
                  {{"challenge.cvdft", TurnFile(road.a, Moves(1), 0, road.a.email, road.b.email)}},
                  road.headers)),
              0);
    EXPECT_EQ(road.herald.OutboxTo(road.b.email).size(), 1u);
    receipts = road.herald.ReceiptsTo(road.a.email);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(cvtest::ReadFile(receipts[0].file).size(), first.size());
    EXPECT_NE(cvtest::ReadFile(road.herald.dir + "state/herald.log").find("its receipt sent again"),
              std::string::npos);

    // A refused move is receipted as refused, with the herald's words.
    EXPECT_EQ(road.herald.Deliver(road.Response(999999)), 0);
    auto forB = road.herald.ReceiptsTo(road.b.email);
    ASSERT_EQ(forB.size(), 1u);
    auto refused = cv::ReadReceiptFile(forB[0].mail.attachments[0].bytes);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->outcome, cv::ReceiptOutcome::Refused);
    EXPECT_NE(refused->note.find("no challenge"), std::string::npos);
}

namespace {

TEST(Herald, ManyDeliveriesAtOnceDecideEachMatchOnceAndQueueEachMailOnce) {
    Herald h("at_once");
    const std::string headers;
    constexpr int kMatches = 6;
    std::vector<Knight> as, bs;
    std::vector<int32_t> refs;
    for (int i = 0; i < kMatches; ++i) {
        as.push_back(
            MakeKnight("a" + std::to_string(i) + "@north.test", "Anna" + std::to_string(i)));
        bs.push_back(
            MakeKnight("b" + std::to_string(i) + "@south.test", "Bert" + std::to_string(i)));
        ASSERT_EQ(h.Deliver(Mail(as[i].email, "c" + std::to_string(i) + "@north.test",
                                 {{"challenge.cvdft",
                                   TurnFile(as[i], Moves(1), 0, as[i].email, bs[i].email)}})),
                  0);
        auto relayed = h.OutboxTo(bs[i].email);
        ASSERT_EQ(relayed.size(), 1u);
        refs.push_back(ReferenceOf(FileOf(relayed[0])));
        ASSERT_NE(refs.back(), 0);
    }
    // Every match gets two different responses, each delivered twice; two newcomers ask
    // for one alias at once, each three times; all in parallel processes.
    std::vector<std::string> mails;
    for (int i = 0; i < kMatches; ++i)
        for (int salt : {2, 3}) {
            std::string m = Mail(
                bs[i].email, "r" + std::to_string(i) + "." + std::to_string(salt) + "@south.test",
                {{"challenge.cvdft", TurnFile(bs[i], Moves(salt, cv::kGameResponse), refs[i],
                                              as[i].email, bs[i].email)}});
            mails.push_back(m);
            mails.push_back(m);
        }
    Knight c = MakeKnight("carl@west.test", "Same"), d = MakeKnight("dora@east.test", "Same");
    for (Knight* k : {&c, &d})
        for (int n = 0; n < 3; ++n)
            mails.push_back(
                Mail(k->email, "new." + k->email,
                     {{"challenge.cvdft", TurnFile(*k, Moves(1), 0, k->email, "eve@far.test")}}));
    std::mt19937 shuffle(7);
    std::shuffle(mails.begin(), mails.end(), shuffle);
    for (int status : h.DeliverAtOnce(mails)) EXPECT_EQ(status, 0);

    auto isResult = [](const Herald::Sent& s) {
        return s.subject.rfind("Corvane Tiltmatch result", 0) == 0;
    };
    for (int i = 0; i < kMatches; ++i) {
        auto forA = h.OutboxTo(as[i].email), forB = h.OutboxTo(bs[i].email);
        EXPECT_EQ(std::count_if(forA.begin(), forA.end(), isResult), 1) << "match " << i;
        EXPECT_EQ(std::count_if(forB.begin(), forB.end(), isResult), 1) << "match " << i;
        // The later response is refused once; its second copy is a duplicate.
        EXPECT_EQ(forB.size(), 3u) << "match " << i;
        std::string out;
        h.Run({"show", std::to_string(refs[i])}, "", &out);
        EXPECT_NE(out.find("decided"), std::string::npos) << out;
    }
    // One of the two newcomers has the alias and his challenge went out once; the other
    // heard why not, once.
    auto toEve = h.OutboxTo("eve@far.test");
    EXPECT_EQ(toEve.size(), 1u);
    EXPECT_EQ(h.OutboxTo(c.email).size() + h.OutboxTo(d.email).size(), 1u);
}

// Deadlines: a challenge nobody answers is reminded once, then ends unplayed with a word
// to both knights; each tick does only what is due, and a second tick nothing more.
TEST(Herald, UnansweredChallengesAreRemindedOnceThenExpire) {
    constexpr int64_t kStart = 1800000000, kDay = 24 * 3600;
    struct Step {
        int64_t at;  // seconds after the challenge
        size_t reminders, expiredToA, expiredToB;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"in_turn",
         {{kDay, 0, 0, 0},
          {3 * kDay - 1, 0, 0, 0},
          {3 * kDay, 1, 0, 0},
          {3 * kDay, 1, 0, 0},
          {7 * kDay - 1, 1, 0, 0},
          {7 * kDay, 1, 1, 1},
          {7 * kDay, 1, 1, 1},
          {30 * kDay, 1, 1, 1}}},
        // A herald that did not tick in time ends the challenge without a late reminder.
        {"first_tick_late", {{8 * kDay, 0, 1, 1}, {9 * kDay, 0, 1, 1}}},
    };
    auto clock = [](int64_t t) {
        ::setenv("TILTMATCH_HERALD_CLOCK", std::to_string(t).c_str(), 1);
    };
    auto with = [](const std::vector<Herald::Sent>& mails, const std::string& prefix) {
        std::vector<Herald::Sent> out;
        for (const auto& m : mails)
            if (m.subject.rfind(prefix, 0) == 0) out.push_back(m);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road road(std::string("deadline_") + c.name);
        clock(kStart);
        const int32_t ref = road.Challenge();
        ASSERT_NE(ref, 0);
        // Another challenge, answered at once, is never reminded nor expired.
        clock(kStart + 60);
        const int32_t answered = road.Challenge(3, "c2@north.test");
        ASSERT_EQ(road.herald.Deliver(road.Response(answered)), 0);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            clock(kStart + step.at);
            ASSERT_EQ(road.herald.Run({"tick"}), 0);
            auto reminders =
                with(road.herald.OutboxTo(road.b.email), "Corvane Tiltmatch reminder: Anna");
            ASSERT_EQ(reminders.size(), step.reminders);
            if (!reminders.empty()) {
                EXPECT_NE(reminders[0].mail.firstLine.find(std::to_string(ref)), std::string::npos)
                    << reminders[0].mail.firstLine;
                // The challenge comes again, to be answered from the reminder.
                ASSERT_EQ(reminders[0].mail.attachments.size(), 1u);
                EXPECT_EQ(ReferenceOf(FileOf(reminders[0])), ref);
            }
            auto toA = with(road.herald.OutboxTo(road.a.email),
                            "Corvane Tiltmatch: your challenge to bert@south.test has expired");
            auto toB = with(road.herald.OutboxTo(road.b.email),
                            "Corvane Tiltmatch: the challenge from Anna has expired");
            EXPECT_EQ(toA.size(), step.expiredToA);
            EXPECT_EQ(toB.size(), step.expiredToB);
            for (const auto& m : toA)
                EXPECT_NE(m.mail.firstLine.find(std::to_string(ref)), std::string::npos);
        }
        // A response after the end is refused with its reason, and decides nothing.
        const size_t resultsBefore =
            with(road.herald.OutboxTo(road.a.email), "Corvane Tiltmatch result").size();
        ASSERT_EQ(road.herald.Deliver(road.Response(ref)), 0);
        auto refusals = with(road.herald.OutboxTo(road.b.email),
                             "Corvane Tiltmatch: your mail could not be used");
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].mail.firstLine.find("the challenge " + std::to_string(ref) +
                                                  " has expired"),
                  std::string::npos)
            << refusals[0].mail.firstLine;
        EXPECT_EQ(with(road.herald.OutboxTo(road.a.email), "Corvane Tiltmatch result").size(),
                  resultsBefore);
    }
    ::unsetenv("TILTMATCH_HERALD_CLOCK");
}

// Delays the herald cannot keep are said when it starts, naming the file.
TEST(Herald, UnusableDeadlineSettingsAreRefused) {
    const char* cases[] = {"RemindAfter = 3 days\n", "ExpireAfter = -5\n",
                           "RemindAfter = 600\nExpireAfter = 600\n",
                           "FindOpponentExpireAfter = -1\n"};
    int n = 0;
    for (const char* settings : cases) {
        SCOPED_TRACE(settings);
        Herald h("deadline_settings" + std::to_string(n++), settings);
        EXPECT_NE(h.Run({"tick"}), 0);
        EXPECT_TRUE(h.Outbox().empty());
    }
}

// A stop signal that comes while the watcher works through new/ ends it after the mail
// in hand, not after the next mail or an hour of waiting.
TEST(Herald, AStopDuringAPassEndsTheWatch) {
    namespace fs = std::filesystem;
    Herald h("watchstop");
    const std::string box = h.dir + "box/";
    for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(box + sub);
    for (int i = 0; i < 60; ++i)
        cvtest::WriteFile(box + "new/" + std::to_string(1000 + i) + ".mail",
                          Mail("someone" + std::to_string(i) + "@else.test",
                               "w" + std::to_string(i) + "@else.test", {}));
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(CV_HERALD_EXE, CV_HERALD_EXE, "--config", h.config.c_str(), "maildir", box.c_str(),
              "--watch", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto taken = [&] {
        std::error_code ec;
        return std::distance(fs::directory_iterator(box + "cur", ec), fs::directory_iterator());
    };
    // Stopped as soon as the pass is under way; the bounds only keep a hang from
    // hanging the tests.
    for (int i = 0; i < 3000 && taken() == 0; ++i) usleep(10000);
    kill(pid, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 3000 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) usleep(10000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the watcher went on waiting after SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // What it took is in cur/; the rest waits in new/ for the next start.
    std::error_code ec;
    EXPECT_EQ(
        taken() + std::distance(fs::directory_iterator(box + "new", ec), fs::directory_iterator()),
        60);
}

}  // namespace

namespace {

using heraldtest::Herald;

std::vector<Herald::Sent> WithSubject(const std::vector<Herald::Sent>& mails,
                                      const std::string& subject) {
    std::vector<Herald::Sent> out;
    for (const auto& m : mails)
        if (m.subject == subject) out.push_back(m);
    return out;
}

void Clock(int64_t t) {
    ::setenv("TILTMATCH_HERALD_CLOCK", std::to_string(t).c_str(), 1);
}

std::string FindMe(const Knight& k, const std::string& id, int salt = 1) {
    return Mail(k.email, id, {{"challenge.cvdft", TurnFile(k, Moves(salt), 0, k.email, "")}});
}

constexpr const char* kNoOpponent = "Corvane Tiltmatch: no opponent was found for your challenge";
constexpr const char* kWaiting = "Corvane Tiltmatch: waiting for an opponent";

}  // namespace

// A "Find Me An Opponent" nobody was paired with ends after its own delay, its challenger
// told once and never early; one paired in time is never ended, and an ended one pairs
// with nobody later.
TEST(Herald, AnUnpairedFindMeAnOpponentEndsOnceAfterItsDelay) {
    constexpr int64_t kStart = 1800000000, kDay = 24 * 3600;
    struct Case {
        const char* name;
        const char* settings;
        int64_t delay;
    } cases[] = {
        {"default", "", 3 * kDay},
        {"set", "FindOpponentExpireAfter = 7200\n", 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Herald h(std::string("unpaired_") + c.name, c.settings);
        const Knight anna = MakeKnight("anna@north.test", "Anna");
        const Knight bert = MakeKnight("bert@south.test", "Bert");
        const Knight cara = MakeKnight("cara@east.test", "Cara");
        const Knight dirk = MakeKnight("dirk@west.test", "Dirk");
        // Anna and Cara meet at once: neither is ended. Dirk asks next and waits.
        Clock(kStart);
        ASSERT_EQ(h.Deliver(FindMe(anna, "a1@north.test")), 0);
        Clock(kStart + 10);
        ASSERT_EQ(h.Deliver(FindMe(cara, "c1@east.test")), 0);
        ASSERT_EQ(h.OutboxTo(anna.email).size(), 2u) << "Cara's challenge goes to Anna";
        Clock(kStart + 20);
        ASSERT_EQ(h.Deliver(FindMe(dirk, "d1@west.test")), 0);
        for (const auto& [at, toDirk] : {std::pair{c.delay + 19, 0u}, std::pair{c.delay + 20, 1u},
                                         std::pair{c.delay + 20, 1u}, std::pair{40 * kDay, 1u}}) {
            SCOPED_TRACE(at);
            Clock(kStart + at);
            ASSERT_EQ(h.Run({"tick"}), 0);
            const auto ended = WithSubject(h.OutboxTo(dirk.email), kNoOpponent);
            ASSERT_EQ(ended.size(), toDirk);
            if (!ended.empty()) {
                EXPECT_NE(ended[0].mail.firstLine.find("waited"), std::string::npos)
                    << ended[0].mail.firstLine;
            }
            for (const Knight* k : {&anna, &cara})
                EXPECT_TRUE(WithSubject(h.OutboxTo(k->email), kNoOpponent).empty());
        }
        // A knight asking later waits himself: an ended challenge is nobody's to meet.
        ASSERT_EQ(h.Deliver(FindMe(bert, "b1@south.test")), 0);
        EXPECT_EQ(WithSubject(h.OutboxTo(bert.email), kWaiting).size(), 1u);
        EXPECT_EQ(h.OutboxTo(dirk.email).size(), 2u);
    }
    ::unsetenv("TILTMATCH_HERALD_CLOCK");
}

namespace {

// Facts a parser reads from an export: valid JSON or the parser says why.
std::string ReadExport(const std::string& json, const std::string& dir) {
    const std::string path = dir + "export.json", script = dir + "read_export.py";
    cvtest::WriteFile(path, json);
    cvtest::WriteFile(script,
                      "import json, sys\n"
                      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                      "p = d['player']\n"
                      "print('alias', p and p['alias'])\n"
                      "print('played', p and p['matches_played'])\n"
                      "print('matches', ' '.join(sorted(m['role'] + ':' + m['state'] + ':' + "
                      "(m.get('outcome') or '-') for m in d['matches'])))\n"
                      "print('opponents', ' '.join(sorted(m['opponent'] for m in d['matches'])))\n"
                      "print('received', len(d['messages_received']))\n"
                      "print('chat', json.dumps([m['body'] for m in d['mail_to_you'] "
                      "if m['kind'] == 'parleygram']))\n"
                      "print('nomail', d['no_mail_since'] is not None)\n");
    std::string out;
    const int rc = cv::os::RunProgram({"python3", script, path}, nullptr, &out);
    return rc == 0 ? out : "python3 failed: " + out;
}

std::string Line(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key + " ") != std::string::npos
                          ? text.find("\n" + key + " ") + 1
                          : (text.rfind(key + " ", 0) == 0 ? 0 : std::string::npos);
    if (at == std::string::npos) return "(no " + key + ")";
    return text.substr(at + key.size() + 1, text.find('\n', at) - at - key.size() - 1);
}

}  // namespace

// The operator's figures; one player's data exported as JSON and then forgotten, his
// opponent's history whole and his address on the no-mail list still.
TEST(Herald, StatsExportAndForgetOfOnePlayer) {
    constexpr int64_t kStart = 1800000000;  // 2027-01-15 08:00 UTC
    Clock(kStart);
    Herald h("player_data");
    const Knight anna = MakeKnight("anna@north.test", "Anna");
    const Knight bert = MakeKnight("bert@south.test", "Bert");
    // Anna challenges Bert, Bert answers: one match decided. Bert challenges Anna: open.
    ASSERT_EQ(
        h.Deliver(Mail(anna.email, "c1@north.test",
                       {{"challenge.cvdft", TurnFile(anna, Moves(1), 0, anna.email, bert.email)}})),
        0);
    ASSERT_EQ(h.OutboxTo(bert.email).size(), 1u);
    const int32_t decided = ReferenceOf(FileOf(h.OutboxTo(bert.email)[0]));
    ASSERT_EQ(h.Deliver(Mail(bert.email, "r1@south.test",
                             {{"challenge.cvdft", TurnFile(bert, Moves(2, cv::kGameResponse),
                                                           decided, anna.email, bert.email)}})),
              0);
    ASSERT_EQ(
        h.Deliver(Mail(bert.email, "c2@south.test",
                       {{"challenge.cvdft", TurnFile(bert, Moves(3), 0, bert.email, anna.email)}})),
        0);
    // A Parleygram whose words need escaping: quotes and a backslash.
    const std::string words = "He said \"ride!\" then \\ left";
    ASSERT_EQ(h.Deliver(Mail(bert.email, "p1@south.test",
                             {{"challenge.cvdft", ChatFile(bert, "Anna", words)}})),
              0);
    // Anna also asks for no mail from strangers' invitations.
    ASSERT_EQ(h.Deliver(Mail(anna.email, "s1@north.test", {}, "", "stop\n")), 0);

    std::string stats;
    ASSERT_EQ(h.Run({"stats"}, "", &stats), 0);
    EXPECT_NE(stats.find("Players:          2\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("1 waiting for an answer, 0 waiting for an opponent"), std::string::npos)
        << stats;
    // Seven days, today last with its one match.
    EXPECT_NE(stats.find("  2027-01-09  0\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("  2027-01-15  1\nOutgoing"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Oldest unsent:    none"), std::string::npos) << stats;
    // A transport that cannot start keeps mail queued: the oldest is shown.
    std::filesystem::remove_all(h.outbox);
    cvtest::WriteFile(h.outbox.substr(0, h.outbox.size() - 1), "not a folder");
    Clock(kStart + 60);
    ASSERT_EQ(h.Deliver(Mail(anna.email, "p2@north.test",
                             {{"challenge.cvdft", ChatFile(anna, "Bert", "Soon!")}})),
              0);
    Clock(kStart + 7260);
    ASSERT_EQ(h.Run({"stats"}, "", &stats), 0);
    EXPECT_NE(stats.find("Outgoing queue:   2 waiting to be sent"), std::string::npos) << stats;
    EXPECT_NE(stats.find("parleygram to bert@south.test, queued 2027-01-15 08:01 UTC (2 h ago)"),
              std::string::npos)
        << stats;
    std::filesystem::remove(h.outbox.substr(0, h.outbox.size() - 1));
    ASSERT_EQ(h.Run({"flush"}), 0);

    std::string json;
    ASSERT_EQ(h.Run({"export", "Anna@North.test"}, "", &json), 0);
    std::string facts = ReadExport(json, h.dir);
    EXPECT_EQ(Line(facts, "alias"), "Anna") << facts;
    EXPECT_EQ(Line(facts, "played"), "1");
    const std::string matches = Line(facts, "matches");
    EXPECT_TRUE(matches == "challenger:decided:lost opponent:open:-" ||
                matches == "challenger:decided:won opponent:open:-" ||
                matches == "challenger:decided:drawn opponent:open:-")
        << matches;
    EXPECT_EQ(Line(facts, "opponents"), "Bert Bert");
    EXPECT_EQ(Line(facts, "received"), "3");  // her challenge, her stop, her Parleygram
    EXPECT_EQ(Line(facts, "chat"),
              "[\"Bert sends you a Parleygram:\\n\\nHe said \\\"ride!\\\" then \\\\ left\\n\\nTo "
              "answer, send a Parleygram to Bert from Corvane Tiltmatch.\\n\"]");
    EXPECT_EQ(Line(facts, "nomail"), "True");

    std::string said;
    ASSERT_EQ(h.Run({"forget", "anna@north.test"}, "", &said), 0) << said;
    EXPECT_NE(said.find("forgotten-"), std::string::npos) << said;
    ASSERT_EQ(h.Run({"flush"}), 0);
    // Of Anna, nothing but the no-mail wish is left.
    ASSERT_EQ(h.Run({"export", "anna@north.test"}, "", &json), 0);
    facts = ReadExport(json, h.dir);
    EXPECT_EQ(Line(facts, "alias"), "None") << facts;
    EXPECT_EQ(Line(facts, "matches"), "");
    EXPECT_EQ(Line(facts, "received"), "0");
    EXPECT_EQ(Line(facts, "nomail"), "True");
    std::string listed;
    h.Run({"players"}, "", &listed);
    EXPECT_EQ(listed.find("anna"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Anna"), std::string::npos) << listed;
    // Bert keeps his match against the forgotten knight; his open challenge to her ended,
    // and he was told.
    ASSERT_EQ(h.Run({"export", "bert@south.test"}, "", &json), 0);
    facts = ReadExport(json, h.dir);
    EXPECT_EQ(Line(facts, "played"), "1") << facts;
    EXPECT_NE(Line(facts, "matches").find("opponent:decided:"), std::string::npos) << facts;
    EXPECT_NE(Line(facts, "matches").find("challenger:withdrawn:-"), std::string::npos) << facts;
    EXPECT_EQ(Line(facts, "opponents"), "Forgotten #1 Forgotten #1") << facts;
    EXPECT_EQ(WithSubject(h.OutboxTo(bert.email), "Corvane Tiltmatch: your challenge was withdrawn")
                  .size(),
              1u);
    std::string shown;
    ASSERT_EQ(h.Run({"show", std::to_string(decided)}, "", &shown), 0);
    EXPECT_NE(shown.find("Forgotten #1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("decided"), std::string::npos) << shown;
    // A copy of one of her old mails, delivered again, is still known and does nothing.
    const size_t before = h.Outbox().size();
    ASSERT_EQ(
        h.Deliver(Mail(anna.email, "c1@north.test",
                       {{"challenge.cvdft", TurnFile(anna, Moves(1), 0, anna.email, bert.email)}})),
        0);
    EXPECT_EQ(h.Outbox().size(), before);
    // One line per message in the log, in fields: id, sender, kind, outcome, milliseconds.
    EXPECT_EQ(h.Deliver("\x01\x02 no mail at all"), 65);
    const std::string log = cvtest::ReadFile(h.dir + "state/herald.log");
    for (const char* line :
         {"message id=<c1@north.test> sender=<anna@north.test> kind=challenge outcome=\"relayed "
          "match ",
          "message id=<p1@south.test> sender=<bert@south.test> kind=chat outcome=\"relayed a "
          "Parleygram to Anna\" ms=",
          "message id=<s1@north.test> sender=<anna@north.test> kind=stop outcome=",
          "message id=<c1@north.test> sender=<anna@north.test> kind=duplicate outcome=\"ignored: "
          "a duplicate",
          "message id=<> sender=<> kind=notmail outcome=\"refused: not a mail ("})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // Nothing is known of an address never seen, and a bad one is refused.
    EXPECT_EQ(h.Run({"forget", "nobody@nowhere.test"}), 1);
    EXPECT_EQ(h.Run({"export", "not an address"}), 64);
    ::unsetenv("TILTMATCH_HERALD_CLOCK");
}

// A database another program holds locked cannot be opened now (the mail is delivered
// again later), and the attempt leaves nothing open behind it: the sanitizer build's
// leak check fails the test if it does.
TEST(HeraldStore, AnOpenRefusedByAHeldLockLeavesNothingOpen) {
    const std::string path = cvtest::MemoryTempDir("herald_store_locked") + "herald.sqlite";
    {
        cv::herald::Database db;
        db.Open(path, 100);
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode = DELETE; BEGIN EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (int attempt = 0; attempt < 3; ++attempt) {
        cv::herald::Database db;
        try {
            db.Open(path, 20);
            ADD_FAILURE() << "opened a database another program holds locked";
        } catch (const cv::herald::StoreError& e) {
            EXPECT_TRUE(e.Busy()) << e.what();
        }
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    cv::herald::Database db;
    EXPECT_NO_THROW(db.Open(path, 100));
}
