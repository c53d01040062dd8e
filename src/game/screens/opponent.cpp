/*
 * Lets the player enter an opponent and records the choice. Enter fills the buddy list and may put
 * a rematch or last opponent into the text box. On each tick Update first takes over a picked
 * buddy, address or scheduler request, then judges the resulting text with OpponentEntryAccepted,
 * and on a click of the active next button hands it to Store. The text and the id type have to
 * agree, so code that fills the box also sets the type.
 */
#include "game/screens/opponent.h"

#include <memory>
#include <string>
#include <vector>

#include "cvdf/records.h"
#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "cvdf/player_names.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/player.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"
#include "mail/mail_client.h"

namespace cv {
namespace {

constexpr const char* kScreen = "opponent";
constexpr int kIdEmail = 1, kIdAlias = 2;  // 1-based boxes of "idType"
// One more than an address field holds: the box can show a text too long to be sent.
constexpr size_t kPickBuffer = 256;

class OpponentScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;

private:
    void SetIdType(int type);
    void TakeEntry(std::string_view text);
    void Store(std::string_view text);

    // The three elements are looked up in Enter and may be null; the methods test them before use.
    GuiRadioGroup* idType_ = nullptr;
    GuiListBox* buddies_ = nullptr;
    GuiTextBox* entry_ = nullptr;
    std::vector<std::string> buddyEntries_;  // as the profile holds them
};

// Types count from 1, so 0 matches no box and clears the whole group.
void OpponentScreen::SetIdType(int type) {
    if (!idType_) return;
    for (size_t i = 0; i < idType_->Count(); ++i) {
        GuiRadioBox* box = idType_->Box(i);
        if (static_cast<int>(i) + 1 == type)
            box->Select();
        else
            box->Unselect();
    }
}

// An entry put into the box by the screen: the id type follows what the text is.
void OpponentScreen::TakeEntry(std::string_view text) {
    // When the box does not take the text, the type stays as it was, matching what the box still
    // shows.
    if (!entry_ || !entry_->SetText(text)) return;
    SetIdType(IsValidAlias(text) ? kIdAlias : kIdEmail);
}

bool OpponentScreen::Enter() {
    PaintMenuBackdrop();
    // Answering goes back to the challenged screen; a new challenge with one profile has
    // no knight to choose and goes back to the titles.
    if (FilledProfileCount() <= 1) SetButtonTarget(kScreen, "buttonOne", kStateTitles);
    // Off until Update has judged the entry.
    SetElementActive(kScreen, "buttonTwo", false);
    idType_ = FindScreenElementOf<GuiRadioGroup>(kScreen, "idType", "radio group");
    buddies_ = FindScreenElementOf<GuiListBox>(kScreen, "buddyList", "list box");
    entry_ = FindScreenElementOf<GuiTextBox>(kScreen, "opponentText", "text box");
    const Profile* p = CurrentProfile();
    if (!p) {
        LogMessage("%s: no current profile\n", kScreen);
        // The screen still opens without a profile; Update then keeps the next button off.
        return true;
    }
    MatchContext& m = Match();
    // The flag holds for one entry only: a knight loaded beforehand is kept this time, and
    // clearing the flag makes the next entry load it again.
    if (!m.ProfileKnightLoaded) LoadProfileKnight();
    m.ProfileKnightLoaded = false;
    buddyEntries_ = ListEntries(p->BuddyList);
    if (buddies_)
        for (const std::string& b : buddyEntries_) buddies_->AddItem(b);
    // A rematch opponent goes before the last one chosen. The name is cleared even if it was not
    // printable, so it is offered once.
    if (m.Result && !m.RematchOpponent.Empty()) {
        if (IsPrintableAscii(m.RematchOpponent.View())) TakeEntry(m.RematchOpponent.View());
        m.RematchOpponent.Set("");
    } else if (p->LastOpponent < buddyEntries_.size()) {
        // The last opponent chosen stands in the box again.
        const std::string& last = buddyEntries_[p->LastOpponent];
        // The list box is searched by text instead of using the profile's position, so its order
        // need not be the profile's.
        if (buddies_)
            for (int i = 0; i < buddies_->Count(); ++i)
                if (buddies_->ItemText(i) == last) buddies_->Select(i);
        if (IsPrintableAscii(last)) TakeEntry(last);
    }
    return true;
}

void OpponentScreen::Store(std::string_view text) {
    MatchContext& m = Match();
    Profile* p = CurrentProfile();
    if (!p) return;
    // Only a new challenge may write the opponent's name; on other ways through this screen the
    // names in the match stay as they are.
    const bool newChallenge = m.GameDataType == 0 && m.LocalIndex == 0;
    // Returns before the buddy code, so the phrase is neither added as a buddy nor remembered as
    // the last opponent.
    if (EqualsIgnoreCase(text, kFindMeAnOpponent)) {
        // An empty opponent lets the scheduler choose one.
        if (newChallenge) m.PlayerNames[1].Set("");
        LogMessage("%s: the scheduler finds the opponent\n", kScreen);
        return;
    }
    if (m.Turn && newChallenge) m.PlayerNames[1].Set(text);
    // A position equal to the entry count means the name is not in the list. With three buddies
    // the second gives 1, while a new name gives 3 and is then added.
    const size_t position = ListPosition(buddyEntries_, text);
    p->LastOpponent = RememberedPosition(position);
    if (position == buddyEntries_.size() && !AddBuddy(text))
        LogMessage("%s: the buddy list is full; %s not added\n", kScreen,
                   Printable(text).c_str());
    SaveProfiles(kProfilesFile);
    LogMessage("%s: opponent \"%s\", buddy position %u\n", kScreen, Printable(text).c_str(),
               static_cast<unsigned>(p->LastOpponent));
}

void OpponentScreen::Update() {
    ShowBackdrop();
    if (!entry_) return;
    const Profile* p = CurrentProfile();
    if (!p) {
        SetElementActive(kScreen, "buttonTwo", false);
        return;
    }
    GuiElement* select = TheGui().Find("buddySelect");
    // The button works without a change in the list, so the selected buddy can be put back after
    // something else was typed.
    if (buddies_ && (buddies_->Is(kGuiChanged) || (select && select->IsClicked())))
        if (auto chosen = buddies_->ItemText(-1); chosen && IsPrintableAscii(*chosen))
            TakeEntry(*chosen);

    GuiElement* book = TheGui().Find("addressBook");
    if (book && book->IsClicked()) {
        char picked[kPickBuffer] = {};
        // The system cursor is shown only while the address picker is open.
        Cursors().ShowSystemCursor(true);
        const bool got = PickAddress(picked, sizeof picked);
        Cursors().ShowSystemCursor(false);
        // A cancelled pick or an invalid address leaves the entry and its type untouched.
        if (got && IsValidEmailAddress(picked) && entry_->SetText(picked)) SetIdType(kIdEmail);
    }

    GuiElement* find = TheGui().Find("findOpponent");
    if (find && find->IsClicked()) {
        // The phrase is accepted only with no id type selected, hence the 0.
        SetIdType(0);
        entry_->SetText(kFindMeAnOpponent);
    }

    // Read after the handlers above, so a text they have just put in is judged on this same tick.
    const std::string text(entry_->Text());
    // Without the radio group the type counts as 0, and only the scheduler phrase can pass.
    const int type = idType_ ? idType_->SelectedIndex() : 0;
    SetElementActive(kScreen, "buttonTwo",
                     OpponentEntryAccepted(text, type, p->Email.View(), p->Alias.View()));

    GuiElement* next = TheGui().Find("buttonTwo");
    // The active state was set just above from this very text, so a click cannot store an entry
    // that was refused.
    if (next && next->IsClicked() && next->Is(kGuiActive)) Store(text);
}

void OpponentScreen::Leave() {
    const MatchContext& m = Match();
    if (StateTraceEnabled())
        Trace("opponent: players \"%s\" \"%s\"\n", Printable(m.PlayerNames[0].View()).c_str(),
              Printable(m.PlayerNames[1].View()).c_str());
}

}  // namespace

bool OpponentEntryAccepted(std::string_view text, int idType, std::string_view ownEmail,
                           std::string_view ownAlias) {
    if (!IsPrintableAscii(text)) return false;
    switch (idType) {
        case kIdEmail:
            return IsValidEmailAddress(text) && !EqualsIgnoreCase(text, ownEmail);
        case kIdAlias:
            return IsValidAlias(text) && !EqualsIgnoreCase(text, ownAlias);
        // Takes 0 and any other number without a box of its own.
        default:
            return EqualsIgnoreCase(text, kFindMeAnOpponent);
    }
}

const ScreenDescriptor& OpponentScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateOpponent,
        .name = "opponent",
        .guiFiles = {"brc\\opponent.brc"},
        .elements = {"idType", "buddyList", "opponentText", "buddySelect", "addressBook",
                     "findOpponent", "buttonOne", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new OpponentScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
