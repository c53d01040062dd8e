#include "game/match/pass_plan.h"

namespace cv {

namespace {

bool InGrid(int cell) {
    return cell >= 0 && cell < kGridCells;
}
bool InPasses(int pass) {
    return pass >= 0 && pass < kPasses;
}

}  // namespace

int FoldShieldCell(int cell) {
    if (!InGrid(cell)) return -1;
    if (cell % 4 == 3) cell -= 1;
    if (cell / 4 == 3) cell -= 4;
    return cell;
}

int CrosshairFrame(int cell) {
    // Where a lance aimed at the cell would strike: the frame shows that region.
    static constexpr std::array<uint8_t, kGridCells> kFrames = {
        0, 5, 4, 0,  //
        5, 3, 3, 4,  //
        4, 1, 1, 2,  //
        4, 1, 1, 2,
    };
    return InGrid(cell) ? kFrames[static_cast<size_t>(cell)] : 0;
}

bool PassPlan::SetAim(int pass, int cell) {
    if (!InPasses(pass) || !InGrid(cell)) return false;
    Aims[static_cast<size_t>(pass)] = static_cast<uint8_t>(cell);
    Marks[static_cast<size_t>(pass)] |= kPassLanceSet;
    return true;
}

bool PassPlan::SetShield(int pass, int cell) {
    const int folded = FoldShieldCell(cell);
    if (!InPasses(pass) || folded < 0) return false;
    Shields[static_cast<size_t>(pass)] = static_cast<uint8_t>(folded);
    Marks[static_cast<size_t>(pass)] |= kPassShieldSet;
    return true;
}

bool PassPlan::PassComplete(int pass) const {
    constexpr uint8_t kBoth = kPassLanceSet | kPassShieldSet;
    return InPasses(pass) && (Marks[static_cast<size_t>(pass)] & kBoth) == kBoth;
}

bool PassPlan::AllPassesSet() const {
    for (int p = 0; p < kPasses; ++p)
        if (!PassComplete(p)) return false;
    return true;
}

bool PassPlan::Complete(int stance) const {
    return stance >= 0 && stance < kStanceCount && AllPassesSet();
}

void PassPlan::WriteInto(TurnRecord& turn) const {
    for (size_t p = 0; p < kPasses; ++p) {
        if (Marks[p] & kPassLanceSet) turn.LanceAim[p] = Aims[p];
        if (Marks[p] & kPassShieldSet) turn.ShieldCell[p] = Shields[p];
    }
    if (Complete(StoredStance)) turn.Stance.fill(static_cast<uint8_t>(StoredStance));
}

}  // namespace cv
