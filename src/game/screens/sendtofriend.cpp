/*
 * Gathers friends' addresses in a list box and sends them together from a worker thread. An
 * address goes from the entry box, typed or filled from the address book, through Add into the
 * list box, which StartSend copies into list_. The worker reads that copy and writes result_, so
 * neither may be touched until the send has been collected. Update polls a running send or serves
 * the buttons, never both in one frame. Finish, reached from Update or Leave, then takes the sent
 * addresses off the list box or leaves them there for another try.
 */
#include "game/screens/sendtofriend.h"

#include <memory>
#include <string>

#include "cvdf/player_names.h"
#include "cvdx/cvdx_cursor.h"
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
#include "mail/mail_client.h"

namespace cv {
namespace {

constexpr const char* kScreen = "sendtofriend";
constexpr const char* kFriends = "friendsList";
constexpr const char* kEntry = "friendIdText";
constexpr const char* kAdd = "addButton";
constexpr const char* kRemove = "subButton";
constexpr const char* kBook = "addressBook";
constexpr const char* kSend = "sendButton";
constexpr const char* kParleygram = "parleygram";
// Larger than an address field, so that a longer address is seen and refused, not cut.
constexpr size_t kPickBuffer = 256;

class SendToFriendScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;
    bool HoldsCloseRequest() const override { return send_.Running(); }

private:
    void Add();
    void Remove();
    void PickFromBook();
    void StartSend();
    void Finish(bool quietly);
    void SetControlsActive(bool active);
    // The listed address equal to text without regard to case, or -1.
    int Listed(std::string_view text) const;

