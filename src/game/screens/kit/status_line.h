// One line of text a screen uses to say how its last action went ("Sending...",
// "sent", "could not be sent"). Each new text replaces the last and is logged, so that
// headless runs can follow what the player was told.
#pragma once

#include <string>
#include <string_view>

#include "cvdx/cvdx_font.h"

namespace cv {

class TextItem;

class StatusLine {
public:
    StatusLine(std::string_view screen, int x, int y, FontId font = FontId::White)
        : screen_(screen), x_(x), y_(y), font_(font) {}
    // Replaces the line (empty: none shown). Logged as "SCREEN: \"TEXT\"".
    void Show(std::string_view text);
    const std::string& Text() const { return text_; }

private:
    std::string screen_;
    int x_, y_;
    FontId font_;
    std::string text_;
    TextItem* item_ = nullptr;  // owned by the text list, which the teardown clears
};

}  // namespace cv
