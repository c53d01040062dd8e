/*
 * Sends a short chat message on a background worker and keeps the screen ready for another. Enter
 * fills the buddy list, and Update enables the send button while Ready holds. A click runs
 * StartSend, which copies the input into record_ and starts the worker; from then on record_ and
 * result_ are the worker's until it is collected. Update polls for that and calls Finish, which
 * reports the result, stores a new buddy and empties the boxes after a success. Leave cancels a
 * running send and finishes it without showing a message.
 */
#include "game/screens/parleygram.h"

#include <memory>
#include <string>

#include "cvdf/player_names.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/profiles.h"
#include "game/screens/kit/background_send.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"
#include "game/screens/kit/status_line.h"
#include "game/services/envelope.h"
#include "game/services/program_requests.h"
#include "game/services/settings.h"

namespace cv {
namespace {

constexpr const char* kScreen = "parleygram";
constexpr const char* kBuddies = "buddyList";
constexpr const char* kAlias = "chatIdText";
constexpr const char* kMessage = "messageText";
constexpr const char* kSend = "buttonTwo";
constexpr const char* kFriends = "inviteFriends";

class ParleygramScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;
    bool HoldsCloseRequest() const override { return send_.Running(); }

private:
    bool Ready(const Profile& p) const;
    void StartSend(const Profile& p);
    void Finish(bool quietly);

