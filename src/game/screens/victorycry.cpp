/*
 * Lets the player pick or type a victory cry and, as challenger, name the forfeit. Enter fills the
 * list from the current profile and preselects the last cry used. Update copies a newly chosen
 * entry into the text box, keeps buttonTwo active only while Acceptable agrees, and on its click
 * calls Store, which writes to the turn and the profile and saves the profiles.
 */
#include "game/screens/victorycry.h"

#include <memory>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "victorycry";

class VictoryCryScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;

private:
    bool Challenger() const { return Match().GameDataType == kGameChallenge; }
    bool Acceptable() const;
    void Store();

    GuiListBox* cries_ = nullptr;
    GuiTextBox* cry_ = nullptr;
    GuiTextBox* stake_ = nullptr;
    // Store looks the cry up here to tell a known one from a new one.
    std::vector<std::string> cryEntries_;  // as the profile holds them
};

bool VictoryCryScreen::Enter() {
    PaintMenuBackdrop();
    // Off until the first Update has judged the texts.
    SetElementActive(kScreen, "buttonTwo", false);
    cries_ = FindScreenElementOf<GuiListBox>(kScreen, "cryList", "list box");
    cry_ = FindScreenElementOf<GuiTextBox>(kScreen, "cryText", "text box");
    stake_ = FindScreenElementOf<GuiTextBox>(kScreen, "stakeText", "text box");
    if (Challenger()) {
        AddScreenText(366, 238, kTextRightAligned, "The Forfeit is ", FontId::White);
    } else {
        // The challenger's forfeit, accepted or declined on the challenged screen, stands.
        if (stake_) stake_->Deactivate();
        const MatchContext& m = Match();
        if (m.Turn && !m.Turn->Forfeit.Empty()) {
            AddScreenText(366, 238, kTextRightAligned, "The Forfeit is ", FontId::White);
            AddScreenText(384, 238, 0, m.Turn->Forfeit.View(), FontId::Yellow);
        }
    }
    const Profile* p = CurrentProfile();
    if (!p) {
        LogMessage("%s: no current profile\n", kScreen);
        // The screen still opens, but Acceptable stays false without a profile, so buttonTwo never
        // comes on.
        return true;
    }
    cryEntries_ = ListEntries(p->CryList);
    if (cries_)
        for (const std::string& c : cryEntries_) cries_->AddItem(c);
    // A remembered position beyond the list is passed over, and nothing is preselected.
    if (p->LastCry < cryEntries_.size()) {
        const std::string& last = cryEntries_[p->LastCry];
        if (cries_)
            for (int i = 0; i < cries_->Count(); ++i)
                if (cries_->ItemText(i) == last) cries_->Select(i);
        if (cry_ && IsPrintableAscii(last)) cry_->SetText(last);
    }
    return true;
}

bool VictoryCryScreen::Acceptable() const {
    if (!cry_ || !CurrentProfile()) return false;
    const std::string_view cry = cry_->Text();
    if (cry.size() < kShortestCry || !IsPrintableAscii(cry)) return false;
    // The forfeit is tested only where it can be typed: for a challenger, with the box present.
    return !Challenger() || !stake_ || IsPrintableAscii(stake_->Text());
}

// Call only after Acceptable has said yes: cry_ and the profile are used here without a test for
// null.
void VictoryCryScreen::Store() {
    MatchContext& m = Match();
    Profile* p = CurrentProfile();
    const std::string cry(cry_->Text());
    if (m.Turn) {
        if (Challenger() && stake_) m.Turn->Forfeit.Set(stake_->Text());
        m.Turn->VictoryCry.Set(cry);
    }
    // A position equal to the size means the cry is new. With five entries, a match on the third
    // gives 2, and a new cry gives 5, the place it takes when added.
    const size_t position = ListPosition(cryEntries_, cry);
    p->LastCry = RememberedPosition(position);
    if (position == cryEntries_.size() && !AddVictoryCry(cry))
        LogMessage("%s: the list of cries is full; the cry is not kept\n", kScreen);
    SaveProfiles(kProfilesFile);
    if (m.Turn)
        LogMessage("%s: turn cry \"%s\" forfeit \"%s\"\n", kScreen,
                   Printable(m.Turn->VictoryCry.View()).c_str(),
                   Printable(m.Turn->Forfeit.View()).c_str());
}

void VictoryCryScreen::Update() {
    ShowBackdrop();
    // Copied only when the choice changes, so typed text is not overwritten each frame, and before
    // the check below, so the button fits the new text at once.
    if (cries_ && cry_ && cries_->Is(kGuiChanged))
        if (auto chosen = cries_->ItemText(-1); chosen && IsPrintableAscii(*chosen))
            cry_->SetText(*chosen);
    const bool ok = Acceptable();
    SetElementActive(kScreen, "buttonTwo", ok);
    GuiElement* next = TheGui().Find("buttonTwo");
    if (ok && next && next->IsClicked()) Store();
}

}  // namespace

const ScreenDescriptor& VictoryCryScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateVictoryCry,
        .name = "victorycry",
        .guiFiles = {"brc\\victorycry.brc"},
        .elements = {"cryList", "cryText", "stakeText", "buttonOne", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new VictoryCryScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
