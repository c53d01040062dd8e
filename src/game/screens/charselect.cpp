#include "game/screens/charselect.h"

#include <array>
#include <memory>
#include <string>

#include "cvdf/records.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/player.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "charselect";
constexpr int kCrestY = 140;
// Below the 64-pixel crests, then the address of the knight shown.
constexpr int kAliasY = 218;
constexpr int kAddressY = 244;
constexpr int kAddressRoom = 64;

class CharSelectScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;

private:
    void ShowAddress(std::string_view address);
    void Choose(int slot);

    GuiRadioGroup* group_ = nullptr;
    GuiElement* frame_ = nullptr;
    Watched<TextItem> address_;
    int chosen_ = -1;  // the slot chosen on this screen
};

// The menu gradient with the darker band the crests stand on.
void PaintBackdrop() {
    PaintMenuBackdrop();
    if (!BackgroundSurface || !PanelSurface) return;
    CVDX_GradientFill(*PanelSurface, 32, 40, 152, 53, 71, 185);
    Rect band{0, 130, ScreenWidth, 232};
    CVDX_Blt(*BackgroundSurface, &band, *PanelSurface, nullptr);
}

bool CharSelectScreen::Enter() {
    PaintBackdrop();
    if (Match().GameDataType == kGameChallengeNotice)
        SetButtonTarget(kScreen, "buttonTwo", kStateEquipment);
    SetElementActive(kScreen, "buttonTwo", false);
    frame_ = FindScreenElement(kScreen, "crestFrame");
    if (frame_) frame_->Deactivate();

    group_ = FindScreenElementOf<GuiRadioGroup>(kScreen, "characterButtons", "radio group");
    if (!group_) return true;  // Back still leads out
    // The filled slots share the row evenly, in slot order, whatever gaps lie between.
    const int filled = FilledProfileCount();
    const int spacing = ScreenWidth / (filled + 1);
    int k = 0;
    for (int i = 0; i < kProfileSlots; ++i) {
        GuiRadioBox* box = group_->Box(static_cast<size_t>(i));
        if (!box) {
            LogMessage("%s: characterButtons has no box %i\n", kScreen, i + 1);
            continue;
        }
        box->Unselect();
        const Profile* p = Profiles().Slots[i].get();
        if (!p) {
            box->Deactivate();
            continue;
        }
        box->SetProperty("IMAGE1", "crest" + std::to_string(p->Character + 1));
        box->Activate();
        box->MoveTo((k + 1) * spacing, kCrestY);
        ++k;
        AddScreenText(box->x + box->width / 2, kAliasY, kTextCentred, p->Alias.View(),
                      FontId::Yellow);
    }
    group_->FitToBoxes();
    if (auto t = TextItem::CreateEmpty(ScreenWidth / 2, kAddressY, kTextVisible | kTextCentred,
                                       kAddressRoom, &GetFont(FontId::White))) {
        TextItem* added = Texts().Add(std::move(t));
        if (added) address_ = Watched<TextItem>(added, added->Token());
    }
    return true;
}

void CharSelectScreen::ShowAddress(std::string_view address) {
    if (TextItem* t = address_.Get(); t && t->Text() != address) t->SetText(address);
}

// A choice made once applies the profile (and its volumes) once: the sound keys of
// this screen must keep what they set.
void CharSelectScreen::Choose(int slot) {
    if (slot == chosen_) return;
    chosen_ = slot;
    SelectProfile(slot);
    LogMessage("%s: profile %i chosen\n", kScreen, slot);
}

void CharSelectScreen::Update() {
    ShowBackdrop();
    if (!group_) return;
    const int n = group_->SelectedIndex();
    const Profile* selected =
        n >= 1 && n <= kProfileSlots ? Profiles().Slots[n - 1].get() : nullptr;
    std::string_view shown;
    if (selected) {
        Choose(n - 1);
        shown = selected->Email.View();
        if (frame_) {
            const GuiRadioBox* box = group_->Box(static_cast<size_t>(n - 1));
            frame_->MoveTo(box->x + box->width / 2 - frame_->width / 2,
                           box->y + box->height / 2 - frame_->height / 2);
            frame_->Activate();
        }
    } else if (frame_) {
        frame_->Deactivate();
    }
    SetElementActive(kScreen, "buttonTwo", selected != nullptr && CurrentProfile() != nullptr);
    for (int i = 0; i < kProfileSlots; ++i) {
        const GuiRadioBox* box = group_->Box(static_cast<size_t>(i));
        const Profile* p = Profiles().Slots[i].get();
        if (p && box && box->Is(kGuiActive) && box->Contains(Input.mouseX, Input.mouseY)) {
            shown = p->Email.View();
            break;
        }
    }
    ShowAddress(shown);
}

void CharSelectScreen::Leave() {
    // The knight of the profile now in use, for the screens that show him.
    LoadProfileKnight();
}

}  // namespace

const ScreenDescriptor& CharSelectScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateCharacter,
        .name = "charselect",
        .guiFiles = {"brc\\charselect.brc"},
        .elements = {"characterButtons", "crestFrame", "buttonOne", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new CharSelectScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
