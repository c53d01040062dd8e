#include "game/screens/equipment.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "game/match/loadout.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/player.h"
#include "game/screens/kit/knight_items.h"
#include "game/screens/kit/knight_portrait.h"
#include "game/screens/kit/rating_bars.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "equipment";

// The rating bars and the two load bars with their marks.
constexpr int kBarLeft = 535;
constexpr int kRatingTop[3] = {219, 235, 251};
constexpr int kRatingHeight = 8;
constexpr int kKnightBarTop = 186, kHorseBarTop = 202, kLoadBarHeight = 8;
constexpr int kMarkReach = 3;  // marks stand out this far above and below their bar

// The knight faces left, towards his other items.
constexpr float kHorseX = 350, kHorseY = 230;
constexpr uint32_t kKnightFlags = kSpriteScreenFixed | kSpriteKeyed | kSpriteMirrored;
constexpr uint32_t kItemFlags = kSpriteScreenFixed | kSpriteKeyed;
// One part of a standing knight, from the profile's own items.
std::unique_ptr<Sprite> MakePart(KnightPart part, int number, int frame, float x, float y,
                                 uint32_t flags) {
    return MakeStandingKnightPart(kScreen, part, KnightTextureName(part, number), frame, x, y,
                                  flags);
}

class EquipmentScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Draw() override;
    void Leave() override;

private:
    struct PanelTexts {
        TextItem* name = nullptr;
        std::array<TextItem*, 3> values{};
        std::array<TextItem*, 3> labels{};
        std::array<TextItem*, 2> loads{};
    };

    const EquipmentItem& Item(int kind, int slot) const {
        return ItemInSlot(*profile_, kind, slot);
    }
    bool HasAlternative(int kind) const {
        return Item(kind, 1 - slots_[static_cast<size_t>(kind)]).Number != kEmptyItem;
    }
    void PaintBackdrop();
    void MakePanelTexts();
    void BuildFigures();
    void ClearFigures();
    void HidePanel();
    void ShowItem(const EquipmentItem& item, int kind);
    void Rate();

    Profile* profile_ = nullptr;
    SlotChoice slots_{};
    std::array<std::array<GuiElement*, 2>, kEquipmentKinds> buttons_{};
    std::array<bool, kEquipmentKinds> shown_{};  // the knight wears the kind's chosen item
    std::vector<Watched<Sprite>> parts_;
    PanelTexts panel_;

    rules::Ratings ratings_;
    rules::Load load_;
    std::array<float, 3> shownRatings_{};
    float shownLoad_ = 0;
    std::string traced_;
};

void EquipmentScreen::PaintBackdrop() {
    if (!BackgroundSurface) return;
    Surface& bg = *BackgroundSurface;
    CVDX_GradientFill(bg, 41, 148, 255, 169, 191, 255);
    // The ground, bottom left corner on the window's, twice across; the racks on it.
    auto paste = [&](const char* name, int left) {
        const Texture* t = Textures().FindTexture(NameKeyLower(name));
        std::unique_ptr<Surface> picture = t ? CVDX_CreateSurface(t->width, t->height) : nullptr;
        if (!picture) {
            LogMessage("equipment: no texture %s\n", name);
            return;
        }
        CVDX_UploadImage(*picture, t->pixels.data(), t->width, t->height);
        picture->SetColourKey(ColourKey);
        CVDX_BltAt(bg, left, bg.Height() - t->height, *picture, nullptr, kBltKeySrc);
    };
    paste("equipland", 0);
    paste("equipland", 350);
    paste("equipbits", 0);
}

void EquipmentScreen::MakePanelTexts() {
    auto hidden = [](int x, int y, uint32_t align, FontId font) {
        TextItem* t = AddScreenText(x, y, align, "", font);
        if (t) {
            t->SetCapacity(64);
            t->flags &= ~kTextVisible;
        }
        return t;
    };
    panel_.name = hidden(430, 112, 0, FontId::Yellow);
    for (int i = 0; i < 3; ++i) {
        panel_.values[static_cast<size_t>(i)] = hidden(555, 135 + 15 * i, 0, FontId::White);
        panel_.labels[static_cast<size_t>(i)] =
            hidden(515, 135 + 15 * i, kTextRightAligned, FontId::White);
    }
    panel_.loads[0] = hidden(630, 190, 0, FontId::White);
    panel_.loads[1] = hidden(630, 206, 0, FontId::White);
}

void EquipmentScreen::ClearFigures() {
    for (Watched<Sprite>& w : parts_)
        if (Sprite* s = w.Get()) Sprites().Remove(s);
    parts_.clear();
}