    GuiListBox* buddies_ = nullptr;
    GuiTextBox* alias_ = nullptr;
    GuiTextBox* message_ = nullptr;
    StatusLine status_{kScreen, 350, 246};
    ChatRecord record_;                                // what is on its way (zeroed on entry)
    Result result_ = Result::Failure("not sent yet");  // the worker's, read after Collect
    BackgroundSend send_;  // last: it is joined before the members above go
};

bool ParleygramScreen::Enter() {
    PaintMenuBackdrop();
    buddies_ = FindScreenElementOf<GuiListBox>(kScreen, kBuddies, "list box");
    alias_ = FindScreenElementOf<GuiTextBox>(kScreen, kAlias, "text box");
    message_ = FindScreenElementOf<GuiTextBox>(kScreen, kMessage, "text box");
    SetElementActive(kScreen, kSend, false);
    record_ = ChatRecord{};
    const Profile* p = CurrentProfile();
    // The screen still opens without a profile; Update then keeps the send button inactive.
    if (!p) {
        // Nobody to send as: no buddies to offer and nothing can leave.
        LogMessage("%s: no current profile; nothing can be sent\n", kScreen);
        status_.Show("Choose a profile to send a Parleygram.");
        return true;
    }
    // The buddy list holds opponents' addresses too; only aliases are offered here.
    if (buddies_)
        for (const std::string& b : ListEntries(p->BuddyList))
            if (IsValidAlias(b)) buddies_->AddItem(b);
    return true;
}

// A valid alias that is not the player's own, and something to say.
bool ParleygramScreen::Ready(const Profile& p) const {
    if (!alias_ || !message_) return false;
    const std::string_view alias = alias_->Text();
    // Case does not count when the alias is compared with the player's own: "BOB" is refused for a
    // player called "Bob".
    return IsValidAlias(alias) && !EqualsIgnoreCase(alias, p.Alias.View()) &&
           !message_->Text().empty();
}

// Call this just after Ready has held: the two text boxes are used here without a null check.
void ParleygramScreen::StartSend(const Profile& p) {
    // A failed send leaves its record filled, so each send starts from an empty one.
    record_ = ChatRecord{};
    record_.SenderEmail.Set(p.Email.View());
    record_.RecipientAlias.Set(alias_->Text());
    // The field holds 99 characters and its terminator; the box holds no more.
    record_.Text.Set(message_->Text());
    if (record_.Text.Length() < message_->Text().size())
        LogMessage("%s: the message is cut to %zu characters\n", kScreen, record_.Text.Length());
    // If the worker ends without writing a result, the send counts as failed instead of taking
    // over the result of the message before.
    result_ = Result::Failure("not sent yet");
    for (const char* e : {kSend, kAlias, kMessage, kBuddies}) SetElementActive(kScreen, e, false);
    status_.Show("Sending your Parleygram...");
    LogMessage("%s: sending to \"%s\"\n", kScreen,
               Printable(record_.RecipientAlias.View()).c_str());
    // Started last, because the worker reads record_ and writes result_ through this; neither may
    // be touched again before the send is collected.
    send_.Start([this] { result_ = ComposeAndSend(kComposeChat, &record_); });
}

// Runs after the worker has been collected, so both record_ and result_ can be read here.
void ParleygramScreen::Finish(bool quietly) {
    // The send button is left out: Update decides about it from the text in the boxes.
    for (const char* e : {kAlias, kMessage, kBuddies}) SetElementActive(kScreen, e, true);
    // A copy, because record_ is emptied below before the status line names the recipient.
    const std::string alias = record_.RecipientAlias.Str();
    if (!result_.Ok()) {
        // Nothing is lost: the alias and the message stay for another try.
        LogMessage("%s: the Parleygram to \"%s\" could not be sent%s: %s\n", kScreen,
                   Printable(alias).c_str(), send_.Cancelled() ? " (cancelled)" : "",
                   Printable(result_.text).c_str());
        if (quietly) return;
        status_.Show("Your Parleygram could not be sent.");
        // A cancelled send gets the status line but no message box.
        if (!send_.Cancelled())
            ShowMessageBox("An error has occurred:\nUnable to send the chat message.",
                           Settings().productTitle, platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
        return;
    }
    LogMessage("%s: the Parleygram to \"%s\" has been sent\n", kScreen, Printable(alias).c_str());
    // A position equal to the list's size means that the alias is not in it yet, so a known buddy
    // is not added twice.
    if (Profile* p = CurrentProfile();
        p && ListPosition(ListEntries(p->BuddyList), alias) == ListEntries(p->BuddyList).size()) {
        if (AddBuddy(alias)) {
            SaveProfiles(kProfilesFile);
            if (buddies_) buddies_->AddItem(alias);
            LogMessage("%s: \"%s\" is a new buddy\n", kScreen, Printable(alias).c_str());
        } else {
            LogMessage("%s: the buddy list is full; \"%s\" not added\n", kScreen,
                       Printable(alias).c_str());
        }
    }
    record_ = ChatRecord{};
    if (quietly) return;
    if (alias_) alias_->SetText("");
    if (message_) message_->SetText("");
    status_.Show("Your Parleygram to " + alias + " has been sent.");
}

void ParleygramScreen::Update() {
    ShowBackdrop();
    // While a send runs the boxes and buttons are not looked at, so no second send can start over
    // the first one's record.
    if (send_.Running()) {
        if (send_.Collect()) Finish(false);
        return;
    }
    const Profile* p = CurrentProfile();
    if (!p || !alias_) {
        SetElementActive(kScreen, kSend, false);
        return;
    }
    // Done before Ready reads the alias box, so a buddy picked in this tick counts at once.
    if (buddies_ && buddies_->Is(kGuiChanged))
        if (auto chosen = buddies_->ItemText(-1); chosen && IsValidAlias(*chosen))
            alias_->SetText(*chosen);
    const bool ready = Ready(*p);
    SetElementActive(kScreen, kSend, ready);
    if (ready && ElementClicked(kSend)) StartSend(*p);
}

// A send that succeeded before the cancel took effect still gets its buddy added and saved, since
// Finish runs here as well.
void ParleygramScreen::Leave() {
    // Leaving (or the program ending) abandons the send; nothing else touches the
    // profiles until the worker is done with them.
    if (send_.CancelAndCollect()) Finish(true);
}

}  // namespace

const ScreenDescriptor& ParleygramScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateChat,
        .name = "parleygram",
        .guiFiles = {"brc\\parleygram.brc"},
        .elements = {kBuddies, kAlias, kMessage, kSend, kFriends, "buttonOne"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new ParleygramScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
