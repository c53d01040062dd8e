// The text box: typed entry (addresses, aliases, chat lines) and read-only or
// scrolling text. Typing, deleting and the caret always work at the end of the string;
// the clipboard is the desktop's (UTF-8), the text the game's own single bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"

namespace cv {

constexpr int kTextBoxStorage = 260;
constexpr uint32_t kTextBoxWrap = kClipWrap;  // kept in the text's clip record

class GuiTextBox : public GuiElement {
public:
    void OnHover(int, int) override;
    bool OnPress(bool, int, int) override { return Press(); }
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    void SetHoverCursor() override;
    void Activate() override;
    void Deactivate() override;
    bool SetProperty(std::string_view prop, GuiReader& r) override;
    using GuiElement::SetProperty;
    bool SetFlag(std::string_view word) override;
    void MoveTo(int nx, int ny) override;
    std::string Caption() const override { return std::string(Text()); }

    // False (text unchanged) when longer than the maximum length.
    bool SetText(std::string_view text);
    std::string_view Text() const;
    int Length() const { return length_; }
    int MaxLength() const { return maxLength_; }
    void HandleKeys();
    void DrawCaret(int r, int g, int b);
    TextItem* Item() const { return text_.Get(); }
    bool Wraps() const;
    // Where the text rests when it does not scroll.
    int RestingPlace();

private:
    void ResetClip();
    void Place();
    bool Scrolling() const { return (flags & (kGuiScrollLeft | kGuiScrollRight)) != 0; }
    int CharWidth() const;
    int LineHeight() const;
    int SpacingOf() const;
    void CopyToClipboard() const;
    bool PasteFromClipboard();

    Watched<TextItem> text_;
    int32_t length_ = 0;
    int16_t maxLength_ = kTextBoxStorage;
};

// The desktop's UTF-8 as the game's single bytes (Latin-1): one line (trailing line
// ends dropped), characters beyond Latin-1 dropped. None for several lines or for more
// than maxChars. Control
// characters are kept: the checks of each entry refuse them where they do not belong.
std::optional<std::string> ClipboardToGameText(std::string_view utf8, size_t maxChars);

}  // namespace cv