// The knight in the chosen items and, beside him, each kind's other item. Sprites added
// earlier are drawn above: the knight's near side (shield, left arm) covers the horse.
void EquipmentScreen::BuildFigures() {
    ClearFigures();
    std::vector<std::unique_ptr<Sprite>> order;
    auto add = [&](std::unique_ptr<Sprite> s) {
        if (s) order.push_back(std::move(s));
    };
    auto chosen = [&](int kind) { return Item(kind, slots_[static_cast<size_t>(kind)]).Number; };
    auto other = [&](int kind) { return Item(kind, 1 - slots_[static_cast<size_t>(kind)]).Number; };
    shown_ = WornKinds(*profile_, slots_);

    const float bx = kHorseX - 15, by = kHorseY - 25;
    const float ax = bx + 4, ay = by + 8;
    const int armour = chosen(kArmour);
    if (shown_[kShield])
        add(MakePart(KnightPart::Shield, chosen(kShield), 7, ax + 2, ay + 18, kKnightFlags));
    if (shown_[kArmour]) {
        add(MakePart(KnightPart::LeftArm, armour, 2, ax, ay, kKnightFlags));
        add(MakePart(KnightPart::Body, armour, 1, bx, by, kKnightFlags));
    }
    add(MakePart(KnightPart::Head, profile_->Character, 1, bx, by, kKnightFlags));
    if (shown_[kHorse])
        add(MakePart(KnightPart::Horse, chosen(kHorse), 0, kHorseX, kHorseY, kKnightFlags));
    if (shown_[kLance])
        add(MakePart(KnightPart::Lance, chosen(kLance), 2, ax - 54, ay - 50, kKnightFlags));
    if (shown_[kArmour]) add(MakePart(KnightPart::RightArm, armour, 2, ax, ay, kKnightFlags));

    // The other items, where there are any.
    if (ItemPictured(kShield, other(kShield)))
        add(MakePart(KnightPart::Shield, other(kShield), 0, 190, 200, kItemFlags));
    if (ItemPictured(kLance, other(kLance)))
        add(MakePart(KnightPart::Lance, other(kLance), 2, 120, 212, kItemFlags | kSpriteMirrored));
    if (ItemPictured(kArmour, other(kArmour))) {
        const int a = other(kArmour);
        add(MakePart(KnightPart::LeftArm, a, 2, 100 - 17, 260 + 6, kItemFlags));
        add(MakePart(KnightPart::RightArm, a, 0, 100 - 17, 260 + 6, kItemFlags));
        add(MakePart(KnightPart::Body, a, 5, 100, 260, kItemFlags));
    }
    if (ItemPictured(kHorse, other(kHorse)))
        add(MakePart(KnightPart::Horse, other(kHorse), 0, -10, 230, kItemFlags));

    for (auto& s : order) {
        Sprite* added = Sprites().Add(std::move(s));
        parts_.emplace_back(added, added->Token());
    }
}

bool EquipmentScreen::Enter() {
    MatchContext& m = Match();
    if (!m.Turn) LogMessage("equipment: no turn record; the choice is kept in the profile only\n");
    SetButtonTarget(kScreen, "buttonOne",
                    m.GameDataType == kGameChallengeNotice ? kStateIntro : kStateOpponent);
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int b = 0; b < 2; ++b) {
            const std::string name = std::string(EquipmentKindName(k)) + std::to_string(b + 1);
            buttons_[static_cast<size_t>(k)][static_cast<size_t>(b)] =
                FindScreenButton(kScreen, name);
        }
    PaintBackdrop();
    MakePanelTexts();

    profile_ = CurrentProfile();
    if (!profile_) {
        LogMessage("equipment: no current profile; no knight to equip\n");
        SetElementActive(kScreen, "buttonTwo", false);
        return true;
    }
    slots_ = ProfileSlots(*profile_);
    // The knight of the profile in use, whatever the screen before loaded; the opponent
    // screen that Back may lead to need not load him again.
    if (LoadProfileKnight()) m.ProfileKnightLoaded = true;
    BuildFigures();
    Rate();
    return true;
}

void EquipmentScreen::HidePanel() {
    auto hide = [](TextItem* t) {
        if (t) t->flags &= ~kTextVisible;
    };
    hide(panel_.name);
    for (TextItem* t : panel_.values) hide(t);
    for (TextItem* t : panel_.labels) hide(t);
}

void EquipmentScreen::ShowItem(const EquipmentItem& item, int kind) {
    auto show = [](TextItem* t, std::string_view text) {
        if (!t) return;
        t->SetText(text);
        t->flags |= kTextVisible;
    };
    show(panel_.name, item.Name.View());
    for (int f = 1; f <= 3; ++f) {
        const uint8_t value = item.Figures[static_cast<size_t>(f)];
        const char* label = FigureLabel(kind, f);
        if (value == 0 || !label) continue;
        show(panel_.values[static_cast<size_t>(f - 1)], std::to_string(value));
        show(panel_.labels[static_cast<size_t>(f - 1)], label);
    }
}

