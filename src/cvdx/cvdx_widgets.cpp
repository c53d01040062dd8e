#include "cvdx/cvdx_widgets.h"

#include <cctype>
#include <cstdio>

#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_text.h"

namespace cv {

namespace {

constexpr int kMenuCloseTicks = 8;
constexpr int kListKeyTicks = 3;

bool KeyDown(uint8_t code) {
    return (Input.keys[code] & 0x80) != 0;
}

int CentreX(const GuiElement& e) {
    return e.x + (e.width >> 1);
}
int CentreY(const GuiElement& e) {
    return e.y + (e.height >> 1);
}

}  // namespace

// ---------------------------------------------------------------------------- blank

bool GuiBlank::Parse(GuiReader& r) {
    kind = kGuiBlank;
    flags = 0;
    ReadName(r);
    return ParseProperties(r);
}

// ---------------------------------------------------------------------------- label

void GuiLabel::Set(std::string_view text, int cx, int cy) {
    if (TextItem* t = item_.Get()) {
        t->SetCapacity(static_cast<int>(text.size()));
        t->SetText(text);
        return;
    }
    TextItem* t = Texts().Add(
        TextItem::Create(cx, cy, kTextVisible | kTextCentred, text, &GetFont(FontId::Small)));
    if (t) item_ = Watched<TextItem>(t, t->Token());
}

bool GuiLabel::SetFont(Font* font) {
    TextItem* t = item_.Get();
    if (!t || !font) return false;
    t->SetFont(font);
    t->Measure();
    return true;
}

void GuiLabel::Centre(int cx, int cy) {
    if (TextItem* t = item_.Get()) {
        t->x = static_cast<int16_t>(cx);
        t->y = static_cast<int16_t>(cy);
    }
}

void GuiLabel::Show(bool visible) {
    if (TextItem* t = item_.Get()) {
        if (visible)
            t->flags |= kTextVisible;
        else
            t->flags &= ~kTextVisible;
    }
}

std::string GuiLabel::Text() const {
    TextItem* t = item_.Get();
    return t ? std::string(t->Text()) : std::string();
}

// --------------------------------------------------------------------------- button

bool GuiButton::Parse(GuiReader& r) {
    kind = kGuiButton;
    flags = kGuiActive;
    ReadName(r);
    const bool complete = ParseProperties(r);
    label.Centre(CentreX(*this), CentreY(*this));
    return complete;
}

void GuiButton::SetLabel(std::string_view text) {
    label.Set(text, CentreX(*this), CentreY(*this));
}

bool GuiButton::SetProperty(std::string_view prop, GuiReader& r) {
    std::string w;
    const size_t at = r.pos;
    if (GuiSameWord(prop, "LABEL")) {
        SetLabel(r.RestOfLine());
        return true;
    }
    if (GuiSameWord(prop, "FONT")) {
        if (!r.Word(w)) return false;
        return label.SetFont(GuiFontByName(w, r, at));
    }
    if (GuiSameWord(prop, "CALLBACK")) {
        // One word: what follows on the line (an END, say) is read as usual.
        if (!r.WordOnLine(w)) return true;
        if (GuiAction a = FindGuiAction(w)) {
            action = a;
            actionWord = w;
        } else {
            r.Problem(at, "unknown action \"" + w + "\"", true);
        }
        return true;
    }
    if (GuiSameWord(prop, "DATA")) {
        std::string rest = r.RestOfLine();
        GuiReader words{rest, 0, r.file, nullptr};
        w.clear();
        words.Word(w);
        dataNumber = LeadingInteger(w);
        dataText = words.RestOfLine();
        return true;
    }
    return GuiElement::SetProperty(prop, r);
}

bool GuiButton::Tick() {
    if (pressCountdown > 0) {
        if (--pressCountdown == 0) {
            SetSpriteFrame(0);
            if (action) {
                // The action may destroy this button: nothing of it is touched after.
                Gui* gui = owner ? owner : &TheGui();
                const uint64_t generation = gui->Generation();
                const ActionArgs args{dataNumber, dataText};
                const GuiAction run = action;
                const bool replaced = run(&args);
                return replaced || gui->Generation() != generation;
            }
        }
        return false;
    }
    SetSpriteFrame(0);
    return false;
}

void GuiButton::SetHoverCursor() {
    Cursors().Select("bigcur");
}

void GuiButton::Activate() {
    GuiElement::Activate();
    label.Show(true);
}

void GuiButton::Deactivate() {
    GuiElement::Deactivate();
    label.Show(false);
}

void GuiButton::MoveTo(int nx, int ny) {
    GuiElement::MoveTo(nx, ny);
    label.Centre(CentreX(*this), CentreY(*this));
}

// ----------------------------------------------------------------------------- menu

bool GuiMenu::Parse(GuiReader& r) {
    kind = kGuiMenu;
    flags = 0;
    height = 0;
    ReadName(r);
    std::string w;
    for (;;) {
        const size_t at = r.pos;
        if (!r.Word(w)) {
            r.Problem(at, "MENU " + name + " ends without END; kept as read", false);
            return false;
        }
        if (GuiSameWord(w, "END")) return true;
        if (!GuiSameWord(w, "BUTTON")) {
            r.Problem(at, "word \"" + w + "\" inside MENU skipped", false);
            continue;
        }
        auto b = std::make_unique<GuiButton>();
        b->owner = owner;
        const bool complete = b->Parse(r);
        b->Deactivate();
        height = static_cast<int16_t>(height + b->height);
        if (b->width > width) width = b->width;
        buttons_.push_back(std::move(b));
        if (!complete) return false;
    }
}

std::vector<GuiElement*> GuiMenu::Members() const {
    std::vector<GuiElement*> v;
    for (const auto& b : buttons_) v.push_back(b.get());
    return v;
}

void GuiMenu::MoveTo(int nx, int ny) {
    GuiElement::MoveTo(nx, ny);
    int top = ny;
    for (const auto& b : buttons_) {
        b->MoveTo(nx, top);
        top += b->height;
    }
}

void GuiMenu::OnHover(int px, int py) {
    for (const auto& b : buttons_)
        if ((b->flags & kGuiActive) && b->Contains(px, py)) {
            b->OnHover(px, py);
            return;
        }
}

bool GuiMenu::OnPress(bool right, int px, int py) {
    for (const auto& b : buttons_)
        if ((b->flags & kGuiActive) && b->Contains(px, py)) {
            pressCountdown = kMenuCloseTicks;
            return b->OnPress(right, px, py);
        }
    return false;
}

bool GuiMenu::Tick() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        GuiButton* b = buttons_[i].get();
        // A true result may mean this menu is gone: return without touching it.
        if ((b->flags & kGuiActive) && b->Tick()) return true;
    }
    if (pressCountdown > 0 && --pressCountdown == 0) Deactivate();
    return false;
}

