/*
 * Shows the stored profiles as a radio group, with the details of the chosen one beside it, and
 * lets the player delete them. A deletion changes only the slots in memory: done writes them to
 * the file, while cancel rebuilds them from the copies taken in Enter. Update polls the group and
 * the three buttons on each call, and modified_ tells it whether there is anything to save or
 * undo. The texts are made once and afterwards only refilled, shown or hidden.
 */
#include "game/screens/profile_manage.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "game/match/profiles.h"
#include "game/screens/kit/level_text.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "profile manage";
// Room for a whole stored field, whatever the scheduler sent.
constexpr int kFieldRoom = 64;
constexpr int kLevelRoom = 24;
constexpr int kLabelGap = 30;  // between a slot's label and its box
constexpr int kLabelPanelLeft = 20, kLabelPanelRight = 160, kLabelPanelHalfHeight = 15;
// The right-hand panel, between the console's bars.
constexpr int kSidePanelLeft = 540, kSidePanelRight = 680;  // 160 and 20 from the right
constexpr int kSidePanelTop = 72, kSidePanelBottom = 252;
constexpr int kShownY = 140;  // crest, alias and level
constexpr int kEmailY = 200;
// The middle of the side panel: (540 + 680) / 2 = 610.
constexpr int kNoteX = 610;

class ProfileManageScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;

private:
    void PaintPanels();
    void MakeTexts();
    void RefreshGroup();
    void Show(int slot);
    void HideShown();
    void Delete(int slot);
    void RestoreSlots();

    GuiRadioGroup* group_ = nullptr;
    GuiButton* delete_ = nullptr;
    GuiButton* cancel_ = nullptr;
    GuiButton* done_ = nullptr;
    // The slot whose details are on show, or -1. Update calls Show only when the choice differs
    // from it, so setting -1 makes the next call draw the details afresh.
    int lastShown_ = -1;
    // True while a deletion has been neither saved nor undone.
    bool modified_ = false;
    // The slots as they were on entry: cancel puts them back without touching the file.
    std::array<std::optional<Profile>, kProfileSlots> entrySlots_;
    int entryCurrent_ = 0;
    std::array<Watched<TextItem>, kProfileSlots> labels_;
    Watched<TextItem> email_, alias_, level_;
    std::array<Watched<TextItem>, 3> deletedNote_;
    Watched<Sprite> crest_;
};

// A null text gives an empty handle, which the later uses skip through their test of Get().
Watched<TextItem> Watch(TextItem* t) {
    return t ? Watched<TextItem>(t, t->Token()) : Watched<TextItem>();
}

// Only the kTextVisible bit changes; the other flags, such as alignment, are kept.
void SetVisible(const Watched<TextItem>& w, bool visible) {
    if (TextItem* t = w.Get())
        t->flags = visible ? t->flags | kTextVisible : t->flags & ~kTextVisible;
}

TextItem* AddRoomyText(int x, int y, uint32_t align, int room, FontId font) {
    return Texts().Add(TextItem::CreateEmpty(x, y, align, room, &GetFont(font)));
}

bool ProfileManageScreen::Enter() {
    group_ = dynamic_cast<GuiRadioGroup*>(FindScreenElement(kScreen, "profileGroup"));
    delete_ = dynamic_cast<GuiButton*>(FindScreenButton(kScreen, "delete"));
    cancel_ = dynamic_cast<GuiButton*>(FindScreenButton(kScreen, "cancel"));
    done_ = dynamic_cast<GuiButton*>(FindScreenButton(kScreen, "done"));
    // The other methods use group_ without a test, so the screen can't open without it. The
    // buttons may be null and are tested at each use.
    if (!group_) {
        LogMessage("%s: profileGroup is missing or not a radio group\n", kScreen);
        return false;
    }
    // Copies by value, so that a later reset of a slot leaves the saved state whole. An empty slot
    // stays an empty optional.
    for (int i = 0; i < kProfileSlots; ++i)
        if (const auto& p = Profiles().Slots[i]) entrySlots_[i] = *p;
    entryCurrent_ = Profiles().Current;
    PaintMenuBackdrop();
    // The order matters: the panels go over the backdrop and take their heights from the labels,
    // so both must be there first. RefreshGroup then fills in the labels.
    MakeTexts();
    PaintPanels();
    RefreshGroup();
    return true;
}

void ProfileManageScreen::MakeTexts() {
    for (int i = 0; i < kProfileSlots; ++i) {
        GuiRadioBox* box = group_->Box(static_cast<size_t>(i));
        if (!box) continue;
        // The text ends 30 left of the box, level with its middle. A box at x 190, y 100 and
        // height 20 puts it at 160, 110, and PaintPanels then lays a panel from y 95 to 125 behind
        // it.
        labels_[i] = Watch(AddRoomyText(box->x - kLabelGap, box->y + box->height / 2,
                                        kTextRightAligned, kFieldRoom, FontId::Yellow));
    }
    email_ = Watch(AddRoomyText(350, kEmailY, kTextCentred, kFieldRoom, FontId::Yellow));
    alias_ = Watch(AddRoomyText(285, kShownY, kTextRightAligned, kFieldRoom, FontId::Yellow));
    level_ = Watch(AddRoomyText(400, kShownY, 0, kLevelRoom, FontId::White));
    HideShown();
    // White: the blue font hardly shows on the blue panel.
    const char* note[] = {"Some profiles", "have been", "deleted"};
    for (int i = 0; i < 3; ++i) {
        deletedNote_[i] =
            Watch(AddScreenText(kNoteX, 170 + 25 * i, kTextCentred, note[i], FontId::White));
        SetVisible(deletedNote_[i], false);
    }
}

