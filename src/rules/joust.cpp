#include "rules/joust.h"

#include <algorithm>

#include "rules/move_check.h"
#include "rules/progression.h"
#include "rules/random.h"

namespace cv::rules {

namespace {

// How hard each cell of the aiming grid is to hit, in rating units: a lance of aim A hits
// cell c with the chance A / (A + difficulty). The head and the edges are hard to reach.
constexpr std::array<int32_t, kGridCells> kCellDifficulty = {
    11, 10, 10, 11,  //
    6,  4,  4,  6,   //
    5,  3,  3,  5,   //
    6,  4,  4,  6,
};
// How much of a blow's force each cell takes, in percent: the head most, the legs least.
constexpr std::array<int32_t, kGridCells> kCellForce = {
    120, 125, 125, 120,  //
    105, 110, 110, 105,  //
    95,  105, 105, 95,   //
    90,  100, 100, 90,
};
constexpr int32_t kShieldPercent = 45;  // a blow on the shield keeps this much
constexpr int32_t kImpactScale = 260;   // impact = 260 x P / (P + D) x cell x roll
constexpr int32_t kForceScale = 5;      // force (spark) = 5 x power x cell x roll
constexpr int32_t kRollLow = 70;        // the roll of a blow: 70 to 130 percent
constexpr int32_t kRollSpan = 61;
constexpr int32_t kChanceMin = 50;  // per mille: every aim may miss or hit
constexpr int32_t kChanceMax = 950;
constexpr int32_t kStaminaPerLoss = 9;    // one stamina per 9 impact (rounded up)
constexpr int32_t kHitEffectImpact = 15;  // an effect's blow strikes this much harder
constexpr int32_t kSparkVisible = 70;     // the playback shows sparks and effects from here
constexpr int32_t kUnhorse = 100;
constexpr int32_t kImpaleAbove = 150;
constexpr int32_t kImpactMax = 250;
constexpr uint8_t kImpaleStamina = 5;      // the impaler keeps at least this much
constexpr int32_t kExperiencePercent = 1;  // per level above the opponent, on every rating
constexpr int32_t kExperienceLevels = 10;  // counted up to this many levels

// Draw streams; a draw's counter is always 0, the stream names pass, rider and purpose.
enum Purpose : uint64_t { kDrawHit = 0, kDrawRoll = 1 };
constexpr uint64_t kWeatherStream = 0x5745415448455221ull;
uint64_t Stream(int pass, int rider, Purpose what) {
    return static_cast<uint64_t>(pass) * 16 + static_cast<uint64_t>(rider) * 4 + what;
}

struct Rider {
    Loadout items;
    Ratings ratings;
    KnightEntry entry;
    int32_t seat = 0;  // impact turned away by horsemanship
};

OwnedItem ChosenItem(const KnightInput& knight, int kind, uint8_t slot) {
    const OwnedItem& item = knight.equipment[kind][slot & 1];
    if (item.number == kNoItem) return OwnedItem{};
    return item;
}

uint8_t ItemNumberByte(int32_t number) {
    return number >= 0 && number <= 255 ? static_cast<uint8_t>(number)
                                        : static_cast<uint8_t>(kNoItem);
}

uint8_t EffectKind(uint8_t figure) {
    return figure <= 3 ? figure : 0;
}

Rider MakeRider(const KnightInput& knight, const TurnRecord& turn, uint32_t weather) {
    Rider r;
    const std::array<uint8_t, 4> slots = {turn.LanceSlot, turn.ShieldSlot, turn.ArmourSlot,
                                          turn.HorseSlot};
    std::array<OwnedItem, kItemKinds> chosen;
    for (int k = 0; k < kItemKinds; ++k) chosen[k] = ChosenItem(knight, k, slots[k]);
    r.items = {chosen[0].figures, chosen[1].figures, chosen[2].figures, chosen[3].figures};
    r.ratings = ComputeRatings(knight.attributes, r.items);
    r.seat = knight.attributes[3] / 8;

    KnightEntry& e = r.entry;
    e.Character = knight.character;
    e.Lance = ItemNumberByte(chosen[0].number);
    e.Shield = ItemNumberByte(chosen[1].number);
    e.Armour = ItemNumberByte(chosen[2].number);
    e.Horse = ItemNumberByte(chosen[3].number);
    e.LanceAim = turn.LanceAim;
    e.ShieldCell = turn.ShieldCell;
    e.Stance = turn.Stance;
    e.VictoryCry = turn.VictoryCry;
    e.Level = knight.level;
    e.Stamina = StartStamina(knight.attributes);
    e.Speed = RideSpeed(r.items);
    const uint8_t effect = EffectKind(r.items.lance[0]);
    e.HitEffect = WeatherHasEffect(weather, effect) ? effect : 0;
    e.HitEffectWard = EffectKind(r.items.shield[0]);
    return r;
}

struct Blow {
    BlowKind kind = BlowKind::Miss;
    int32_t force = 0;   // dealt, before defence
    int32_t impact = 0;  // received by the victim, before falling is settled
    bool hitEffect = false;
};

Blow RideBlow(const CounterRandom& rng, int pass, int a, const Rider& attacker,
              const Rider& victim) {
    Blow b;
    const int aimCell = attacker.entry.LanceAim[pass];
    const int stanceA = attacker.entry.Stance[pass];
    const int stanceV = victim.entry.Stance[pass];
    // The more experienced knight rides better than his ratings: 1 % a level of difference.
    const int32_t edge = std::clamp(int32_t{attacker.entry.Level} - int32_t{victim.entry.Level},
                                    -kExperienceLevels, kExperienceLevels) *
                         kExperiencePercent;
    const int64_t aim =
        int64_t{attacker.ratings.aim.scaled} * StanceAttackFifths(stanceA) * (100 + edge) / 500;
    const int64_t power =
        int64_t{attacker.ratings.power.scaled} * StanceAttackFifths(stanceA) * (100 + edge) / 500;
    const int64_t defence =
        int64_t{victim.ratings.defence.scaled} * StanceDefenceFifths(stanceV) * (100 - edge) / 500;

    // A guarding knight is harder to reach, an attacking one easier: his stance's defence
    // factor scales the cell's difficulty.
    const int64_t difficulty =
        int64_t{kCellDifficulty[aimCell]} * kRatingScale * StanceDefenceFifths(stanceV) / 5;
    const int64_t chance =
        std::clamp<int64_t>(aim * 1000 / (aim + difficulty), kChanceMin, kChanceMax);
    if (rng.Below(Stream(pass, a, kDrawHit), 0, 1000) >= chance) return b;

    const bool blocked = LanceStrikesShield(aimCell, victim.entry.ShieldCell[pass]);
    b.kind = blocked ? BlowKind::Shield : BlowKind::Body;
    const int64_t roll = kRollLow + rng.Below(Stream(pass, a, kDrawRoll), 0, kRollSpan);
    const int64_t cell = kCellForce[aimCell];
    b.force = static_cast<int32_t>(std::min<int64_t>(
        power * kForceScale * cell * roll / (int64_t{kRatingScale} * 10000), 1000));

    int64_t impact = 0;
    if (power + defence > 0)
        impact = int64_t{kImpactScale} * power * cell * roll / ((power + defence) * 10000);
    if (blocked) impact = impact * kShieldPercent / 100;
    const uint8_t effect = attacker.entry.HitEffect;
    b.hitEffect = effect != 0 && effect != victim.entry.HitEffectWard &&
                  std::min(b.force, 255) >= kSparkVisible;
    if (b.hitEffect) impact += kHitEffectImpact;
    impact -= victim.seat;
    b.impact = static_cast<int32_t>(std::clamp<int64_t>(impact, 1, 1000));
    return b;
}

int32_t MatchPointsFor(const KnightPass& dealer, const KnightPass& receiver) {
    const int32_t dealt = std::min<int32_t>(receiver.impact, kImpaleAbove) / 5;
    switch (dealer.dealt) {
        case BlowKind::Shield:
            return 10 + dealt;
        case BlowKind::Body:
            return 25 + dealt;
        default:
            return 0;
    }
}

void SplitPoints(Match& m) {
    std::array<int32_t, kPlayers> match{};
    for (const auto& pass : m.passes)
        for (int i = 0; i < kPlayers; ++i) match[i] += MatchPointsFor(pass[i], pass[1 - i]);
    std::array<int32_t, kPlayers> win{}, level{};
    const int w = m.decision.winner;
    if (w >= 0) {
        const int l = 1 - w;
        const int p = m.decision.decidingPass - 1;
        const auto& last = m.passes[p];
        if (last[0].staminaAfter > 0 && last[1].staminaAfter > 0)
            win[w] = 200;
        else
            win[w] = last[l].impact > kImpaleAbove ? 600 : 400;
        if (last[w].staminaAfter == m.passes[0][w].staminaAfter && m.passes[0][w].impact == 0)
            win[w] += 250;
        level[w] = (int32_t{m.entries[l].Level} - int32_t{m.entries[w].Level}) * 50;
    }
    for (int i = 0; i < kPlayers; ++i) {
        PointsSplit& s = m.points[i];
        s.win = win[i];
        s.level = level[i];
        // A winner far above his opponent earns nothing, never less than nothing; the
        // match part is then what the level-up screen derives from the total.
        s.total = std::clamp(match[i] + win[i] + level[i], 0, 65535);
        s.match = s.total - win[i] - level[i];
    }
}

}  // namespace

uint32_t WeatherForSeed(uint64_t seed) {
    struct Scene {
        uint32_t flags;
        uint32_t weight;
    };
    // Weights out of 100 (docs/rules.md, "Weather").
    static constexpr Scene kScenes[] = {
        {0x109, 30},  // clear summer day, moderate wind
        {0x089, 8},   // clear summer day, strong wind
        {0x00A, 14},  // dull summer day
        {0x12A, 12},  // summer rain
        {0x4AA, 8},   // summer thunderstorm
        {0x101, 8},   // clear winter day
        {0x146, 10},  // cold winter day with snow
        {0x1C6, 5},   // snowstorm
        {0x441, 5},   // clear and snowing, thunder in the distance
    };
    const CounterRandom rng(seed);
    uint32_t pick = rng.Below(kWeatherStream, 0, 100);
    for (const Scene& s : kScenes) {
        if (pick < s.weight) return s.flags;
        pick -= s.weight;
    }
    return kScenes[0].flags;
}

bool WeatherHasEffect(uint32_t flags, int kind) {
    switch (kind) {
        case 1:
            return (flags & 0x1) != 0;
        case 2:
            return (flags & 0x40) != 0;
        case 3:
            return (flags & 0x400) != 0;
        default:
            return false;
    }
}

std::optional<std::string> CheckMatchInput(const MatchInput& input) {
    for (int i = 0; i < kPlayers; ++i)
        if (auto r = CheckMoveRanges(input.turns[i]))
            return "player " + std::to_string(i) + ": " + *r;
    return std::nullopt;
}

JoustResult Joust(const MatchInput& input) {
    JoustResult result;
    result.refused = CheckMatchInput(input);
    if (result.refused) return result;

    Match& m = result.match;
    const CounterRandom rng(input.seed);
    m.weatherFlags = WeatherForSeed(input.seed);
    std::array<Rider, kPlayers> riders;
    for (int i = 0; i < kPlayers; ++i) {
        riders[i] = MakeRider(input.knights[i], input.turns[i], m.weatherFlags);
        m.entries[i] = riders[i].entry;
        m.ratings[i] = riders[i].ratings;
    }

    std::array<uint8_t, kPlayers> stamina = {m.entries[0].Stamina, m.entries[1].Stamina};
    bool decided = false;
    for (int p = 0; p < kPasses; ++p) {
        auto& pass = m.passes[p];
        if (decided) {
            for (int i = 0; i < kPlayers; ++i) pass[i].staminaAfter = stamina[i];
            continue;
        }
        std::array<Blow, kPlayers> blows;  // blows[a]: dealt by a
        for (int a = 0; a < kPlayers; ++a) blows[a] = RideBlow(rng, p, a, riders[a], riders[1 - a]);

        // Both blows land at once: first who is thrown, then who of them is impaled.
        std::array<int32_t, kPlayers> impact{};
        for (int v = 0; v < kPlayers; ++v) {
            const Blow& b = blows[1 - v];
            KnightPass& k = pass[v];
            pass[1 - v].dealt = b.kind;
            pass[1 - v].force = b.force;
            pass[1 - v].spark =
                static_cast<uint8_t>(b.kind == BlowKind::Miss ? 0 : std::min(b.force, 255));
            pass[1 - v].hitEffect = b.hitEffect;
            if (b.kind == BlowKind::Miss) {
                k.staminaAfter = stamina[v];
                continue;
            }
            impact[v] = b.impact;
            const int32_t loss = (b.impact + kStaminaPerLoss - 1) / kStaminaPerLoss;
            k.unhorsed = b.impact >= kUnhorse || loss >= stamina[v];
            k.staminaAfter = k.unhorsed ? 0 : static_cast<uint8_t>(stamina[v] - loss);
        }
        for (int v = 0; v < kPlayers; ++v) {
            KnightPass& k = pass[v];
            const KnightPass& a = pass[1 - v];
            if (blows[1 - v].kind == BlowKind::Miss) continue;
            if (!k.unhorsed) {
                k.impact = static_cast<int16_t>(std::min(impact[v], kUnhorse - 1));
                continue;
            }
            k.impaled = impact[v] > kImpaleAbove && blows[1 - v].kind == BlowKind::Body &&
                        !a.unhorsed && a.staminaAfter >= kImpaleStamina;
            k.impact =
                static_cast<int16_t>(k.impaled ? std::min(impact[v], kImpactMax)
                                               : std::clamp(impact[v], kUnhorse, kImpaleAbove));
        }
        for (int i = 0; i < kPlayers; ++i) stamina[i] = pass[i].staminaAfter;

        const bool down0 = pass[0].unhorsed, down1 = pass[1].unhorsed;
        if (down0 || down1 || p == kPasses - 1) {
            decided = true;
            Decision& d = m.decision;
            d.decidingPass = p + 1;
            if (down0 && down1) {
                d.winner = -1;
                d.by = DecidedBy::Draw;
            } else if (down0 || down1) {
                d.winner = down0 ? 1 : 0;
                d.by = pass[1 - d.winner].impaled ? DecidedBy::Impaling : DecidedBy::Unhorsing;
            } else if (stamina[0] != stamina[1]) {
                d.winner = stamina[0] > stamina[1] ? 0 : 1;
                d.by = DecidedBy::Stamina;
            } else {
                d.winner = -1;
                d.by = DecidedBy::Draw;
            }
        }
    }
    SplitPoints(m);
    return result;
}

ResultRecord MakeResultRecord(const Match& match, int local, const RecipientProgress& progress) {
    ResultRecord r;
    local = local == 1 ? 1 : 0;
    r.Knights = match.entries;
    r.WeatherFlags = match.weatherFlags;
    const int64_t total = std::clamp<int64_t>(
        int64_t{progress.pointsBefore} + match.points[local].total, 0, INT32_MAX);
    r.PointsTotal = static_cast<int32_t>(total);
    r.PointsExtra = PointsToNextLevel(r.PointsTotal);
    r.TrainingTokens = progress.trainingTokens;
    r.StatFigure = progress.statFigure;
    for (int i = 0; i < kPlayers; ++i) r.Points[i] = static_cast<uint16_t>(match.points[i].total);
    for (int p = 0; p < kPasses; ++p)
        for (int i = 0; i < kPlayers; ++i) {
            PassEntry& e = r.Pass(p + 1, i);
            const KnightPass& k = match.passes[p][i];
            e.StaminaAfter = k.staminaAfter;
            e.Spark = k.spark;
            e.Impact = k.impact;
        }
    return r;
}

Decision DecideLikePlayback(const ResultRecord& record) {
    Decision d;
    for (int p = 1; p <= kPasses; ++p) {
        const bool down0 = record.Pass(p, 0).Impact >= kUnhorse;
        const bool down1 = record.Pass(p, 1).Impact >= kUnhorse;
        d.decidingPass = p;
        if (down0 && down1) return d;
        if (down0 || down1) {
            d.winner = down0 ? 1 : 0;
            d.by = record.Pass(p, 1 - d.winner).Impact > kImpaleAbove ? DecidedBy::Impaling
                                                                      : DecidedBy::Unhorsing;
            return d;
        }
    }
    const uint8_t s0 = record.Pass(kPasses, 0).StaminaAfter,
                  s1 = record.Pass(kPasses, 1).StaminaAfter;
    if (s0 != s1) {
        d.winner = s0 > s1 ? 0 : 1;
        d.by = DecidedBy::Stamina;
    }
    return d;
}

}  // namespace cv::rules