void GuiMenu::Activate() {
    flags |= kGuiActive;
    for (const auto& b : buttons_) b->Activate();
    PlaySound();
}

void GuiMenu::Deactivate() {
    flags &= ~kGuiActive;
    for (const auto& b : buttons_) b->Deactivate();
}

// ------------------------------------------------------------------------ radio box

bool GuiRadioBox::Parse(GuiReader& r) {
    kind = kGuiRadioBox;
    flags = kGuiActive;
    ReadName(r);
    const bool complete = ParseProperties(r);
    label.Centre(CentreX(*this), CentreY(*this));
    return complete;
}

bool GuiRadioBox::SetProperty(std::string_view prop, GuiReader& r) {
    std::string w;
    const size_t at = r.pos;
    if (GuiSameWord(prop, "LABEL")) {
        label.Set(r.RestOfLine(), CentreX(*this), CentreY(*this));
        return true;
    }
    if (GuiSameWord(prop, "FONT")) {
        if (!r.Word(w)) return false;
        return label.SetFont(GuiFontByName(w, r, at));
    }
    return GuiElement::SetProperty(prop, r);
}

bool GuiRadioBox::Tick() {
    if (pressCountdown > 0) {
        if (--pressCountdown == 0) {
            Select();
            return true;
        }
        return false;
    }
    if (!(flags & kGuiSelected)) SetSpriteFrame(0);
    return false;
}

void GuiRadioBox::Select() {
    SetSpriteFrame(2);
    flags |= kGuiSelected;
}

void GuiRadioBox::Unselect() {
    SetSpriteFrame(0);
    flags &= ~kGuiSelected;
}

// ---------------------------------------------------------------------- radio group

bool GuiRadioGroup::Parse(GuiReader& r) {
    kind = kGuiRadioGroup;
    flags = kGuiActive;
    ReadName(r);
    std::string w;
    bool complete = false;
    for (;;) {
        const size_t at = r.pos;
        if (!r.Word(w)) {
            r.Problem(at, "RADIOGROUP " + name + " ends without END; kept as read", false);
            break;
        }
        if (GuiSameWord(w, "END")) {
            complete = true;
            break;
        }
        if (!GuiSameWord(w, "RADIOBOX")) {
            r.Problem(at, "word \"" + w + "\" inside RADIOGROUP skipped", false);
            continue;
        }
        auto b = std::make_unique<GuiRadioBox>();
        b->owner = owner;
        const bool boxComplete = b->Parse(r);
        boxes_.push_back(std::move(b));
        if (!boxComplete) break;
    }
    FitToBoxes();
    return complete;
}