void EquipmentScreen::Rate() {
    const rules::Loadout items = ChosenLoadout(*profile_, slots_, shown_);
    const rules::Attributes attributes = ProfileAttributes(*profile_);
    ratings_ = rules::ComputeRatings(attributes, items);
    load_ = rules::ComputeLoad(attributes, items);
    char text[32];
    std::snprintf(text, sizeof text, "%i/%i", static_cast<int>(load_.weight),
                  static_cast<int>(load_.knightCapacity));
    if (panel_.loads[0]) panel_.loads[0]->SetText(text), panel_.loads[0]->flags |= kTextVisible;
    std::snprintf(text, sizeof text, "%i/%i", static_cast<int>(load_.weight),
                  static_cast<int>(load_.horseCapacity));
    if (panel_.loads[1]) panel_.loads[1]->SetText(text), panel_.loads[1]->flags |= kTextVisible;
    if (StateTraceEnabled()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "equipment: slots %i %i %i %i aim %g power %g defence %g load %i/%i %i/%i\n",
                      slots_[0], slots_[1], slots_[2], slots_[3], ratings_.aim.Value(),
                      ratings_.power.Value(), ratings_.defence.Value(),
                      static_cast<int>(load_.weight), static_cast<int>(load_.knightCapacity),
                      static_cast<int>(load_.weight), static_cast<int>(load_.horseCapacity));
        if (traced_ != line) Trace("%s", line);
        traced_ = line;
    }
}

void EquipmentScreen::Update() {
    if (BackBuffer && BackgroundSurface) CVDX_BltAt(*BackBuffer, 0, 0, *BackgroundSurface);
    HidePanel();
    if (!profile_) return;
    bool swapped = false;
    for (int k = 0; k < kEquipmentKinds; ++k) {
        const auto& pair = buttons_[static_cast<size_t>(k)];
        const bool clicked = (pair[0] && pair[0]->IsClicked()) || (pair[1] && pair[1]->IsClicked());
        // A kind without another item keeps what it has; its buttons still press.
        if (clicked && HasAlternative(k)) {
            slots_[static_cast<size_t>(k)] ^= 1;
            swapped = true;
        }
    }
    if (swapped) {
        BuildFigures();
        Rate();
    }
    for (int k = 0; k < kEquipmentKinds; ++k)
        for (int b = 0; b < 2; ++b) {
            GuiElement* e = buttons_[static_cast<size_t>(k)][static_cast<size_t>(b)];
            if (!e || !e->Is(kGuiActive) || !e->Contains(Input.mouseX, Input.mouseY)) continue;
            const int chosen = slots_[static_cast<size_t>(k)];
            const EquipmentItem& item = Item(k, b == 0 ? chosen : 1 - chosen);
            if (item.Number != kEmptyItem) ShowItem(item, k);
            return;
        }
}

void EquipmentScreen::Draw() {
    if (!profile_) return;
    const std::array<double, 3> targets = {ratings_.aim.Value(), ratings_.power.Value(),
                                           ratings_.defence.Value()};
    for (size_t i = 0; i < 3; ++i) {
        shownRatings_[i] = StepBarValue(shownRatings_[i], static_cast<float>(targets[i]));
        DrawBar(kBarLeft, kRatingTop[i], shownRatings_[i] + 1, kRatingHeight, kBarGreen);
    }
    shownLoad_ = StepBarValue(shownLoad_, static_cast<float>(load_.weight));
    const int a1 = load_.knightCapacity, h = load_.horseCapacity;
    const int knightBar = static_cast<int>(shownLoad_ / 2);
    DrawBar(kBarLeft, kKnightBarTop, static_cast<float>(knightBar), kLoadBarHeight,
            KnightLoadColour(knightBar, a1));
    DrawBar(kBarLeft, kHorseBarTop, static_cast<float>(knightBar), kLoadBarHeight,
            HorseLoadColour(load_.weight, h));
    // Where the orange and the red begin.
    auto marks = [](int top, int capacity) {
        const int orange = kBarLeft + capacity / 2, red = orange + capacity / 4;
        FillScreenRect(orange, top - kMarkReach, orange + 1, top + kLoadBarHeight + kMarkReach,
                       kBarOrange);
        FillScreenRect(red, top - kMarkReach, red + 1, top + kLoadBarHeight + kMarkReach, kBarRed);
    };
    marks(kKnightBarTop, a1);
    marks(kHorseBarTop, h);
}

void EquipmentScreen::Leave() {
    if (!profile_) return;
    MatchContext& m = Match();
    if (m.Turn) {
        m.Turn->LanceSlot = slots_[kLance];
        m.Turn->ShieldSlot = slots_[kShield];
        m.Turn->ArmourSlot = slots_[kArmour];
        m.Turn->HorseSlot = slots_[kHorse];
    }
    // The profile is looked up again: nothing may have replaced it, but a stale pointer
    // must never be written through.
    if (Profile* p = CurrentProfile(); p == profile_) {
        p->SelectedSlot = slots_;
        SaveProfiles(kProfilesFile);
    }
    if (StateTraceEnabled())
        Trace("equipment: chosen slots %i %i %i %i\n", slots_[0], slots_[1], slots_[2], slots_[3]);
}

}  // namespace

const ScreenDescriptor& EquipmentScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateEquipment,
        .name = "equipment",
        .guiFiles = {"brc\\equipment.brc"},
        .elements = {"lance1", "lance2", "shield1", "shield2", "armour1", "armour2", "horse1",
                     "horse2", "buttonOne", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new EquipmentScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
