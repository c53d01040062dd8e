/*
 * Fills one profile slot from the entries on the screen. Enter looks up the widgets, picks the
 * slot and fills the two lists; after that Update does the work on each call, stepping the knight
 * and keeping the create button active only while there is something to store. A click on that
 * button runs the checks of Refusal, which end either in a message in the speech bubble or in
 * Create, which stores the profile and saves the table. The widget pointers may be null, so most
 * uses test them first.
 */
#include "game/screens/profile_create.h"

#include <memory>
#include <string>
#include <string_view>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_texture.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "cvdf/player_names.h"
#include "game/match/match_context.h"
#include "game/match/profile_choices.h"
#include "game/match/profiles.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "profile create";
constexpr int kLastCharacter = 4;

constexpr const char* kProfileExists = "That profile already exists, try a different email address";
constexpr const char* kBadEmail = "That is not a valid email address!";
constexpr const char* kBadAlias = "That is not a valid alias!";
constexpr const char* kNoCharacter = "You must select a character!";
constexpr const char* kIncomplete = "You must complete the profiling information!";

// Null comes back both for an absent element and for one of another type. The log line is written
// only when the gui does hold the name, so it points at a wrong kind and not at a missing element.
template <typename T>
T* Find(const char* name) {
    auto* e = dynamic_cast<T*>(FindScreenElement(kScreen, name));
    if (!e && TheGui().Find(name)) LogMessage("%s: %s has the wrong kind\n", kScreen, name);
    return e;
}

// Case is ignored, so "Ann@x" and "ann@X" count as the same address. Empty slots are skipped.
bool AddressInUse(std::string_view address) {
    for (const auto& slot : Profiles().Slots)
        if (slot && EqualsIgnoreCase(slot->Email.View(), address)) return true;
    return false;
}

// The lowest free index, or -1 when all slots are taken; Enter tests for that before it uses the
// slot.
int FirstEmptySlot() {
    for (int i = 0; i < kProfileSlots; ++i)
        if (!Profiles().Slots[i]) return i;
    return -1;
}

class ProfileCreateScreen : public Screen {
public:
    bool Enter() override;
    void HandleInput() override;
    void Update() override;

private:
    void StepCharacter();
    // The first failed check's message, or null when the entries may be stored.
    const char* Refusal() const;
    void ShowMessage(const char* message);
    void HideMessage();
    void Create();

    int creationSlot_ = -1;
    // -1 until a knight is picked, then 0 to kLastCharacter.
    int character_ = -1;
    // Set once by Create. From then on Update keeps the create button inactive and ignores its
    // clicks, so one visit stores one profile.
    bool created_ = false;
    GuiButton* prev_ = nullptr;
    GuiButton* next_ = nullptr;
    GuiElement* crestPlace_ = nullptr;
    GuiTextBox* email_ = nullptr;
    GuiTextBox* alias_ = nullptr;
    GuiListBox* country_ = nullptr;
    GuiListBox* age_ = nullptr;
    GuiRadioGroup* gender_ = nullptr;
    GuiTextBox* speech_ = nullptr;
    GuiElement* bubble_ = nullptr;
    GuiButton* create_ = nullptr;
    Watched<Sprite> crest_;
};

bool ProfileCreateScreen::Enter() {
    if (BackgroundSurface) CVDX_GradientFill(*BackgroundSurface, 19, 60, 187, 73, 101, 217);
    prev_ = Find<GuiButton>("playerPrev");
    next_ = Find<GuiButton>("playerNext");
    crestPlace_ = FindScreenElement(kScreen, "playerSelIcon");
    email_ = Find<GuiTextBox>("emailText");
    alias_ = Find<GuiTextBox>("aliasText");
    country_ = Find<GuiListBox>("countryText");
    age_ = Find<GuiListBox>("ageText");
    gender_ = Find<GuiRadioGroup>("genderSelect");
    speech_ = Find<GuiTextBox>("zenSpeech");
    bubble_ = FindScreenElement(kScreen, "speechBubble");
    create_ = Find<GuiButton>("buttonTwo");
    // Added from the last entry to the first, so that entry 0 ends up selected and the
    // list reads down in table order.
    if (country_)
        for (int i = kCountryCount - 1; i >= 0; --i) country_->AddItem(kCountries[i]);
    if (age_)
        for (int i = kAgeChoiceCount - 1; i >= 0; --i) age_->AddItem(kAgeChoices[i]);
    HideMessage();

    creationSlot_ = FirstEmptySlot();
    if (creationSlot_ < 0) {
        // Every slot is in use: the manage screen takes over, which leaves this one.
        SetGameState(kStateProfileManage);
        return true;
    }
    Profiles().CreationSlot = creationSlot_;
    const MatchContext& m = Match();
    const bool challenged = m.GameDataType == kGameChallengeNotice;
    // With slot 0 free, or a challenge waiting, both buttons lead to the titles; otherwise their
    // targets are left as they are.
    if (creationSlot_ == 0 || challenged) {
        SetButtonTarget(kScreen, "buttonOne", kStateTitles);
        SetElementTarget(create_, kStateTitles);
    }
    // The addressee of a received challenge is the player about to make his profile.
    if (challenged && email_) email_->SetText(m.PlayerNames[m.LocalIndex].View());
    character_ = -1;
    return true;
}

