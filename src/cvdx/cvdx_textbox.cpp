#include "cvdx/cvdx_textbox.h"

#include <algorithm>

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_text.h"
#include "platform/platform.h"

namespace cv {

namespace {

constexpr int kTextKeyTicks = 3;
constexpr int kScrollStep = 2;
constexpr uint8_t kKeyBackspace = 0x0E, kKeyLeft = 0xCB, kKeyReturn = 0x1C, kKeyNumpadEnter = 0x9C,
                  kKeyLControl = 0x1D, kKeyRControl = 0x9D, kKeyV = 0x2F, kKeyC = 0x2E,
                  kKeyX = 0x2D;

bool KeyDown(uint8_t code) {
    return (Input.keys[code] & 0x80) != 0;
}

int g_caretBlink = 0;  // shared by every box, as one caret shows at a time

}  // namespace

std::optional<std::string> ClipboardToGameText(std::string_view utf8, size_t maxChars) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0) break;
        if (c == '\n' || c == '\r') {
            // A line copied with its line end is one line; a text of several lines is
            // not an entry, and its first line alone would be another text.
            if (utf8.find_first_not_of("\r\n", i) != std::string_view::npos) return std::nullopt;
            break;
        }
        const size_t n = (c & 0xE0) == 0xC0   ? 2
                         : (c & 0xF0) == 0xE0 ? 3
                         : (c & 0xF8) == 0xF0 ? 4
                                              : 1;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (n == 2 && c <= 0xC3 && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // U+0080 to U+00FF: the game's own single bytes.
            out += static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        } else {
            // A wider character has no byte in the game's text: it is dropped whole.
            ++i;
            for (size_t k = 1;
                 k < n && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
                 ++k)
                ++i;
        }
        if (out.size() > maxChars) return std::nullopt;
    }
    return out;
}

int GuiTextBox::CharWidth() const {
    TextItem* t = text_.Get();
    return t && t->GetFont() ? t->GetFont()->CellWidth() : 16;
}

int GuiTextBox::LineHeight() const {
    TextItem* t = text_.Get();
    return t && t->GetFont() ? t->GetFont()->CellHeight() : 16;
}

int GuiTextBox::SpacingOf() const {
    TextItem* t = text_.Get();
    return t && t->GetFont() ? t->GetFont()->Spacing() : 0;
}

bool GuiTextBox::Wraps() const {
    TextItem* t = text_.Get();
    ClipRecord* c = t ? t->Clip() : nullptr;
    return c && (c->flags & kClipWrap);
}

bool GuiTextBox::Parse(GuiReader& r) {
    kind = kGuiTextBox;
    flags = kGuiActive;
    maxLength_ = kTextBoxStorage;
    ClipRecord clip;
    clip.flags = kClipLeft | kClipRight;
    Font* font = &GetFont(FontId::Black);
    clip.clipLeft = x;
    clip.clipRight = x + width - font->CellWidth() / 2;
    TextItem* t = Texts().Add(TextItem::CreateEmpty(
        x, y, kTextVisible | kTextRightAligned | kTextClipped, kTextBoxStorage, font, &clip));
    if (t) text_ = Watched<TextItem>(t, t->Token());
    ReadName(r);
    const bool complete = ParseProperties(r);
    ResetClip();
    Place();
    if (length_ == 0) SetText("");
    return complete;
}

bool GuiTextBox::SetProperty(std::string_view prop, GuiReader& r) {
    std::string w;
    const size_t at = r.pos;
    if (GuiSameWord(prop, "TEXT")) {
        std::string s = r.RestOfLine();
        if (!SetText(s)) r.Problem(at, "TEXT longer than MAXLEN refused", false);
        return true;
    }
    if (GuiSameWord(prop, "MAXLEN")) {
        if (!r.Word(w)) return true;
        // The storage holds 260 characters: a larger value would let typing overrun it.
        maxLength_ =
            static_cast<int16_t>(std::clamp<int32_t>(LeadingInteger(w), 0, kTextBoxStorage));
        return true;
    }
    if (GuiSameWord(prop, "FONT")) {
        if (!r.Word(w)) return true;
        Font* f = GuiFontByName(w, r, at);
        if (TextItem* t = text_.Get()) {
            t->SetFont(f);
            t->Measure();
        }
        return true;
    }
    return GuiElement::SetProperty(prop, r);
}

