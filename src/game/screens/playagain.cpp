#include "game/screens/playagain.h"

#include <string>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/match/match_context.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "playagain";
constexpr const char* kRematch = "buttonOne";

// The other player of the result just seen: the entry that is not the local player's.
std::string OtherPlayer() {
    const MatchContext& m = Match();
    const int local = m.LocalIndex == 1 ? 1 : 0;
    return m.PlayerNames[1 - local].Str();
}

class PlayAgainScreen : public Screen {
public:
    bool Enter() override {
        PaintMenuBackdrop();
        opponent_ = OtherPlayer();
        if (!opponent_.empty())
            AddScreenText(350, 165, kTextCentred, "A rematch against " + opponent_ + "?",
                          FontId::White);
        return true;
    }

    void Update() override {
        ShowBackdrop();
        GuiElement* rematch = TheGui().Find(kRematch);
        if (!rematch || !rematch->IsClicked()) return;
        // Every click starts the new challenge afresh; the opponent screen takes the name.
        MatchContext& m = Match();
        m.BeginNewChallenge();
        if (!opponent_.empty()) m.RematchOpponent.Set(opponent_);
        LogMessage("playagain: rematch against \"%s\"\n",
                   Printable(m.RematchOpponent.View()).c_str());
    }

private:
    std::string opponent_;  // read once on entry: the reset empties the player names
};

}  // namespace

const ScreenDescriptor& PlayAgainScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStatePlayAgain,
        .name = "playagain",
        .guiFiles = {"brc\\playagain.brc"},
        .elements = {kRematch},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new PlayAgainScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
