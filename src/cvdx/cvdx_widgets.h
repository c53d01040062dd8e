// The element kinds of the GUI besides the text box: blanks, buttons, menus, radio
// boxes and groups, list boxes. Labels and list items are texts of the text list, which
// owns them; elements only watch them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvutil/cvu_dynarray.h"

namespace cv {

class GuiBlank : public GuiElement {
public:
    void OnHover(int, int) override {}
    bool OnPress(bool, int, int) override { return false; }
    bool Parse(GuiReader& r) override;
    bool Tick() override { return false; }
};

// A centred label of the text list, shared by buttons and radio boxes.
class GuiLabel {
public:
    // Makes the label on first use (font "smallblu"), else replaces its string.
    void Set(std::string_view text, int cx, int cy);
    // False while there is no label.
    bool SetFont(Font* font);
    void Centre(int cx, int cy);
    void Show(bool visible);
    TextItem* Get() const { return item_.Get(); }
    std::string Text() const;

private:
    Watched<TextItem> item_;
};

class GuiButton : public GuiElement {
public:
    void OnHover(int, int) override { SetSpriteFrame(2); }
    bool OnPress(bool, int, int) override { return Press(); }
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    void SetHoverCursor() override;
    void Activate() override;
    void Deactivate() override;
    bool SetProperty(std::string_view prop, GuiReader& r) override;
    using GuiElement::SetProperty;
    void MoveTo(int nx, int ny) override;
    std::string Caption() const override { return label.Text(); }

    void SetLabel(std::string_view text);

    GuiLabel label;
    int32_t dataNumber = 0;
    std::string dataText;
    GuiAction action = nullptr;
    std::string actionWord;
};

class GuiMenu : public GuiElement {
public:
    void OnHover(int px, int py) override;
    bool OnPress(bool right, int px, int py) override;
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    void Activate() override;
    void Deactivate() override;
    void MoveTo(int nx, int ny) override;
    std::vector<GuiElement*> Members() const;
    GuiButton* Button(size_t n) const { return n < buttons_.size() ? buttons_[n].get() : nullptr; }
    size_t Count() const { return buttons_.size(); }

private:
    std::vector<std::unique_ptr<GuiButton>> buttons_;
};

class GuiRadioBox : public GuiElement {
public:
    void OnHover(int, int) override {}
    bool OnPress(bool, int, int) override { return Press(); }
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    bool SetProperty(std::string_view prop, GuiReader& r) override;
    using GuiElement::SetProperty;
    std::string Caption() const override { return label.Text(); }
    void Select();
    void Unselect();

    GuiLabel label;
};

class GuiRadioGroup : public GuiElement {
public:
    void OnHover(int, int) override {}
    bool OnPress(bool right, int px, int py) override;
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    void SetHoverCursor() override;
    // 1-based position of the first selected box; 0 when none is.
    int SelectedIndex() const;
    GuiRadioBox* Box(size_t n) const { return n < boxes_.size() ? boxes_[n].get() : nullptr; }
    size_t Count() const { return boxes_.size(); }
    void FitToBoxes();
    std::vector<GuiElement*> Members() const;

private:
    std::vector<std::unique_ptr<GuiRadioBox>> boxes_;
};

class GuiListBox : public GuiElement {
public:
    void OnHover(int, int) override;
    bool OnPress(bool right, int px, int py) override;
    bool Parse(GuiReader& r) override;
    bool Tick() override;
    void SetHoverCursor() override;
    bool SetProperty(std::string_view prop, GuiReader& r) override;
    using GuiElement::SetProperty;
    std::string Caption() const override;

    // A string already listed is selected instead (CHANGED) and false is returned.
    bool AddItem(std::string_view text);
    bool RemoveItem(std::string_view text);
    // -1: the selected item. None outside the list.
    std::optional<std::string> ItemText(int index) const;
    // -1 only sets CHANGED; an index outside the list does nothing.
    bool Select(int index);
    void MoveDown();
    void MoveUp();
    void HandleKeys();
    void Layout();
    int Count() const { return static_cast<int>(items_.Size()); }
    int Selected() const { return selected_; }

private:
    TextItem* Item(int i) const;
    DynArray<Watched<TextItem>> items_;
    int32_t selected_ = 0;
    Font* font_ = nullptr;
};

}  // namespace cv
