#include "game/screens/quit.h"

#include "cvutil/cvu_log.h"
#include "game/screens/kit/menu_backdrop.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {
namespace {

constexpr const char* kScreen = "quit";
constexpr const char* kStay = "buttonOne";

// Where "no" leads: back to the screen the player was on when he asked to quit, so that a
// mistaken close loses nothing; the titles when there is none to go back to.
int ReturnState() {
    const int previous = PreviousGameState();
    if (previous < kFirstState || previous > kLastState || previous == kStateQuit ||
        previous == kStateSplash)
        return kStateTitles;
    return previous;
}

class QuitScreen : public Screen {
public:
    bool Enter() override {
        PaintMenuBackdrop();
        const int back = ReturnState();
        SetButtonTarget(kScreen, kStay, back);
        LogMessage("quit: \"no\" leads back to state %i\n", back);
        return true;
    }
    void Update() override { ShowBackdrop(); }
};

}  // namespace

const ScreenDescriptor& QuitScreenDescriptor() {
    static const ScreenDescriptor d{
        .state = kStateQuit,
        .name = "quit",
        .guiFiles = {"brc\\quit.brc"},
        .elements = {kStay},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new QuitScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
