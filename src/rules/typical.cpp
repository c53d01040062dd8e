/*
 * Builds a knight for a level by spreading attributes and searching the catalogue for gear. The
 * search tries each combination of one item per kind, drops those whose loads do not fit and keeps
 * the highest sum of ratings; the chosen numbers and their figures then go into slot 0 of a knight
 * input.
 */
#include "rules/typical.h"

#include <algorithm>

#include "rules/progression.h"

namespace cv::rules {
namespace {

int32_t Score(const Ratings& r) {
    return r.aim.scaled + r.power.scaled + r.defence.scaled;
}

}  // namespace

Attributes AttributesAt(int level) {
    auto at = [](int v) { return static_cast<uint8_t>(std::min(v, kAttributeCap)); };
    // At level 5 this gives 25, 25, 22 and 23: rounding one half down and the other up spends
    // exactly three points a level until the cap.
    return {at(20 + level), at(20 + level), at(20 + level / 2), at(20 + (level + 1) / 2)};
}

Loadout LoadoutOf(const ItemCatalogue& cat, const ItemChoice& c) {
    return {cat.At(ItemKind::Lance, c[0]).figures, cat.At(ItemKind::Shield, c[1]).figures,
            cat.At(ItemKind::Armour, c[2]).figures, cat.At(ItemKind::Horse, c[3]).figures};
}

bool BestChoice(const ItemCatalogue& cat, const Attributes& attrs, int lo, int hi, LoadLevel wanted,
                bool unpenalised, ItemChoice& out) {
    lo = std::max(lo, 0);
    hi = std::min(hi, kCatalogueItems - 1);
    int32_t best = -1;
    ItemChoice c{};
    Attributes strong = attrs;
    // Used for scoring only, while the fit test keeps the real strength. It lifts the penalty for
    // weights up to 255 and adds the same strength share to the power of each set.
    strong[0] = 255;
    // The work grows with the fourth power of the range: four numbers per kind make 256 sets, the
    // full 48 over five million.
    for (c[0] = lo; c[0] <= hi; ++c[0])
        for (c[1] = lo; c[1] <= hi; ++c[1])
            for (c[2] = lo; c[2] <= hi; ++c[2])
                for (c[3] = lo; c[3] <= hi; ++c[3]) {
                    const Loadout l = LoadoutOf(cat, c);
                    const Load load = ComputeLoad(attrs, l);
                    if (load.knight != wanted || load.horse != LoadLevel::Right) continue;
                    const int32_t s = Score(ComputeRatings(unpenalised ? strong : attrs, l));
                    // Starting from -1 lets a set scoring 0 count, and the strict comparison keeps
                    // the first of equal sets. When nothing fits, out is left untouched.
                    if (s > best) {
                        best = s;
                        out = c;
                    }
                }
    return best >= 0;
}

KnightInput KnightWith(const ItemCatalogue& cat, int level, const ItemChoice& c) {
    KnightInput k;
    k.level = static_cast<uint8_t>(std::clamp(level, 0, 255));
    k.attributes = AttributesAt(level);
    for (int kind = 0; kind < kItemKinds; ++kind) {
        k.equipment[kind][0].number = c[kind];
        k.equipment[kind][0].figures = cat.At(static_cast<ItemKind>(kind), c[kind]).figures;
    }
    return k;
}

KnightInput TypicalKnight(const ItemCatalogue& cat, int level) {
    ItemChoice c{};
    // Level 2 searches items 0 to 2. Above level 50 the clamped range is empty, so the knight gets
    // item 0 of each kind.
    if (!BestChoice(cat, AttributesAt(level), level - 3, level, LoadLevel::Right, false, c))
        c = {0, 0, 0, 0};
    return KnightWith(cat, level, c);
}

}  // namespace cv::rules