bool GuiTextBox::SetFlag(std::string_view word) {
    std::string_view bare = word;
    bool set = true;
    if (!bare.empty() && (bare[0] == '+' || bare[0] == '-')) {
        set = bare[0] == '+';
        bare.remove_prefix(1);
    }
    if (GuiSameWord(bare, "WRAP")) {
        TextItem* t = text_.Get();
        if (ClipRecord* c = t ? t->Clip() : nullptr) {
            if (set)
                c->flags |= kClipWrap;
            else
                c->flags &= ~kClipWrap;
        }
        return true;
    }
    uint32_t bit = 0;
    if (GuiSameWord(bare, "SCROLL_LEFT"))
        bit = kGuiScrollLeft;
    else if (GuiSameWord(bare, "SCROLL_RIGHT"))
        bit = kGuiScrollRight;
    else if (GuiSameWord(bare, "SCROLL_LOOP"))
        bit = kGuiScrollLoop;
    else if (GuiSameWord(bare, "SCROLL_BOUNCE"))
        bit = kGuiScrollBounce;
    if (bit == 0) return GuiElement::SetFlag(word);
    if (set)
        flags |= bit;
    else
        flags &= ~bit;
    return true;
}

std::string_view GuiTextBox::Text() const {
    TextItem* t = text_.Get();
    return t ? t->Text() : std::string_view();
}

bool GuiTextBox::SetText(std::string_view s) {
    if (s.size() > static_cast<size_t>(maxLength_)) return false;
    TextItem* t = text_.Get();
    if (!t) return false;
    t->SetText(s);
    length_ = t->Length();
    t->Measure();
    ResetClip();
    Place();
    return true;
}

void GuiTextBox::ResetClip() {
    TextItem* t = text_.Get();
    ClipRecord* c = t ? t->Clip() : nullptr;
    if (!c) return;
    c->clipLeft = x;
    c->clipRight = x + width - CharWidth() / 2;
}

int GuiTextBox::RestingPlace() {
    TextItem* t = text_.Get();
    if (!t) return x;
    const int T = t->Width(), W = CharWidth(), S = SpacingOf();
    if (!Scrolling() && (width - W / 2 - 20 >= T || Wraps())) {
        t->flags &= ~(kTextRightAligned | kTextCentred);
        return x + W / 2;
    }
    t->flags = (t->flags & ~kTextCentred) | kTextRightAligned;
    return x + width - W - S - 20;
}

void GuiTextBox::Place() {
    TextItem* t = text_.Get();
    if (!t) return;
    const int rest = RestingPlace();
    const int T = t->Width();
    int tx = rest;
    if (flags & kGuiScrollLeft)
        tx = x + width + T;
    else if (flags & kGuiScrollRight)
        tx = x;
    t->x = static_cast<int16_t>(tx);
    const int L = LineHeight();
    // A font without height counts as one line rather than dividing by zero.
    if (L <= 0 || height / L < 2)
        t->y = static_cast<int16_t>(y + height / 2);
    else
        t->y = static_cast<int16_t>(y + L);
    length_ = t->Length();
}

bool GuiTextBox::Tick() {
    flags &= ~kGuiChanged;
    if (TextItem* t = text_.Get(); t && Scrolling()) {
        const int rest = RestingPlace();
        const int T = t->Width();
        if (flags & kGuiScrollLeft) {
            int tx = t->x - kScrollStep;
            if (flags & kGuiScrollLoop) {
                if (tx <= x) tx = x + width + T;
            } else if (tx <= rest) {
                tx = rest;
                flags &= ~kGuiScrollLeft;
            }
            t->x = static_cast<int16_t>(tx);
        } else {
            int tx = t->x + kScrollStep;
            if (flags & kGuiScrollLoop) {
                if (tx >= x + width + T) tx = x;
            } else if (tx >= rest) {
                tx = rest;
                flags &= ~kGuiScrollRight;
            }
            t->x = static_cast<int16_t>(tx);
        }
    }
    return TickSelectionToggle();
}

void GuiTextBox::OnHover(int, int) {
    if (SpriteFrame() == 0) SetSpriteFrame(2);
}

void GuiTextBox::SetHoverCursor() {
    Cursors().Select("textcur");
}

void GuiTextBox::Activate() {
    GuiElement::Activate();
    if (TextItem* t = text_.Get()) t->flags |= kTextVisible;
}