void ProfileManageScreen::PaintPanels() {
    if (!BackgroundSurface || !PanelSurface) return;
    CVDX_GradientFill(*PanelSurface, 43, 81, 184, 84, 112, 217);
    auto panel = [](int left, int top, int right, int bottom) {
        const Rect r{left, top, right, bottom};
        CVDX_Blt(*BackgroundSurface, &r, *PanelSurface, nullptr);
    };
    // Labels have a panel whether or not their slot is filled, as hiding a text doesn't take it
    // out of labels_.
    for (const auto& w : labels_)
        if (TextItem* t = w.Get())
            panel(kLabelPanelLeft, t->y - kLabelPanelHalfHeight, kLabelPanelRight,
                  t->y + kLabelPanelHalfHeight);
    panel(kSidePanelLeft, kSidePanelTop, kSidePanelRight, kSidePanelBottom);
}

// Brings labels and boxes into line with the slots, so it must run after each change to them. An
// empty slot's label gets a stand-by name such as "Profile 3" but stays hidden.
void ProfileManageScreen::RefreshGroup() {
    for (int i = 0; i < kProfileSlots; ++i) {
        GuiRadioBox* box = group_->Box(static_cast<size_t>(i));
        const Profile* p = Profiles().Slots[i].get();
        if (TextItem* t = labels_[i].Get())
            t->SetText(p ? std::string(p->Alias.View()) : "Profile " + std::to_string(i + 1));
        SetVisible(labels_[i], p != nullptr);
        if (!box) continue;
        if (p) {
            box->Activate();
        } else {
            // Unselected as well as deactivated, so that the box of a deleted profile doesn't stay
            // chosen.
            box->Unselect();
            box->Deactivate();
        }
    }
}

void ProfileManageScreen::HideShown() {
    SetVisible(email_, false);
    SetVisible(alias_, false);
    SetVisible(level_, false);
    if (Sprite* s = crest_.Get()) s->SetVisible(false);
}

// The slot must be filled, as it is dereferenced at once; Update checks that before the call.
void ProfileManageScreen::Show(int slot) {
    const Profile& p = *Profiles().Slots[slot];
    if (Sprite* old = crest_.Get()) Sprites().Remove(old);
    crest_ = {};
    if (Sprite* s =
            AddScreenSprite(kScreen, "crest" + std::to_string(p.Character + 1), 350, kShownY))
        crest_ = Watched<Sprite>(s, s->Token());
    if (TextItem* t = alias_.Get()) t->SetText(p.Alias.View());
    if (TextItem* t = email_.Get()) t->SetText(p.Email.View());
    if (TextItem* t = level_.Get()) t->SetText(LevelText(p.Level));
    SetVisible(email_, true);
    SetVisible(alias_, true);
    SetVisible(level_, true);
    lastShown_ = slot;
}

// Returns -1 when no profile is left, in which case the callers select nothing.
int FirstFilledSlot() {
    for (int i = 0; i < kProfileSlots; ++i)
        if (Profiles().Slots[i]) return i;
    return -1;
}

void ProfileManageScreen::Delete(int slot) {
    Profiles().Slots[slot].reset();
    modified_ = true;
    // Whoever is current must be someone: the first profile left, or none at all.
    if (slot == Profiles().Current) {
        // With slots 0 and 2 filled and 2 current, deleting 2 makes 0 current.
        const int first = FirstFilledSlot();
        if (first >= 0) SelectProfile(first);
    }
    RefreshGroup();
    // The details on show belong to the profile just deleted.
    HideShown();
    lastShown_ = -1;
    for (const auto& w : deletedNote_) SetVisible(w, true);
}

void ProfileManageScreen::RestoreSlots() {
    // Builds new profiles and keeps entrySlots_ as it is, so a further deletion can be cancelled
    // too.
    for (int i = 0; i < kProfileSlots; ++i)
        Profiles().Slots[i] = entrySlots_[i] ? std::make_unique<Profile>(*entrySlots_[i]) : nullptr;
    SelectProfile(entryCurrent_);
    // Set directly as well, so that the index is the one from entry whatever SelectProfile made of
    // it.
    Profiles().Current = entryCurrent_;
    for (const auto& w : deletedNote_) SetVisible(w, false);
    HideShown();
    RefreshGroup();
}

void ProfileManageScreen::Update() {
    ShowBackdrop();
    // The group counts from one and gives 0 for no choice: 3 means slot 2, and 0 becomes -1, which
    // the next test rejects.
    const int chosen = group_->SelectedIndex() - 1;
    if (chosen >= 0 && Profiles().Slots[chosen]) {
        if (chosen != lastShown_) Show(chosen);
        // Comes after Show, since Delete hides the details and resets lastShown_; the other way
        // round, Show would dereference the emptied slot.
        if (delete_ && delete_->IsClicked()) Delete(chosen);
    }
    if (cancel_ && cancel_->IsClicked()) {
        // With nothing deleted the slots are left alone, and only the details are drawn again on
        // the next call.
        if (modified_) RestoreSlots();
        modified_ = false;
        lastShown_ = -1;
    }
    if (done_ && done_->IsClicked()) {
        // The file is written only if something was deleted since the last done or cancel.
        if (modified_) SaveProfiles(kProfilesFile);
        modified_ = false;
        lastShown_ = -1;
        const int first = FirstFilledSlot();
        if (first >= 0) SelectProfile(first);
    }
}

}  // namespace

const ScreenDescriptor& ProfileManageScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateProfileManage,
        .name = "profile manage",
        .guiFiles = {"brc\\profile_manage.brc"},
        .elements = {"profileGroup", "delete", "cancel", "done"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new ProfileManageScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
