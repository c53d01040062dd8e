#include "game/screens/send.h"

#include <array>
#include <string>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_sound.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/screens/kit/background_send.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"
#include "game/services/envelope.h"
#include "game/services/program_requests.h"
#include "game/services/settings.h"
#include "mail/mail_client.h"

namespace cv {
namespace {

constexpr const char* kScreen = "send";
constexpr const char* kPlayOn = "buttonOne";
constexpr const char* kNo = "buttonTwo";
constexpr const char* kCancel = "sendCancel";
constexpr const char* kRetry = "sendRetry";
constexpr uint32_t kDotTicks = 8;

enum class Phase { Sending, Sent, Failed };

class SendScreen : public Screen {
public:
    bool Enter() override;
    void Update() override;
    void Leave() override;
    bool HoldsCloseRequest() const override { return send_.Running(); }

private:
    void StartSend();
    void Finish(bool quietly);
    void ShowPhase();
    void ShowLines(const std::array<std::string, 3>& lines);
    const char* Kind() const { return response_ ? "response" : "challenge"; }

    bool response_ = false;
    bool refused_ = false;  // the move breaks the herald's rules: sending again cannot help
    Phase phase_ = Phase::Sending;
    uint32_t sendingTicks_ = 0;
    std::array<TextItem*, 3> lines_{};
    Result result_ = Result::Failure("not sent yet");  // the worker's, read after Collect
    BackgroundSend send_;  // last: it is joined before the members above go
};

// The match as the sending screen needs it: a received challenge is answered, anything
// else (a result viewed, no turn made) leaves as a new challenge from a zeroed turn.
void PrepareMatch() {
    MatchContext& m = Match();
    const bool answering = m.GameDataType == kGameChallengeNotice;
    if (m.Turn && (answering || m.GameDataType == kGameChallenge)) return;
    m.Turn.reset();
    m.BeginNewChallenge();
}

bool SendScreen::Enter() {
    PaintMenuBackdrop();
    PrepareMatch();
    const MatchContext& m = Match();
    response_ = m.GameDataType == kGameChallengeNotice;
    if (m.TurnSent) {
        // Back from the quit screen, or again after a send: the turn has left already.
        LogMessage("send: the %s has been sent already; not sent again\n", Kind());
        phase_ = Phase::Sent;
        ShowPhase();
    } else {
        StartSend();
    }
    Audio().FreeTrack();
    if (Audio().LoadTrack("music\\unfin.xm", false)) Audio().PlayTrack();
    return true;
}

void SendScreen::StartSend() {
    phase_ = Phase::Sending;
    refused_ = false;
    sendingTicks_ = 0;
    result_ = Result::Failure("not sent yet");
    ShowPhase();
    LogMessage("send: sending the %s\n", Kind());
    send_.Start([this] { result_ = ComposeAndSend(kComposeTurn); });
}

void SendScreen::Finish(bool quietly) {
    MatchContext& m = Match();
    const std::string& copy = LastSentCopy();
    if (result_.Ok()) {
        m.TurnSent = true;
        phase_ = Phase::Sent;
        LogMessage("send: the %s has been sent; copy %s\n", Kind(), copy.c_str());
    } else {
        // The match stays as it was: the player may try again or go back and change it.
        phase_ = Phase::Failed;
        refused_ = result_.code == kComposeRefused;
        LogMessage("send: the %s could not be sent%s: %s; copy %s\n", Kind(),
                   send_.Cancelled() ? " (cancelled)" : "", Printable(result_.text).c_str(),
                   copy.c_str());
        if (!quietly && !send_.Cancelled()) {
            if (refused_)
                // The herald would refuse it: the player is told what to change.
                ShowMessageBox(
                    "Your " + std::string(Kind()) + " cannot be sent:\n" + result_.text + ".",
                    Settings().productTitle, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
            else
                ShowMessageBox("An error has occurred:\nUnable to create the game data file.",
                               Settings().productTitle, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        }
    }
    if (!quietly) ShowPhase();
}

void SendScreen::ShowLines(const std::array<std::string, 3>& lines) {
    static constexpr int kY[3] = {145, 162, 185};
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines_[i]) Texts().Remove(lines_[i]);
        lines_[i] = lines[i].empty()
                        ? nullptr
                        : AddScreenText(350, kY[i], kTextCentred, lines[i], FontId::White);
    }
}

void SendScreen::ShowPhase() {
    const std::string kind = Kind();
    switch (phase_) {
        case Phase::Sending:
            ShowLines({"Sending your " + kind + "...", "", ""});
            break;
        case Phase::Sent:
            ShowLines({"Your " + kind + " has been sent", "to your outgoing mailbox.",
                       "Do you want to play again?"});
            break;
        case Phase::Failed:
            if (refused_)
                ShowLines({"Your " + kind + " was not sent:", "the herald would refuse it.",
                           "Do you want to play again?"});
            else
                ShowLines({"Your " + kind + " could not be sent", "to your outgoing mailbox.",
                           "Do you want to play again?"});
            break;
    }
    if (lines_[0]) LogMessage("send: \"%s\"\n", std::string(lines_[0]->Text()).c_str());
    const bool sending = phase_ == Phase::Sending;
    SetElementActive(kScreen, kCancel, sending);
    SetElementActive(kScreen, kRetry, phase_ == Phase::Failed && !refused_);
    SetElementActive(kScreen, kPlayOn, !sending);
    SetElementActive(kScreen, kNo, !sending);
}

void SendScreen::Update() {
    ShowBackdrop();
    if (send_.Running()) {
        if (send_.Collect()) {
            Finish(false);
            return;
        }
        // Still on its way: the dots count up, and Cancel abandons it.
        ++sendingTicks_;
        if (lines_[0] && sendingTicks_ % kDotTicks == 0) {
            const size_t dots = (sendingTicks_ / kDotTicks) % 4;
            lines_[0]->SetText("Sending your " + std::string(Kind()) + std::string(dots, '.'));
        }
        if (ElementClicked(kCancel) && !send_.Cancelled()) {
            LogMessage("send: cancelled by the player\n");
            send_.Cancel();
        }
        return;
    }
    if (phase_ == Phase::Failed && ElementClicked(kRetry)) {
        StartSend();
        return;
    }
    if (ElementClicked(kPlayOn)) {
        // Play on: the button's own action leads to a new challenge.
        Match().BeginNewChallenge();
        LogMessage("send: play on: a new challenge\n");
    }
}

void SendScreen::Leave() {
    if (send_.Running()) {
        // The program ends: the send is abandoned, and nothing else touches the match
        // until the worker is done with it.
        if (send_.CancelAndCollect()) Finish(true);
    }
    // A response that has left makes the match a new challenge, unless the player only
    // looks in on the quit screen: its "no" comes back here to the same match.
    MatchContext& m = Match();
    if (response_ && m.TurnSent && m.GameDataType == kGameChallengeNotice &&
        EnteringGameState() != kStateQuit) {
        m.BeginNewChallenge();
        LogMessage("send: the response has left: a new challenge\n");
    }
    Audio().StopTrack();
    Audio().FreeTrack();
}

}  // namespace

const ScreenDescriptor& SendScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateSending,
        .name = "send",
        .guiFiles = {"brc\\challenge.brc"},
        .elements = {kPlayOn, kNo, kCancel, kRetry},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new SendScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