void GuiRadioGroup::FitToBoxes() {
    int left = ScreenWidth, top = ScreenHeight, right = 1, bottom = 1;
    for (const auto& b : boxes_) {
        left = std::min<int>(left, b->x);
        top = std::min<int>(top, b->y);
        right = std::max<int>(right, b->x + b->width);
        bottom = std::max<int>(bottom, b->y + b->height);
    }
    x = static_cast<int16_t>(left);
    y = static_cast<int16_t>(top);
    width = static_cast<int16_t>(right - left);
    height = static_cast<int16_t>(bottom - top);
}

std::vector<GuiElement*> GuiRadioGroup::Members() const {
    std::vector<GuiElement*> v;
    for (const auto& b : boxes_) v.push_back(b.get());
    return v;
}

bool GuiRadioGroup::OnPress(bool right, int px, int py) {
    for (const auto& b : boxes_)
        if ((b->flags & kGuiActive) && b->Contains(px, py)) {
            b->OnPress(right, px, py);
            break;
        }
    return false;
}

bool GuiRadioGroup::Tick() {
    GuiRadioBox* pressed = nullptr;
    for (const auto& b : boxes_) {
        if (!(b->flags & kGuiActive)) continue;
        if (b->Tick()) return true;
        if (!pressed && b->pressCountdown == 1) pressed = b.get();
    }
    if (pressed)
        for (const auto& b : boxes_)
            if (b.get() != pressed) b->Unselect();
    return false;
}

void GuiRadioGroup::SetHoverCursor() {
    Cursors().Select("bigcur");
}

int GuiRadioGroup::SelectedIndex() const {
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->flags & kGuiSelected) return static_cast<int>(i) + 1;
    return 0;
}

// ------------------------------------------------------------------------- list box

bool GuiListBox::Parse(GuiReader& r) {
    kind = kGuiListBox;
    flags = kGuiActive;
    font_ = &GetFont(FontId::Black);
    ReadName(r);
    const bool complete = ParseProperties(r);
    selected_ = 0;
    Layout();
    return complete;
}

bool GuiListBox::SetProperty(std::string_view prop, GuiReader& r) {
    if (GuiSameWord(prop, "FONT")) {
        std::string w;
        const size_t at = r.pos;
        if (!r.Word(w)) return false;
        font_ = GuiFontByName(w, r, at);
        return true;
    }
    return GuiElement::SetProperty(prop, r);
}

std::string GuiListBox::Caption() const {
    return ItemText(-1).value_or(std::string());
}

TextItem* GuiListBox::Item(int i) const {
    if (i < 0 || i >= Count()) return nullptr;
    return items_[static_cast<size_t>(i)].Get();
}

void GuiListBox::Layout() {
    for (int i = 0; i < Count(); ++i) {
        TextItem* t = Item(i);
        if (!t) continue;
        Font* f = t->GetFont();
        const int W = f ? f->CellWidth() : 16;
        const int L = f ? f->CellHeight() : 16;
        t->x = static_cast<int16_t>(x + W / 2);
        const int ty = y + L * (selected_ - i + 2);
        t->y = static_cast<int16_t>(ty);
        if (ClipRecord* c = t->Clip()) {
            c->clipLeft = x;
            c->clipRight = x + width;
        }
        if (ty >= y + L && ty <= y + height)
            t->flags |= kTextVisible;
        else
            t->flags &= ~kTextVisible;
    }
}

bool GuiListBox::AddItem(std::string_view text) {
    const uint32_t key = NameKey(text);
    for (int i = 0; i < Count(); ++i) {
        TextItem* t = Item(i);
        if (t && NameKey(t->Text()) == key) {
            Select(i);
            return false;
        }
    }
    ClipRecord clip;
    clip.flags = kClipLeft | kClipRight;
    clip.clipLeft = x;
    clip.clipRight = x + width;
    TextItem* t =
        Texts().Add(TextItem::Create(x, y, kTextVisible | kTextClipped, text, font_, &clip));
    if (!t) return false;
    items_.Push(Watched<TextItem>(t, t->Token()));
    selected_ = Count() - 1;
    Layout();
    return true;
}

bool GuiListBox::RemoveItem(std::string_view text) {
    const uint32_t key = NameKey(text);
    for (int i = 0; i < Count(); ++i) {
        TextItem* t = Item(i);
        if (!t || NameKey(t->Text()) != key) continue;
        items_.Erase(static_cast<size_t>(i));
        // Unlinked from the text list, which frees it: nothing keeps a pointer to it.
        Texts().Remove(t);
        return true;
    }
    return false;
}

std::optional<std::string> GuiListBox::ItemText(int index) const {
    if (index == -1) index = selected_;
    TextItem* t = Item(index);
    if (!t) return std::nullopt;
    return std::string(t->Text());
}

