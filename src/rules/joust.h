// The joust: two knights and their moves in, a complete match out. The game never
// decides a match; the scheduler does, with this code, and the playback then shows
// exactly what it decided. Randomness comes only from the seed (rules/random.h), so the
// same inputs always give the same match, byte for byte. The rules are docs/rules.md.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cvdf/records.h"
#include "rules/ratings.h"

namespace cv::rules {

constexpr int kPasses = 4;
constexpr int kPlayers = 2;

// One equipment slot as the knight owns it.
struct OwnedItem {
    int32_t number = kNoItem;  // catalogue item number; kNoItem (255) for an empty slot
    Figures figures{};         // ignored for an empty slot
};

// One knight as the scheduler knows him, filled by the caller from the profile it keeps.
struct KnightInput {
    Attributes attributes{20, 20, 20, 20};
    uint8_t level = 0;      // 0-based
    uint8_t character = 0;  // head and crest pictures
    // [kind][slot], kinds in the order lance, shield, armour, horse.
    std::array<std::array<OwnedItem, 2>, kItemKinds> equipment{};
};

struct MatchInput {
    std::array<KnightInput, kPlayers> knights;  // player 0 (challenger), player 1
    std::array<TurnRecord, kPlayers> turns;     // each player's moves
    uint64_t seed = 0;
};

// The refusal of an input: the first thing out of range in either turn record, e.g.
// "player 1: the lance aim of pass 3 is 16 (cells are 0 to 15)", as CheckMoveRanges
// (rules/move_check.h) finds it. Nothing when the input can be decided.
std::optional<std::string> CheckMatchInput(const MatchInput& input);

// How one knight's blow in one pass went.
enum class BlowKind : uint8_t {
    None = 0,    // not ridden: the match was decided in an earlier pass
    Miss = 1,    // the accuracy roll failed
    Shield = 2,  // met the opponent's shield block
    Body = 3,    // struck beside the shield
};

// One knight in one pass: the blow he dealt and the blow he received.
struct KnightPass {
    BlowKind dealt = BlowKind::None;
    int32_t force = 0;       // the blow's force dealt, before his opponent's defence
    bool hitEffect = false;  // his blow called up his hit effect on the opponent
    // What the record carries (PassEntry):
    uint8_t staminaAfter = 0;  // never rises; 0 exactly when he is unhorsed
    uint8_t spark = 0;         // force dealt, 0 to 255; sparks show from 70
    int16_t impact = 0;        // blow received: 0 missed, 1-99 kept his seat, 100+ unhorsed
    bool unhorsed = false;     // impact >= 100
    bool impaled = false;      // impact > 150 and the playback's impaling conditions hold
};

enum class DecidedBy : uint8_t {
    Unhorsing = 0,  // a knight was thrown
    Impaling = 1,   // a knight was impaled
    Stamina = 2,    // nobody fell; more stamina after pass 4
    Draw = 3,       // both fell in one pass, or equal stamina after pass 4
};

struct Decision {
    int winner = -1;       // 0 or 1; -1 for a drawn match
    int decidingPass = 4;  // 1-4: the last pass ridden
    DecidedBy by = DecidedBy::Draw;
};

// The points one player earns in a match, split as the level-up screen shows them.
struct PointsSplit {
    int32_t match = 0;  // blows dealt (see docs/rules.md); the "Points" row
    int32_t win = 0;    // win bonus incl. the clean first pass; winner only
    int32_t level = 0;  // (loser's level - winner's level) x 50; winner only, may be < 0
    int32_t total = 0;  // match + win + level, never below 0 nor above 65535
};

// The whole match as decided.
struct Match {
    // The knights as they ride (item numbers, aims, level, stamina, speed, effects);
    // VictoryCry comes from the turn records.
    std::array<KnightEntry, kPlayers> entries;
    std::array<Ratings, kPlayers> ratings;  // equipment ratings, before the stance
    uint32_t weatherFlags = 0;
    // [pass 0-3][player]; passes after the deciding one are None with the last stamina
    // carried, impact and spark 0.
    std::array<std::array<KnightPass, kPlayers>, kPasses> passes{};
    Decision decision;
    std::array<PointsSplit, kPlayers> points;
};

struct JoustResult {
    std::optional<std::string> refused;  // set when CheckMatchInput refused the input
    Match match;                         // meaningful only when not refused
    bool ok() const { return !refused.has_value(); }
};

// The one entry point: checks the input, then rides the match.
JoustResult Joust(const MatchInput& input);

// The weather of a match from its seed: one of the sceneries the weather knows
// (docs/rules.md lists them with their chances).
uint32_t WeatherForSeed(uint64_t seed);
// Whether the weather builds a hit effect kind (1 flare: 0x1, 2 snow burst: 0x40,
// 3 lightning: 0x400).
bool WeatherHasEffect(uint32_t flags, int kind);

// What the scheduler knows about the recipient of a result file, beyond the match.
struct RecipientProgress {
    int32_t pointsBefore = 0;    // his points total before this match
    int32_t statFigure = 0;      // written as it stands (the herald's choice)
    uint8_t trainingTokens = 0;  // tokens he gained with this match (Progress below)
};

// The result record for one recipient (local = 0 or 1): knights, weather, passes and
// points from the match, PointsTotal = pointsBefore + his points, PointsExtra = the
// points still needed for his next level (0 at the top level), TrainingTokens and
// StatFigure as given. Tournament and Forfeit stay empty for the caller to fill.
ResultRecord MakeResultRecord(const Match& match, int local, const RecipientProgress& progress);

// The decision the playback makes from a record's pass entries (first pass with a knight
// at Impact 100 or more; else more StaminaAfter after pass 4; else a draw), for checks.
Decision DecideLikePlayback(const ResultRecord& record);

}  // namespace cv::rules