void GuiTextBox::Deactivate() {
    GuiElement::Deactivate();
    if (TextItem* t = text_.Get()) t->flags &= ~kTextVisible;
}

void GuiTextBox::MoveTo(int nx, int ny) {
    GuiElement::MoveTo(nx, ny);
    ResetClip();
    Place();
}

void GuiTextBox::CopyToClipboard() const {
    if (platform::Installed()) platform::Get().SetClipboardText(Latin1ToUtf8(Text()));
}

bool GuiTextBox::PasteFromClipboard() {
    std::string utf8;
    if (!platform::Installed() || !platform::Get().GetClipboardText(utf8) || utf8.empty())
        return false;
    Input.keyDelay = kTextKeyTicks;
    // A text that does not fit is refused whole, as typing past the length is: an entry
    // cut short (an address without its end) is worse than none.
    const std::optional<std::string> text =
        ClipboardToGameText(utf8, static_cast<size_t>(maxLength_));
    if (!text) return true;
    // A clipboard with nothing the game can hold leaves the entry as it was.
    if (!text->empty() && *text != Text() && SetText(*text)) flags |= kGuiChanged;
    return true;
}

void GuiTextBox::HandleKeys() {
    TextItem* t = text_.Get();
    if (!t) return;
    const bool ctrl = KeyDown(kKeyLControl) || KeyDown(kKeyRControl);
    if ((KeyDown(kKeyBackspace) || KeyDown(kKeyLeft)) && length_ > 0) {
        Input.keyDelay = kTextKeyTicks;
        t->SetLength(length_ - 1);
        length_ = t->Length();
        t->Measure();
        Place();
        return;
    }
    if (KeyDown(kKeyReturn) || KeyDown(kKeyNumpadEnter)) {
        Input.keyDelay = kTextKeyTicks;
        SetSpriteFrame(0);
        flags &= ~kGuiSelected;
        PlaySound();
        flags |= kGuiChanged;
        return;
    }
    if (ctrl && KeyDown(kKeyV) && PasteFromClipboard()) return;
    if (ctrl && KeyDown(kKeyC) && length_ > 0) {
        Input.keyDelay = kTextKeyTicks;
        CopyToClipboard();
        return;
    }
    if (ctrl && KeyDown(kKeyX) && length_ > 0) {
        Input.keyDelay = kTextKeyTicks;
        CopyToClipboard();
        SetText("");
        return;
    }
    const int c = CVDX_GetTypedChar();
    if (c >= 32 && c <= 127 && length_ < maxLength_ && length_ < t->Capacity()) {
        t->Buffer()[length_] = static_cast<char>(c);
        t->SetLength(length_ + 1);
        length_ = t->Length();
    }
    t->Measure();
    Place();
}

void GuiTextBox::DrawCaret(int r, int g, int b) {
    if (!(flags & kGuiSelected)) return;
    TextItem* t = text_.Get();
    if (!t || !BackBuffer) return;
    ++g_caretBlink;
    if (g_caretBlink > 16)
        g_caretBlink = 0;
    else if (g_caretBlink > 8)
        return;
    const int L = LineHeight(), W = CharWidth(), S = SpacingOf();
    const int T = t->Width();
    const int R = RestingPlace();
    int cx, cy;
    ClipRecord* clip = t->Clip();
    const int lineWidth = clip ? clip->clipRight - clip->clipLeft - W : 0;
    const bool oneLine = L <= 0 || height / L < 2;
    if (oneLine || lineWidth <= 0) {
        cx = (Scrolling() || width - W / 2 - 20 < T) ? R + 20 : R + T + S;
        cy = t->y - L / 2;
    } else {
        cx = R + T % lineWidth + S;
        cy = t->y + (T / lineWidth) * L - L / 2;
    }
    // Restore the text's alignment for drawing: RestingPlace chose it again.
    if (Scrolling()) t->flags = (t->flags & ~kTextCentred) | kTextRightAligned;
    Surface& dst = *BackBuffer;
    const ClipRect bounds{0, 0, dst.Width() - 1, dst.Height() - 1};
    for (int k = 0; k < 2; ++k) {
        int x0 = cx + k, y0 = cy, x1 = cx + k, y1 = cy + L;
        if (!CVDX_ClipLine(x0, y0, x1, y1, bounds)) continue;
        CVDX_DrawLine(dst, x0, y0, x1, y1, r, g, b);
    }
}

}  // namespace cv