void ProfileCreateScreen::HandleInput() {
    CVDX_ReadKeyboard();
    // When Tick returns true the rest is skipped for this call: no message is taken down and no
    // widget gets the input.
    if (TheGui().Tick()) return;
    if (Input.buttonPressed[0]) HideMessage();
    TheGui().ProcessInput();
}

void ProfileCreateScreen::HideMessage() {
    if (speech_) speech_->Deactivate();
    if (bubble_) bubble_->Deactivate();
}

void ProfileCreateScreen::ShowMessage(const char* message) {
    // Without the text box the bubble stays down too, so it can't appear empty.
    if (!speech_) return;
    // The same message already on show is left alone.
    if (speech_->Is(kGuiActive) && speech_->Text() == message) return;
    speech_->Activate();
    if (bubble_) bubble_->Activate();
    speech_->SetText(message);
}

// Next takes -1 to 0, and previous needs a value above 0, so once a knight is picked the choice
// can't go back to none. The ends don't wrap. Crest names count from one: character 0 shows
// "crest1".
void ProfileCreateScreen::StepCharacter() {
    int stepped = character_;
    if (next_ && next_->IsClicked() && character_ < kLastCharacter)
        ++stepped;
    else if (prev_ && prev_->IsClicked() && character_ > 0)
        --stepped;
    if (stepped == character_) return;
    character_ = stepped;
    if (Sprite* old = crest_.Get()) Sprites().Remove(old);
    // Cleared before the new sprite is made, so that a failed AddScreenSprite leaves an empty
    // handle and not one to the removed crest.
    crest_ = {};
    const float cx = crestPlace_ ? crestPlace_->x + crestPlace_->width / 2.0f : 98;
    const float cy = crestPlace_ ? crestPlace_->y + crestPlace_->height / 2.0f : 130;
    if (Sprite* s = AddScreenSprite(kScreen, "crest" + std::to_string(character_ + 1), cx, cy))
        crest_ = Watched<Sprite>(s, s->Token());
}

// Reads email_ and alias_ without a test; Update activates the create button only when both exist
// and hold text. The order decides which message is seen when several entries are wrong, a
// duplicate address coming first.
const char* ProfileCreateScreen::Refusal() const {
    const std::string_view address = email_->Text();
    const std::string_view alias = alias_->Text();
    if (AddressInUse(address)) return kProfileExists;
    if (!IsValidEmailAddress(address)) return kBadEmail;
    if (!IsValidAlias(alias)) return kBadAlias;
    if (character_ < 0) return kNoCharacter;
    // Radio index 0 means nothing is chosen. The age list was filled backwards, so position
    // kAgeChoiceCount - 1 is table entry 0, the one selected at the start, and it doesn't count as
    // an answer.
    if (!gender_ || gender_->SelectedIndex() == 0 || !age_ ||
        age_->Selected() == kAgeChoiceCount - 1)
        return kIncomplete;
    return nullptr;
}

// Runs only after Refusal has returned null, which is why age_ and gender_ are used here without a
// test.
void ProfileCreateScreen::Create() {
    auto p = std::make_unique<Profile>(Profile::NewDefault());
    p->Email.Set(email_->Text());
    p->Alias.Set(alias_->Text());
    p->Character = static_cast<uint8_t>(character_);
    // Turns the list position back into the table index: the last item added is entry 0 and gives
    // 0. Without the list, 0 is stored.
    p->Country = static_cast<int16_t>(country_ ? kCountryCount - 1 - country_->Selected() : 0);
    // One less than the table index, as entry 0 is refused: entry 1 sits at position
    // kAgeChoiceCount - 2 and is stored as 0.
    p->AgeGroup = static_cast<int16_t>(kAgeChoiceCount - 2 - age_->Selected());
    p->Gender = static_cast<int16_t>(gender_->SelectedIndex() - 1);
    Profiles().Slots[creationSlot_] = std::move(p);
    // An existing current profile stays current; the new one takes over only when there is none.
    if (!CurrentProfile()) SelectProfile(creationSlot_);
    SaveProfiles(kProfilesFile);
    created_ = true;
}

void ProfileCreateScreen::Update() {
    ShowBackdrop();
    StepCharacter();
    if (!create_) return;
    const bool filled = email_ && alias_ && email_->Length() > 0 && alias_->Length() > 0;
    if (filled && !created_) {
        if (!create_->Is(kGuiActive)) create_->Activate();
    } else if (create_->Is(kGuiActive)) {
        create_->Deactivate();
    }
    if (!create_->IsClicked() || created_) return;
    if (const char* refusal = Refusal()) {
        ShowMessage(refusal);
        // The press is spent: an entry put right later is stored only on another click.
        create_->pressCountdown = 0;
        create_->SetSpriteFrame(0);
        return;
    }
    Create();
}

}  // namespace

const ScreenDescriptor& ProfileCreateScreenDescriptor() {
    // Built on the first call and shared afterwards, while make returns a new screen each time,
    // with its members at their defaults.
    static const ScreenDescriptor d{
        .state = kStateProfileCreate,
        .name = "profile create",
        .guiFiles = {"brc\\profile_create.brc"},
        .elements = {"playerNext", "playerPrev", "playerSelIcon", "emailText", "aliasText",
                     "countryText", "ageText", "genderSelect", "zenSpeech", "speechBubble",
                     "buttonOne", "buttonTwo"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new ProfileCreateScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
