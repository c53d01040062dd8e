// The rules library's check of a move and the match it rides: two turn records as
// received (81 bytes each), then both knights as the herald keeps them (attributes,
// level, character, the eight owned items with their figures) and the seed. The check
// of each move (CheckMove: the knight, aims, cells, stances, items held) refuses exactly
// the moves with a field out of range or an empty slot chosen; a match the joust takes
// rides soundly, the same twice, and its result records the playback decides as the
// rules did.
#include <cstdint>
#include <cstring>
#include <span>

#include "cvdf/records.h"
#include "fuzz/fuzz_env.h"
#include "rules/joust.h"
#include "rules/move_check.h"

namespace rules_harness {

// The input's bytes in order; zeros once they run out.
struct TurnCursor {
    std::span<const uint8_t> in;
    size_t at = 0;
    uint8_t Byte() { return at < in.size() ? in[at++] : 0; }
};

bool OutOfRange(const cv::TurnRecord& t) {
    if (t.Character > 4) return true;
    for (uint8_t slot : {t.LanceSlot, t.ShieldSlot, t.ArmourSlot, t.HorseSlot})
        if (slot > 1) return true;
    for (int p = 0; p < cv::rules::kPasses; ++p) {
        const int cell = t.ShieldCell[p];
        if (t.LanceAim[p] > 15 || t.Stance[p] > 2 || cell > 10 || cell % 4 == 3) return true;
    }
    return false;
}

std::array<uint8_t, cv::ResultRecord::kSize> RecordOf(const cv::rules::Match& m, int local) {
    cv::rules::RecipientProgress progress;
    progress.pointsBefore = 1000;
    return cv::rules::MakeResultRecord(m, local, progress).Bytes();
}

}  // namespace rules_harness

using namespace rules_harness;

namespace cvfuzz {

int RunRules(const uint8_t* data, size_t size) {
    TurnCursor c{{data, size}};
    cv::rules::MatchInput input;
    for (auto& turn : input.turns) {
        uint8_t bytes[cv::TurnRecord::kSize] = {};
        for (uint8_t& b : bytes) b = c.Byte();
        if (!turn.Parse(bytes)) return 0;
    }
    for (auto& k : input.knights) {
        for (uint8_t& a : k.attributes) a = c.Byte();
        k.level = c.Byte();
        k.character = c.Byte();
        for (auto& kind : k.equipment)
            for (auto& item : kind) {
                item.number = c.Byte();
                for (uint8_t& f : item.figures) f = c.Byte();
            }
    }
    for (int i = 0; i < 8; ++i) input.seed = input.seed << 8 | c.Byte();

    for (int k = 0; k < cv::rules::kPlayers; ++k) {
        const cv::TurnRecord& t = input.turns[k];
        const auto held = cv::rules::HeldItemsOf(input.knights[k]);
        bool refuse = OutOfRange(t);
        if (!refuse) {
            const uint8_t chosen[] = {t.LanceSlot, t.ShieldSlot, t.ArmourSlot, t.HorseSlot};
            for (int kind = 0; kind < 4; ++kind)
                refuse = refuse || held[kind][chosen[kind]] == cv::rules::kNoItem;
        }
        const auto why = cv::rules::CheckMove(t, held);
        FUZZ_CHECK(why.has_value() == refuse);
        FUZZ_CHECK(!why || !why->empty());
        FUZZ_CHECK(cv::rules::CheckMoveRanges(t).has_value() == OutOfRange(t));
    }

    const cv::rules::JoustResult r = cv::rules::Joust(input);
    const bool bad = OutOfRange(input.turns[0]) || OutOfRange(input.turns[1]);
    FUZZ_CHECK(r.ok() == !bad);
    FUZZ_CHECK(r.ok() == !cv::rules::CheckMatchInput(input).has_value());
    if (!r.ok()) {
        FUZZ_CHECK(!r.refused->empty());
        return 0;
    }
    const cv::rules::Match& m = r.match;
    FUZZ_CHECK(m.decision.winner >= -1 && m.decision.winner <= 1);
    FUZZ_CHECK(m.decision.decidingPass >= 1 && m.decision.decidingPass <= 4);
    for (int k = 0; k < cv::rules::kPlayers; ++k) {
        const auto& pts = m.points[k];
        FUZZ_CHECK(pts.total >= 0 && pts.total <= 65535);
        uint8_t stamina = m.entries[k].Stamina;
        for (const auto& pass : m.passes) {
            FUZZ_CHECK(pass[k].staminaAfter <= stamina);
            stamina = pass[k].staminaAfter;
            FUZZ_CHECK(pass[k].unhorsed == (pass[k].impact >= 100));
        }
        // The playback shows what the rules decided, for either player's record.
        const auto bytes = RecordOf(m, k);
        cv::ResultRecord record;
        FUZZ_CHECK(record.Parse(bytes));
        FUZZ_CHECK(record.Bytes() == bytes);
        const cv::rules::Decision shown = cv::rules::DecideLikePlayback(record);
        FUZZ_CHECK(shown.decidingPass == m.decision.decidingPass);
        FUZZ_CHECK(shown.winner == (m.decision.winner < 0    ? -1
                                    : m.decision.winner == k ? 0
                                                             : 1) ||
                   shown.winner == m.decision.winner);
    }
    // The same input rides the same match.
    const cv::rules::JoustResult again = cv::rules::Joust(input);
    FUZZ_CHECK(again.ok());
    for (int k = 0; k < cv::rules::kPlayers; ++k)
        FUZZ_CHECK(RecordOf(again.match, k) == RecordOf(m, k));
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunRules)