bool GuiListBox::Select(int index) {
    if (index == -1) {
        flags |= kGuiChanged;
        return true;
    }
    if (index < 0 || index >= Count()) return false;
    selected_ = index;
    flags |= kGuiChanged;
    return true;
}

void GuiListBox::MoveDown() {
    if (selected_ > 0) --selected_;
    flags |= kGuiChanged;
}

void GuiListBox::MoveUp() {
    if (Count() == 0) return;
    if (selected_ < Count() - 1) ++selected_;
    flags |= kGuiChanged;
}

void GuiListBox::OnHover(int, int) {
    if (SpriteFrame() == 0) SetSpriteFrame(2);
}

bool GuiListBox::OnPress(bool, int, int py) {
    if (!Press()) return false;
    if (Count() == 0) return true;
    const int L = font_ && font_->CellHeight() > 0 ? font_->CellHeight() : 16;
    int d = py - (y + height / 2);
    if (d > 0) d += L / 2;
    if (d < 0) d -= L / 2;
    d /= L;
    if (d == 0) flags |= kGuiChanged;
    for (; d > 0; --d) MoveDown();
    for (; d < 0; ++d) MoveUp();
    return true;
}

bool GuiListBox::Tick() {
    flags &= ~kGuiChanged;
    Layout();
    return TickSelectionToggle();
}

void GuiListBox::SetHoverCursor() {
    Cursors().Select("bigcur");
}

void GuiListBox::HandleKeys() {
    struct KeyRow {
        uint8_t code;
        int moves;  // > 0 down that many times, < 0 up
        int jump;   // 1 bottom (index 0), 2 top (count - 1), 3 confirm
    };
    static const KeyRow rows[] = {
        {0xD0, 1, 0}, {0xC8, -1, 0}, {0xD1, 3, 0}, {0xC9, -3, 0},
        {0xCF, 0, 1}, {0xC7, 0, 2},  {0xCD, 0, 3},
    };
    for (const KeyRow& k : rows) {
        if (!KeyDown(k.code)) continue;
        const bool multi = k.moves > 1 || k.moves < -1 || k.jump == 1 || k.jump == 2;
        // Page and end keys have nothing to move over on an empty list.
        if (multi && Count() == 0) return;
        Input.keyDelay = kListKeyTicks;
        for (int m = k.moves; m > 0; --m) MoveDown();
        for (int m = k.moves; m < 0; ++m) MoveUp();
        if (k.jump == 1) {
            selected_ = 0;
            flags |= kGuiChanged;
        } else if (k.jump == 2) {
            selected_ = Count() - 1;
            flags |= kGuiChanged;
        } else if (k.jump == 3) {
            flags |= kGuiChanged;
        }
        return;
    }
    const int c = CVDX_GetTypedChar();
    if (c == 0) return;
    for (int i = Count() - 1; i >= 0; --i) {
        TextItem* t = Item(i);
        if (!t || t->Length() == 0) continue;
        const int first = std::tolower(static_cast<unsigned char>(t->Text()[0]));
        if (first == c) {
            Select(i);
            return;
        }
    }
}

// ------------------------------------------------------------------- toolkit actions

namespace {

std::string FirstWord(const std::string& text, std::string* rest = nullptr) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = text.find_first_of(" \t", a);
    if (rest) {
        size_t c = b == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", b);
        *rest = c == std::string::npos ? std::string() : text.substr(c);
    }
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace

bool GuiActionActivateMenu(const ActionArgs* args) {
    if (!args) return false;
    GuiElement* e = TheGui().Find(FirstWord(args->text));
    if (!e || e->kind != kGuiMenu) return false;
    if (args->number < 0 || args->number > 999999) return false;
    // Six digits, xxxyyy; written with its leading zeros so that x below 100 works.
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(args->number));
    const int mx = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    const int my = (digits[3] - '0') * 100 + (digits[4] - '0') * 10 + (digits[5] - '0');
    e->Activate();
    e->MoveTo(mx, my);
    return false;
}

bool GuiActionGuiProperty(const ActionArgs* args) {
    if (!args) return false;
    std::string rest, propertyArgs;
    const std::string element = FirstWord(args->text, &rest);
    const std::string property = FirstWord(rest, &propertyArgs);
    GuiElement* e = TheGui().Find(element);
    if (!e || property.empty()) return false;
    e->SetProperty(property, std::string_view(propertyArgs));
    return false;
}

bool GuiActionScrollList(const ActionArgs* args) {
    if (!args) return false;
    GuiElement* e = TheGui().Find(FirstWord(args->text));
    if (!e || e->kind != kGuiListBox || args->number == 0) return false;
    auto* list = static_cast<GuiListBox*>(e);
    if (args->number > 0)
        list->MoveUp();
    else
        list->MoveDown();
    list->flags &= ~kGuiChanged;
    return false;
}

}  // namespace cv
