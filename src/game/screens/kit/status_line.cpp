/*
 * Keeps at most one item on the text list, swapping it whenever new text comes.
 */
#include "game/screens/kit/status_line.h"

#include "cvutil/cvu_log.h"
#include "cvutil/cvu_text.h"
#include "game/screens/kit/screen_kit.h"

namespace cv {

void StatusLine::Show(std::string_view text) {
    if (item_) Texts().Remove(item_);
    // Reset before the early return; otherwise the Show after an empty text would remove the same
    // item again.
    item_ = nullptr;
    text_ = std::string(text);
    if (text_.empty()) return;
    item_ = AddScreenText(x_, y_, kTextCentred, text_, font_);
    LogMessage("%s: \"%s\"\n", screen_.c_str(), Printable(text_).c_str());
}

}  // namespace cv
