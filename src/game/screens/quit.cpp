#include "game/screens/quit.h"

#include "game/screens/kit/menu_backdrop.h"

namespace cv {
namespace {

class QuitScreen : public Screen {
public:
    bool Enter() override {
        PaintMenuBackdrop();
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
        .elements = {},
        .music = "",
        .flags = 0,
        .make = [] { return std::unique_ptr<Screen>(new QuitScreen); },
        .sourceFile = __FILE__,
    };
    return d;
}

}  // namespace cv
