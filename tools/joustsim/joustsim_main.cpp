// joustsim: measures the balance of the rules. Every match is seeded, so a run prints
// the same tables every time.
//
//   joustsim [matches per row] [catalogue.txt]
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "herald/house.h"
#include "rules/catalogue.h"
#include "rules/joust.h"
#include "rules/random.h"
#include "rules/strategy.h"
#include "rules/typical.h"

namespace {

using namespace cv;
using namespace cv::rules;

using Choice = ItemChoice;

// What a player fixes; -1 leaves it to chance.
struct Pure {
    int lance = -1;
    int shield = -1;
    int stance = -1;
};

TurnRecord RandomTurn(const CounterRandom& rng, uint64_t match, int player, const Pure& pure) {
    TurnRecord t;
    const uint64_t base = match * 64 + static_cast<uint64_t>(player) * 32;
    const uint8_t stance =
        static_cast<uint8_t>(pure.stance >= 0 ? pure.stance : rng.Below(base, 1, 3));
    for (int p = 0; p < kPasses; ++p) {
        t.LanceAim[p] =
            static_cast<uint8_t>(pure.lance >= 0 ? pure.lance : rng.Below(base + 1 + p, 0, 16));
        t.ShieldCell[p] = pure.shield >= 0 ? static_cast<uint8_t>(pure.shield)
                                           : kShieldCells[rng.Below(base + 5 + p, 0, 9)];
        t.Stance[p] = stance;
    }
    return t;
}

struct Tally {
    int n = 0, wins = 0, losses = 0, draws = 0;
    int unhorsing = 0, impaling = 0, stamina = 0;
    void Add(const Match& m, int me) {
        ++n;
        if (m.decision.winner == me)
            ++wins;
        else if (m.decision.winner < 0)
            ++draws;
        else
            ++losses;
        switch (m.decision.by) {
            case DecidedBy::Unhorsing:
                ++unhorsing;
                break;
            case DecidedBy::Impaling:
                ++impaling;
                break;
            case DecidedBy::Stamina:
                ++stamina;
                break;
            case DecidedBy::Draw:
                break;
        }
        // A double fall is a draw and a knight down.
        if (m.decision.by == DecidedBy::Draw && m.decision.decidingPass < 4) ++unhorsing;
    }
    double Pct(int v) const { return n ? 100.0 * v / n : 0.0; }
};

uint64_t g_match = 0;  // every match of the run has its own seed

Tally Play(const KnightInput& a, const KnightInput& b, const Pure& pureA, int matches) {
    Tally t;
    const CounterRandom choose(0x4A4F555354ull);
    for (int i = 0; i < matches; ++i) {
        const uint64_t id = ++g_match;
        MatchInput in;
        in.knights = {a, b};
        in.turns = {RandomTurn(choose, id, 0, pureA), RandomTurn(choose, id, 1, Pure{})};
        in.seed = Mix64(id);
        const JoustResult r = Joust(in);
        if (!r.ok()) {
            std::fprintf(stderr, "refused: %s\n", r.refused->c_str());
            std::exit(1);
        }
        t.Add(r.match, 0);
    }
    return t;
}

void Row(const char* label, const Tally& t) {
    std::printf("| %-22s | %5.1f | %5.1f | %5.1f |\n", label, t.Pct(t.wins), t.Pct(t.draws),
                t.Pct(t.losses));
}

void Header(const char* title, const char* first) {
    std::printf("\n%s\n\n| %-22s | win %% | draw %% | loss %% |\n|%s|-------|--------|--------|\n",
                title, first, std::string(24, '-').c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    const std::string path = argc > 2 ? argv[2] : CV_CATALOGUE;
    ItemCatalogue cat;
    if (auto err = LoadItemCatalogue(path, cat)) {
        std::fprintf(stderr, "joustsim: %s\n", err->c_str());
        return 1;
    }
    std::printf(
        "joustsim: %d matches per row, seeded; knights of a level carry the best items\n"
        "offered up to it that load them rightly; the other player chooses uniformly.\n",
        n);

    for (int level : {0, 10}) {
        const KnightInput k = TypicalKnight(cat, level);
        char title[96];
        std::snprintf(title, sizeof title, "Pure choices against the uniform mix, both at level %d",
                      level + 1);
        Header(title, "choice");
        for (int c = 0; c < kGridCells; ++c) {
            char label[32];
            std::snprintf(label, sizeof label, "lance at cell %d", c);
            Row(label, Play(k, k, Pure{.lance = c}, n));
        }
        for (uint8_t s : kShieldCells) {
            char label[32];
            std::snprintf(label, sizeof label, "shield at cell %d", s);
            Row(label, Play(k, k, Pure{.shield = s}, n));
        }
        constexpr const char* kStanceNames[] = {"stance 1 (attack)", "stance 2 (balanced)",
                                                "stance 3 (guard)"};
        for (int s = 0; s < kStances; ++s) Row(kStanceNames[s], Play(k, k, Pure{.stance = s}, n));
    }

    Header("Win rate by level difference (the higher knight's view)", "levels");
    for (int base : {0, 10, 30}) {
        for (int d : {0, 1, 2, 3, 5}) {
            char label[32];
            std::snprintf(label, sizeof label, "%d against %d", base + d + 1, base + 1);
            Row(label, Play(TypicalKnight(cat, base + d), TypicalKnight(cat, base), Pure{}, n));
        }
    }

    Header("Win rate by load, level 16 against level 16 carrying the right load", "load");
    {
        const int level = 15;
        const Attributes attrs = AttributesAt(level);
        Choice right{};
        BestChoice(cat, attrs, level - 6, level + 8, LoadLevel::Right, false, right);
        const KnightInput opponent = KnightWith(cat, level, right);
        const struct {
            const char* label;
            LoadLevel load;
        } kLoads[] = {{"right load", LoadLevel::Right},
                      {"heavy (orange)", LoadLevel::Heavy},
                      {"overloaded (red)", LoadLevel::Overloaded}};
        for (const auto& l : kLoads) {
            Choice c{};
            // Heavier loads may reach for better (heavier) items beyond his level.
            if (!BestChoice(cat, attrs, level - 6, level + 8, l.load, l.load != LoadLevel::Right,
                            c)) {
                std::printf("| %-22s | (no such set) |\n", l.label);
                continue;
            }
            Row(l.label, Play(KnightWith(cat, level, c), opponent, Pure{}, n));
        }
    }

    Header("House knights against the uniform mix, at the top and bottom of their bands",
           "house knight");
    for (const herald::HouseKnight& h : herald::HouseKnights()) {
        for (int level : {h.lowestLevel, h.highestLevel}) {
            const KnightInput k = TypicalKnight(cat, level);
            Tally t;
            for (int i = 0; i < n; ++i) {
                const uint64_t id = ++g_match;
                const CounterRandom choose(Mix64(id ^ 0x484F555345ull));
                MatchInput in;
                in.knights = {k, k};
                in.turns = {StyledTurn(h.style, choose), UniformTurn(choose, 1)};
                in.seed = Mix64(id);
                const JoustResult r = Joust(in);
                if (!r.ok()) {
                    std::fprintf(stderr, "refused: %s\n", r.refused->c_str());
                    return 1;
                }
                t.Add(r.match, 0);
            }
            char label[40];
            std::snprintf(label, sizeof label, "%.17s, %d", h.alias, level + 1);
            Row(label, t);
        }
    }

    std::printf(
        "\nHow matches end (both choosing uniformly)\n\n"
        "| levels      | knight down %% | unhorsing %% | impaling %% | on points %% | "
        "drawn %% |\n|-------------|---------------|-------------|------------|----------"
        "---|---------|\n");
    for (int d : {0, 3}) {
        for (int base : {0, 10, 30}) {
            const Tally t = Play(TypicalKnight(cat, base + d), TypicalKnight(cat, base), Pure{}, n);
            char label[32];
            std::snprintf(label, sizeof label, "%d against %d", base + d + 1, base + 1);
            std::printf("| %-11s | %13.1f | %11.1f | %10.1f | %11.1f | %7.1f |\n", label,
                        t.Pct(t.unhorsing + t.impaling), t.Pct(t.unhorsing), t.Pct(t.impaling),
                        t.Pct(t.stamina), t.Pct(t.draws));
        }
    }
    return 0;
}