    GuiListBox* friends_ = nullptr;
    GuiTextBox* entry_ = nullptr;
    StatusLine status_{kScreen, 350, 232};
    FriendList list_;  // what is on its way (zeroed on entry and after a send)
    Result result_ = Result::Failure("not sent yet");  // the worker's, read after Collect
    BackgroundSend send_;  // last: it is joined before the members above go
};

bool SendToFriendScreen::Enter() {
    PaintMenuBackdrop();
    friends_ = FindScreenElementOf<GuiListBox>(kScreen, kFriends, "list box");
    entry_ = FindScreenElementOf<GuiTextBox>(kScreen, kEntry, "text box");
    for (const char* e : {kAdd, kRemove, kBook, kSend}) FindScreenButton(kScreen, e);
    list_ = FriendList{};
    // Send starts inactive; Update sets it anew in each frame without a running send. Without a
    // profile addresses can still be listed, but Send stays off.
    SetElementActive(kScreen, kSend, false);
    if (!CurrentProfile()) {
        LogMessage("%s: no current profile; nothing can be sent\n", kScreen);
        status_.Show("Choose a profile to invite your friends.");
    }
    return true;
}

// A null list box ends the loop at once and gives -1, and an index without text is passed over.
int SendToFriendScreen::Listed(std::string_view text) const {
    for (int i = 0; friends_ && i < friends_->Count(); ++i)
        if (auto item = friends_->ItemText(i); item && EqualsIgnoreCase(*item, text)) return i;
    return -1;
}

// The duplicate check comes before the limit, so retyping one of ten listed addresses selects it
// instead of reporting a full list. A refused text stays in the entry box to be corrected; an
// added or already listed one is cleared from it.
void SendToFriendScreen::Add() {
    const std::string text(entry_->Text());
    // An address too long for its field is refused whole: a cut one names somebody else.
    if (!IsValidEmailAddress(text)) {
        status_.Show("That is not an e-mail address.");
        return;
    }
    if (const int at = Listed(text); at >= 0) {
        friends_->Select(at);
        entry_->SetText("");
        return;
    }
    if (friends_->Count() >= kMaxFriends) {
        status_.Show("Ten friends at most: send these first.");
        return;
    }
    friends_->AddItem(text);
    entry_->SetText("");
    status_.Show("");
    LogMessage("%s: added %s (%d listed)\n", kScreen, Printable(text).c_str(), friends_->Count());
}

// Removal goes by text, which names a single line because Add lets no address in twice, whatever
// its case.
void SendToFriendScreen::Remove() {
    // With nothing selected (an empty list) there is nothing to remove.
    const std::optional<std::string> chosen = friends_->ItemText(-1);
    if (!chosen) return;
    friends_->RemoveItem(*chosen);
    // The selection stays within the list that is left.
    if (friends_->Selected() >= friends_->Count()) friends_->Select(friends_->Count() - 1);
    LogMessage("%s: removed %s (%d listed)\n", kScreen, Printable(*chosen).c_str(),
               friends_->Count());
}

// Fills the entry box only: the player still has to press Add, which checks the text again. A
// cancelled pick leaves the entry box as it was.
void SendToFriendScreen::PickFromBook() {
    char picked[kPickBuffer] = {};
    Cursors().ShowSystemCursor(true);
    const bool got = PickAddress(picked, sizeof picked);
    // Hidden again before the result is looked at, so that no return below leaves the system
    // cursor showing.
    Cursors().ShowSystemCursor(false);
    if (!got) return;
    if (IsValidEmailAddress(picked) && IsPrintableAscii(picked)) {
        entry_->SetText(picked);
    } else {
        LogMessage("%s: the address book gave no usable address: %s\n", kScreen,
                   Printable(picked).c_str());
        status_.Show("That is not an e-mail address.");
    }
}

// Turning the controls on leaves Send alone, because only Update knows whether the list and the
// profile allow it. Turning them off must include Send, since Update returns early during a send
// and would not do it.
void SendToFriendScreen::SetControlsActive(bool active) {
    for (const char* e : {kAdd, kRemove, kBook, kEntry, kFriends})
        SetElementActive(kScreen, e, active);
    if (!active) SetElementActive(kScreen, kSend, false);
}

// Runs only when Update has found the list ready, so there is at least one address. All that the
// worker uses is set before Start, and the list box itself stays on this side.
void SendToFriendScreen::StartSend() {
    list_ = FriendList{};
    // The bound keeps the index within Addresses, and i stays below Count, so each ItemText has a
    // value to take.
    const int n = std::min(friends_->Count(), kMaxFriends);
    for (int i = 0; i < n; ++i) list_.Addresses[static_cast<size_t>(i)].Set(*friends_->ItemText(i));
    list_.Count = n;
    // An earlier success must not be read as the outcome of this send.
    result_ = Result::Failure("not sent yet");
    SetControlsActive(false);
    status_.Show("Sending your invitations...");
    LogMessage("%s: sending %d addresses\n", kScreen, n);
    send_.Start([this] { result_ = ComposeAndSend(kComposeSendToFriend, nullptr, &list_); });
}

// With quietly set, as on leaving, the message box and the status text are skipped, but the log
// and the removal of sent addresses still happen.
void SendToFriendScreen::Finish(bool quietly) {
    SetControlsActive(true);
    if (!result_.Ok()) {
        // The list stays as it was for another try.
        LogMessage("%s: the invitations could not be sent%s: %s\n", kScreen,
                   send_.Cancelled() ? " (cancelled)" : "", Printable(result_.text).c_str());
        list_ = FriendList{};
        if (quietly) return;
        status_.Show("Your invitations could not be sent.");
        if (!send_.Cancelled())
            ShowMessageBox("An error has occurred:\nUnable to send the chat message.",
                           Settings().productTitle, platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
        return;
    }
    // Kept apart because list_ is zeroed before the status text needs the number.
    const int sent = list_.Count;
    LogMessage("%s: %d invitations have been sent\n", kScreen, sent);
    // Only what was sent leaves the list.
    for (int i = 0; i < sent; ++i)
        friends_->RemoveItem(list_.Addresses[static_cast<size_t>(i)].View());
    list_ = FriendList{};
    if (quietly) return;
    entry_->SetText("");
    status_.Show(sent == 1 ? "Your invitation has been sent."
                           : "Your " + std::to_string(sent) + " invitations have been sent.");
}

void SendToFriendScreen::Update() {
    ShowBackdrop();
    if (send_.Running()) {
        if (send_.Collect()) Finish(false);
        return;
    }
    // Add, Remove and StartSend use both pointers or one of them without a check, so this line
    // must stay ahead of them.
    if (!friends_ || !entry_) return;
    if (ElementClicked(kAdd)) Add();
    if (ElementClicked(kRemove)) Remove();
    if (ElementClicked(kBook)) PickFromBook();
    // Worked out after the buttons above, so removing the last address turns Send off in the same
    // frame.
    const bool ready =
        CurrentProfile() && friends_->Count() > 0 && !friends_->ItemText(0).value_or("").empty();
    SetElementActive(kScreen, kSend, ready);
    if (ready && ElementClicked(kSend)) StartSend();
}

// Finish goes by result_, not by the cancelling: a send that succeeded all the same still has its
// addresses taken off the list.
void SendToFriendScreen::Leave() {
    if (send_.CancelAndCollect()) Finish(true);
}

}  // namespace

const ScreenDescriptor& SendToFriendScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateSendToFriend,
        .name = "sendtofriend",
        .guiFiles = {"brc\\sendtofriend.brc"},
        .elements = {kFriends, kEntry, kAdd, kRemove, kBook, kSend, kParleygram, "buttonOne"},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new SendToFriendScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
