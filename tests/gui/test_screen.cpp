// Whole test screens driven by headless scripts through the game's own tick and frame:
// presses by mouse and hot key, radio groups, list boxes, text boxes and the clipboard,
// the cursor and the caret as they appear in the written frames, and the actions that
// leave or reach outside the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_png.h"
#include "game/services/banner.h"
#include "gui_world.h"

namespace cv::test {
namespace {

// The TESTCOUNT action: the tick and data number of every run.
struct Fired {
    int tick;
    int number;
};
std::vector<Fired>& FiredActions() {
    static std::vector<Fired> fired;
    return fired;
}
bool TestCount(const ActionArgs* args) {
    FiredActions().push_back({static_cast<int>(StateTicks), args ? args->number : 0});
    return false;
}

std::vector<int> TicksOf(int number) {
    std::vector<int> ticks;
    for (const Fired& f : FiredActions())
        if (f.number == number) ticks.push_back(f.tick);
    return ticks;
}

// A world with the installed fonts, so that labels, items and typed text are drawn.
class Screen : public GuiWorld {
public:
    explicit Screen(const std::string& name) : GuiWorld(name) {
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::string(CV_BASE_DIR) + "/gfx", Base() + "gfx",
                                                  ec);
        Textures().LoadSet("font");
        CreateFonts();
        RegisterGuiAction("TESTCOUNT", &TestCount);
        FiredActions().clear();
    }
    ~Screen() {
        Texts().Clear();
        DeleteFonts();
    }
    // Keeps the last frame for a look: in the test's folder, which stays when a test
    // fails, or in the folder GUI_TEST_FRAMES names.
    void SaveFrame(const std::string& name) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        if (!Headless().LastFrameRgb(rgb, w, h)) return;
        WritePngRgb(Base() + name + ".png", w, h, rgb.data());
        if (const char* dir = std::getenv("GUI_TEST_FRAMES"))
            WritePngRgb(std::string(dir) + "/" + name + ".png", w, h, rgb.data());
    }
};

template <typename T>
T* Get(const char* name) {
    return dynamic_cast<T*>(TheGui().Find(name));
}

// Colours of the 3-frame button picture.
constexpr uint32_t kFrameNormal = 0x808080, kFramePressed = 0xC0C000, kFrameHover = 0x00C0C0;

const char* kButtons = R"(
BUTTON fire
  POSITION 100 100
  SIZE 80 30
  IMAGE button
  LABEL Fire
  CALLBACK TESTCOUNT
  DATA 1 fire
END
BUTTON hold
  POSITION 300 100
  SIZE 80 30
  IMAGE button
  CALLBACK TESTCOUNT
  DATA 2 hold
  FLAGS CLICKHOLD
END
HOTKEY F TARGET fire END
HOTKEY LCONTROL H TARGET hold END
)";

TEST(GuiScreen, ButtonsFireOncePerPressAndEveryFourTicksWhileHeld) {
    struct Case {
        const char* name;
        const char* script;
        int number;  // whose action
        size_t times;
    };
    const Case cases[] = {
        {"press by mouse", "press fire\nwait 20\n", 1, 1},
        {"mouse held, no CLICKHOLD", "move 140 115\ndown left\nwait 13\nup left\nwait 10\n", 1, 1},
        {"mouse held, CLICKHOLD", "move 340 115\ndown left\nwait 13\nup left\nwait 10\n", 2, 4},
        {"hot key tapped", "key F\nwait 10\n", 1, 1},
        {"hot key held", "keydown F\nwait 13\nkeyup F\nwait 10\n", 1, 4},
        {"two-key hot key held", "keydown LCONTROL\nkeydown H\nwait 9\nkeyup H\nwait 10\n", 2, 3},
        {"second key alone", "keydown H\nwait 9\nkeyup H\nwait 10\n", 2, 0},
        {"two presses", "press fire\nwait 6\npress fire\nwait 10\n", 1, 2},
    };
    for (const Case& c : cases) {
        Screen world("buttons");
        world.WriteGui("buttons.brc", kButtons);
        std::vector<int> clicked;  // ticks in whose Update IsClicked holds
        ASSERT_TRUE(world.EnterScreen("buttons.brc", [&] {
            GuiElement* e = TheGui().Find(c.number == 1 ? "fire" : "hold");
            if (e && e->IsClicked()) clicked.push_back(static_cast<int>(StateTicks));
        }));
        EXPECT_EQ(world.RunScript(c.script), 0) << c.name;
        const std::vector<int> fired = TicksOf(c.number);
        ASSERT_EQ(fired.size(), c.times) << c.name;
        ASSERT_EQ(clicked.size(), c.times) << c.name;
        for (size_t i = 0; i < fired.size(); ++i) {
            // IsClicked in exactly one tick per press, the action in the tick after it.
            EXPECT_EQ(fired[i], clicked[i] + 1) << c.name;
            if (i > 0 && std::string(c.name).find("held") != std::string::npos) {
                EXPECT_EQ(fired[i] - fired[i - 1], 4) << c.name;
            }
        }
        EXPECT_TRUE(TicksOf(3 - c.number).empty()) << c.name;
    }
}

TEST(GuiScreen, TheFileLoadedLaterWinsWhereElementsOverlap) {
    Screen world("overlap");
    world.WriteGui("screen.brc",
                   "BUTTON under\nPOSITION 100 100\nSIZE 80 30\nCALLBACK TESTCOUNT\nDATA 1\nEND\n");
    world.WriteGui("console.brc",
                   "BUTTON over\nPOSITION 90 90\nSIZE 100 50\nCALLBACK TESTCOUNT\nDATA 2\nEND\n");
    ASSERT_TRUE(world.EnterScreen("screen.brc"));
    ASSERT_TRUE(TheGui().Load("brc\\console.brc"));
    EXPECT_EQ(world.RunScript("click left 140 115\nwait 6\nclick left 95 95\nwait 6\n"), 0);
    EXPECT_TRUE(TicksOf(1).empty());
    EXPECT_EQ(TicksOf(2).size(), 2u);
}

TEST(GuiScreen, ButtonFramesShowNormalHoverAndPressed) {
    Screen world("buttonframes");
    world.WriteGui("buttons.brc", kButtons);
    ASSERT_TRUE(world.EnterScreen("buttons.brc"));
    world.Headless().SetMouse(600, 200);
    world.Steps(2);
    EXPECT_EQ(world.FramePixel(104, 104), kFrameNormal);
    world.Headless().SetMouse(140, 115);
    world.Steps(1);
    EXPECT_EQ(world.FramePixel(104, 104), kFrameHover);
    // The press shows frame 1 in its own tick; hovered during the countdown, frame 2.
    EXPECT_EQ(world.RunScript("down left\nwait 1\n"), 0);
    EXPECT_EQ(world.FramePixel(104, 104), kFramePressed);
    EXPECT_EQ(world.RunScript("up left\nwait 1\n"), 0);
    EXPECT_EQ(world.FramePixel(104, 104), kFrameHover);
    world.SaveFrame("hover");
}

TEST(GuiScreen, RadioGroupKeepsOneSelection) {
    Screen world("radio");
    world.WriteGui("radio.brc", R"(
RADIOGROUP group
  RADIOBOX r1
    POSITION 100 150
    SIZE 80 30
    IMAGE button
    LABEL One
  END
  RADIOBOX r2
    POSITION 250 150
    SIZE 80 30
    IMAGE button
    LABEL Two
  END
  RADIOBOX r3
    POSITION 400 150
    SIZE 80 30
    IMAGE button
    LABEL Three
  END
END
)");
    ASSERT_TRUE(world.EnterScreen("radio.brc"));
    auto* group = Get<GuiRadioGroup>("group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->x, 100);
    EXPECT_EQ(group->width, 380);
    EXPECT_EQ(group->SelectedIndex(), 0);
    const struct {
        const char* press;
        int selected;
    } steps[] = {{"r1", 1}, {"r2", 2}, {"r2", 2}, {"r3", 3}, {"r1", 1}};
    const int left[] = {104, 254, 404};
    for (const auto& s : steps) {
        EXPECT_EQ(world.RunScript(std::string("press ") + s.press + "\nmove 600 250\nwait 8\n"), 0);
        EXPECT_EQ(group->SelectedIndex(), s.selected) << s.press;
        int selectedCount = 0;
        for (size_t i = 0; i < group->Count(); ++i) {
            const bool on = group->Box(i)->Is(kGuiSelected);
            selectedCount += on;
            EXPECT_EQ(world.FramePixel(left[i], 154), on ? kFrameHover : kFrameNormal)
                << s.press << " box " << i;
        }
        EXPECT_EQ(selectedCount, 1) << s.press;
    }
    world.SaveFrame("radio");
}

const char* kList = R"(
LISTBOX list
  POSITION 300 70
  SIZE 200 100
  IMAGE1 box
END
BUTTON up
  POSITION 520 70
  SIZE 80 30
  IMAGE button
  CALLBACK SCROLLLIST
  DATA 1 list
END
BUTTON down
  POSITION 520 140
  SIZE 80 30
  IMAGE button
  CALLBACK SCROLLLIST
  DATA -1 list
END
LISTBOX empty
  POSITION 20 70
  SIZE 200 100
END
)";

TEST(GuiScreen, ListBoxScrollsAndReportsChanged) {
    Screen world("list");
    world.WriteGui("list.brc", kList);
    std::vector<int> changedAt;
    GuiListBox* list = nullptr;
    ASSERT_TRUE(world.EnterScreen("list.brc", [&] {
        if (list && list->Is(kGuiChanged)) changedAt.push_back(list->Selected());
    }));
    list = Get<GuiListBox>("list");
    ASSERT_NE(list, nullptr);
    for (const char* item : {"alpha", "bravo", "charlie", "delta", "echo"}) list->AddItem(item);
    EXPECT_FALSE(list->AddItem("charlie"));  // selects the existing item instead
    EXPECT_EQ(list->Selected(), 2);
    EXPECT_EQ(list->Count(), 5);
    list->Select(4);
    // The focus comes 4 ticks after the press.
    EXPECT_EQ(world.RunScript("press list\nmove 650 250\nwait 5\n"), 0);
    ASSERT_TRUE(list->Is(kGuiSelected));
    changedAt.clear();
    struct Step {
        const char* script;
        int selected;
        std::vector<int> changed;  // selections seen with CHANGED
    };
    const Step steps[] = {
        {"key END\nwait 4\n", 0, {0}},
        {"key HOME\nwait 4\n", 4, {4}},
        {"key UP\nwait 4\n", 4, {4}},  // the top item stays, still counts as a choice
        {"key DOWN\nwait 4\n", 3, {3}},
        {"type b\nwait 4\n", 1, {1}},
        {"key PAGEUP\nwait 4\n", 4, {4}},
        {"key PAGEDN\nwait 4\n", 1, {1}},
        {"key RIGHT\nwait 4\n", 1, {1}},
        {"type z\nwait 4\n", 1, {}},    // no item starts with z
        {"press up\nwait 6\n", 2, {}},  // scrolling by button is no choice
        {"press down\nwait 6\n", 1, {}},
        {"click left 400 137\nwait 1\n", 0, {0}},  // one line below the selected one
    };
    for (const Step& s : steps) {
        changedAt.clear();
        EXPECT_EQ(world.RunScript(s.script), 0) << s.script;
        EXPECT_EQ(list->Selected(), s.selected) << s.script;
        EXPECT_EQ(changedAt, s.changed) << s.script;
    }
    // The selected item stands on the third line; the one after it above, hidden ones
    // outside the box.
    const int L = GetFont(FontId::Black).CellHeight();
    std::vector<std::string> shown;
    Texts().Rewind();
    for (TextItem* t = Texts().Next(); t; t = Texts().Next()) {
        if (t->Text() == "alpha") {
            EXPECT_EQ(t->y, 70 + 2 * L);
        }
        if (t->Text() == "bravo") {
            EXPECT_EQ(t->y, 70 + L);
        }
        if (t->flags & kTextVisible) shown.emplace_back(t->Text());
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"alpha", "bravo"}));
    world.SaveFrame("list");
}

TEST(GuiScreen, EmptyListBoxIgnoresMovesAndSearch) {
    Screen world("emptylist");
    world.WriteGui("list.brc", kList);
    int changed = 0;
    GuiListBox* empty = nullptr;
    ASSERT_TRUE(world.EnterScreen("list.brc", [&] {
        if (empty && empty->Is(kGuiChanged)) ++changed;
    }));
    empty = Get<GuiListBox>("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(world.RunScript("press empty\nmove 650 250\nwait 5\n"), 0);
    ASSERT_TRUE(empty->Is(kGuiSelected));
    changed = 0;
    EXPECT_EQ(world.RunScript("key HOME\nwait 4\nkey END\nwait 4\nkey PAGEUP\nwait 4\n"
                              "key PAGEDN\nwait 4\nkey UP\nwait 4\ntype a\nwait 4\n"),
              0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(empty->Selected(), 0);
    EXPECT_FALSE(empty->ItemText(-1).has_value());
    // Removing the last item leaves the selection outside the list: no text.
    EXPECT_TRUE(empty->AddItem("only"));
    EXPECT_TRUE(empty->RemoveItem("only"));
    EXPECT_FALSE(empty->RemoveItem("only"));
    EXPECT_FALSE(empty->ItemText(-1).has_value());
    world.Steps(2);  // the layout walks the list again after the removal
}

const char* kTextBoxes = R"(
TEXTBOX entry
  POSITION 100 200
  SIZE 200 30
  IMAGE box
  MAXLEN 8
  SOUND nothing
END
TEXTBOX other
  POSITION 420 200
  SIZE 200 30
  IMAGE box
END
BUTTON plain
  POSITION 100 100
  SIZE 80 30
  IMAGE button
END
)";

TEST(GuiScreen, TextBoxTypesEditsAndRoundTripsTheClipboard) {
    Screen world("textbox");
    world.WriteGui("text.brc", kTextBoxes);
    int changed = 0;
    GuiTextBox* entry = nullptr;
    ASSERT_TRUE(world.EnterScreen("text.brc", [&] {
        if (entry && entry->Is(kGuiChanged)) ++changed;
    }));
    entry = Get<GuiTextBox>("entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(world.RunScript("press entry\nwait 5\n"), 0);
    ASSERT_TRUE(entry->Is(kGuiSelected));
    const char* ctrl = "keydown LCONTROL\nkey %c\nkeyup LCONTROL\nwait 4\n";
    auto withCtrl = [&](char k) {
        char s[80];
        std::snprintf(s, sizeof s, ctrl, k);
        return std::string(s);
    };
    struct Step {
        std::string script;
        const char* clipboardBefore;  // none: leave it
        const char* text;
        const char* clipboardAfter;
        int changed;
    };
    const Step steps[] = {
        {"type hello world\nwait 2\n", nullptr, "hello wo", "", 0},  // MAXLEN 8
        {"type !\nwait 2\n", nullptr, "hello wo", "", 0},            // full
        // Held, BACKSPACE takes one character every 3 ticks.
        {"keydown BACKSPACE\nwait 7\nkeyup BACKSPACE\nwait 3\n", nullptr, "hello", "", 0},
        {"type \x01\xe9\x7f\nwait 3\n", nullptr, "hello\x7f", "", 0},  // only 32 to 127
        {"key BACKSPACE\nwait 3\n", nullptr, "hello", "", 0},
        {withCtrl('C'), nullptr, "hello", "hello", 0},
        {withCtrl('X'), nullptr, "", "hello", 0},
        {withCtrl('C'), "keep", "", "keep", 0},  // nothing to copy
        {withCtrl('V'), "hello", "hello", "hello", 1},
        {withCtrl('V'), "hello", "hello", "hello", 0},  // the same text: no change
        // One line, Latin-1 as single bytes, wider characters dropped, control
        // characters kept for the entry's own checks.
        {withCtrl('V'),
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac"
         "5\r\n",
         "Gr\xfc\xdf"
         "e 5",
         nullptr, 1},
        {withCtrl('V'), "first\nsecond",
         "Gr\xfc\xdf"
         "e 5",
         nullptr, 0},  // several lines: refused
        {withCtrl('V'), "a\tb", "a\tb", nullptr, 1},
        {withCtrl('V'), "abcdefgh", "abcdefgh", nullptr, 1},  // exactly MAXLEN
        // Longer than MAXLEN: refused whole, never cut.
        {withCtrl('V'), "abcdefghi", "abcdefgh", nullptr, 0},
        {withCtrl('V'), "\xf0\x9f\x98\x80", "abcdefgh", nullptr, 0},  // nothing to hold
        {withCtrl('V'), "\nabc", "abcdefgh", nullptr, 0},
    };
    for (const Step& s : steps) {
        if (s.clipboardBefore) world.Headless().SetClipboardText(s.clipboardBefore);
        changed = 0;
        EXPECT_EQ(world.RunScript(s.script), 0) << s.script;
        EXPECT_EQ(entry->Text(), s.text) << s.script;
        if (s.clipboardAfter) {
            std::string clip;
            world.Headless().GetClipboardText(clip);
            EXPECT_EQ(clip, s.clipboardAfter) << s.script;
        }
        EXPECT_EQ(changed, s.changed) << s.script;
        EXPECT_TRUE(entry->Is(kGuiSelected)) << s.script;
    }
    // Copying non-ASCII game text gives the desktop UTF-8.
    ASSERT_TRUE(entry->SetText("caf\xe9"));
    EXPECT_EQ(world.RunScript(withCtrl('C')), 0);
    std::string clip;
    world.Headless().GetClipboardText(clip);
    EXPECT_EQ(clip, "caf\xc3\xa9");
    // RETURN confirms: the focus goes, CHANGED is seen once.
    changed = 0;
    EXPECT_EQ(world.RunScript("key RETURN\nwait 4\n"), 0);
    EXPECT_FALSE(entry->Is(kGuiSelected));
    EXPECT_EQ(changed, 1);
    world.SaveFrame("textbox");
}

TEST(GuiScreen, TextBoxRestsLeftWhenItFitsAndScrollsToItsRestingPlace) {
    Screen world("scroll");
    world.WriteGui("scroll.brc", R"(
TEXTBOX still
  POSITION 100 40
  SIZE 200 30
END
TEXTBOX left
  POSITION 100 100
  SIZE 200 30
  TEXT News of the day
  FLAGS SCROLL_LEFT
END
TEXTBOX loop
  POSITION 100 150
  SIZE 200 30
  TEXT Round and round
  FLAGS SCROLL_LEFT
  FLAGS SCROLL_LOOP
END
TEXTBOX right
  POSITION 100 200
  SIZE 200 30
  TEXT Eastwards
  FLAGS SCROLL_RIGHT
END
TEXTBOX narrow
  POSITION 10 240
  SIZE 4 64
  TEXT abc
  FLAGS WRAP
  FLAGS SELECTED
END
TEXTBOX offright
  POSITION 690 290
  SIZE 200 30
  TEXT caret beyond the edge
  FLAGS SELECTED
END
TEXTBOX offleft
  POSITION -400 -20
  SIZE 200 30
  FLAGS SELECTED
END
)");
    ASSERT_TRUE(world.EnterScreen("scroll.brc"));
    const int W = GetFont(FontId::Black).CellWidth();
    ASSERT_EQ(W, 16);
    // Width 200: left-aligned at x + W/2 while the text is at most 172 wide, else
    // right-aligned with its end near the right edge.
    auto* still = Get<GuiTextBox>("still");
    std::string text;
    bool sawLeft = false, sawRight = false;
    while (text.size() < 30) {
        text += "m";
        ASSERT_TRUE(still->SetText(text));
        TextItem* t = still->Item();
        const bool fits = t->Width() <= 172;
        EXPECT_EQ(t->x, fits ? 108 : 100 + 200 - W - GetFont(FontId::Black).Spacing() - 20) << text;
        EXPECT_EQ((t->flags & kTextRightAligned) != 0, !fits) << text;
        (fits ? sawLeft : sawRight) = true;
    }
    EXPECT_TRUE(sawLeft && sawRight);

    const int rest = 100 + 200 - W - GetFont(FontId::Black).Spacing() - 20;
    auto* left = Get<GuiTextBox>("left");
    auto* loop = Get<GuiTextBox>("loop");
    auto* right = Get<GuiTextBox>("right");
    const int leftStart = 300 + left->Item()->Width();
    const int loopStart = 300 + loop->Item()->Width();
    EXPECT_EQ(left->Item()->x, leftStart);
    EXPECT_EQ(right->Item()->x, 100);
    int loops = 0, lastLoopX = loop->Item()->x;
    for (int tick = 1; tick <= 400; ++tick) {
        world.Step();
        const int lx = left->Item()->x;
        if (left->Is(kGuiScrollLeft)) {
            EXPECT_EQ(lx, leftStart - 2 * tick);
            EXPECT_GT(lx, rest);
        } else {
            EXPECT_EQ(lx, rest);
        }
        const int ox = loop->Item()->x;
        if (ox > lastLoopX) {
            // Fully out on the left: back in from beyond the right edge.
            EXPECT_EQ(ox, loopStart);
            EXPECT_LE(lastLoopX, 102);
            ++loops;
        }
        lastLoopX = ox;
        EXPECT_GE(ox, 99);
        if (right->Is(kGuiScrollRight))
            EXPECT_LT(right->Item()->x, rest);
        else
            EXPECT_EQ(right->Item()->x, rest);
    }
    EXPECT_FALSE(left->Is(kGuiScrollLeft));
    EXPECT_FALSE(right->Is(kGuiScrollRight));
    EXPECT_TRUE(loop->Is(kGuiScrollLeft));
    EXPECT_GE(loops, 1);
    // Boxes narrower than a glyph or beyond the window's edges draw their carets (all
    // three are focused from the file) without trouble.
    for (const char* name : {"narrow", "offright", "offleft"})
        EXPECT_TRUE(Get<GuiTextBox>(name)->Is(kGuiSelected)) << name;
    world.SaveFrame("scroll");
}

TEST(GuiScreen, TabMovesTheFocusAndStopsAfterOneCycle) {
    Screen world("tab");
    world.WriteGui("text.brc", kTextBoxes);
    ASSERT_TRUE(world.EnterScreen("text.brc"));
    auto* entry = Get<GuiTextBox>("entry");
    auto* other = Get<GuiTextBox>("other");
    EXPECT_EQ(world.RunScript("press entry\nwait 5\n"), 0);
    ASSERT_TRUE(entry->Is(kGuiSelected));
    EXPECT_EQ(world.RunScript("key TAB\nwait 4\n"), 0);
    EXPECT_FALSE(entry->Is(kGuiSelected));
    EXPECT_TRUE(other->Is(kGuiSelected));
    EXPECT_EQ(world.RunScript("key TAB\nwait 4\ntype x\nwait 2\n"), 0);
    EXPECT_TRUE(entry->Is(kGuiSelected));
    EXPECT_EQ(entry->Text(), "x");
    // Alone, the box keeps the focus.
    other->Deactivate();
    EXPECT_EQ(world.RunScript("key TAB\nwait 4\n"), 0);
    EXPECT_TRUE(entry->Is(kGuiSelected));
    // A focused box that is no longer active, and nothing else to take the focus: the
    // walk ends after one round with no focus at all.
    entry->Deactivate();
    EXPECT_EQ(world.RunScript("key TAB\nwait 4\n"), 0);
    EXPECT_EQ(TheGui().Focused(), nullptr);
}

TEST(GuiScreen, AClickElsewhereTakesTheFocusBeforeThePress) {
    Screen world("clickfocus");
    world.WriteGui("text.brc", std::string(kTextBoxes) + R"(
BUTTON retitle
  POSITION 300 100
  SIZE 80 30
  IMAGE button
  CALLBACK GUIPROPERTY
  DATA 0 plain LABEL Renamed here
END
)");
    bool focusedAtPress = true;
    GuiTextBox* entry = nullptr;
    ASSERT_TRUE(world.EnterScreen("text.brc", [&] {
        GuiElement* plain = TheGui().Find("plain");
        if (plain && plain->pressCountdown == 4 && entry) focusedAtPress = entry->Is(kGuiSelected);
    }));
    entry = Get<GuiTextBox>("entry");
    EXPECT_EQ(world.RunScript("press entry\nwait 5\n"), 0);
    ASSERT_TRUE(entry->Is(kGuiSelected));
    EXPECT_EQ(world.RunScript("press plain\nwait 1\n"), 0);
    EXPECT_FALSE(focusedAtPress);
    EXPECT_FALSE(entry->Is(kGuiSelected));
    // GUIPROPERTY applies a property to the element it names.
    EXPECT_EQ(world.RunScript("press retitle\nwait 6\n"), 0);
    EXPECT_EQ(Get<GuiButton>("plain")->Caption(), "Renamed here");
}

TEST(GuiScreen, AdvertGoesToTheBannerMakerOrIsLoggedOnce) {
    Screen world("advert");
    const std::string logPath = world.Base() + "advert.log";
    ASSERT_TRUE(OpenLogFile(logPath));
    const char* file = "BLANK ad\nPOSITION 116 2\nSIZE 468 60\nADVERT gfx\\banner\\advert\nEND\n";
    struct Made {
        int x, y;
        std::string path;
    };
    std::vector<Made> made;
    bool succeed = true;
    SetGuiAdvertFactory([&](int x, int y, const std::string& path) {
        made.push_back({x, y, path});
        return succeed;
    });
    TheGui().LoadText(file, "a.brc");
    succeed = false;
    TheGui().LoadText(file, "b.brc");
    SetGuiAdvertFactory(nullptr);
    // Without a banner maker the banner is left out, said once in a run.
    TheGui().LoadText(file, "c.brc");
    TheGui().LoadText(file, "d.brc");
    CloseLogFile();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].x, 350);
    EXPECT_EQ(made[0].y, 32);
    // The received banner's path as the game resolves it: the default one until a banner
    // has been received, whatever an earlier run left in the data folder.
    EXPECT_EQ(made[0].path, ResolveAdvertPath("gfx\\banner\\advert"));
    EXPECT_EQ(TheGui().Find("ad")->GetSprite(), nullptr);  // the element keeps no banner
    const std::string log = cvtest::ReadFile(logPath);
    EXPECT_NE(log.find("GUI: advert banner gfx\\banner\\advert could not be made\n"),
              std::string::npos);
    size_t missing = 0;
    for (size_t at = 0; (at = log.find("GUI: no advert banner yet", at)) != std::string::npos; ++at)
        ++missing;
    EXPECT_EQ(missing, 1u);
}

TEST(GuiScreen, CaretBlinksAtTheEndOfTheTypedText) {
    Screen world("caret");
    world.WriteGui("text.brc", kTextBoxes);
    ASSERT_TRUE(world.EnterScreen("text.brc"));
    auto* entry = Get<GuiTextBox>("entry");
    // Columns of the box holding black caret pixels in the last frame.
    auto caretColumns = [&] {
        std::vector<int> cols;
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        if (!world.Headless().LastFrameRgb(rgb, w, h) || w != 700) return cols;
        // The caret is a full line height of black; glyphs are not.
        const int L = GetFont(FontId::Black).CellHeight();
        for (int x = 100; x < 300; ++x) {
            int black = 0;
            for (int y = 195; y < 235; ++y) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            }
            if (black >= L) cols.push_back(x);
        }
        return cols;
    };
    world.Headless().SetMouse(650, 250);
    world.Steps(20);
    EXPECT_TRUE(caretColumns().empty());  // no focus, no caret
    EXPECT_EQ(world.RunScript("press entry\nmove 650 250\nwait 5\n"), 0);
    ASSERT_TRUE(entry->Is(kGuiSelected));
    int shown = 0;
    std::vector<int> where;
    for (int frame = 0; frame < 17; ++frame) {
        world.Step();
        auto cols = caretColumns();
        if (!cols.empty()) {
            ++shown;
            where = cols;
        }
    }
    EXPECT_EQ(shown, 9);  // 9 frames of every 17
    ASSERT_EQ(where.size(), 2u);
    EXPECT_EQ(where[1], where[0] + 1);
    const int emptyAt = where[0];
    EXPECT_EQ(world.RunScript("type abc\nwait 17\n"), 0);
    world.SaveFrame("caret");
    // Typed text moves the caret right, past the text.
    where.clear();
    for (int frame = 0; frame < 17 && where.empty(); ++frame) {
        world.Step();
        where = caretColumns();
    }
    ASSERT_EQ(where.size(), 2u);
    EXPECT_GT(where[0], emptyAt + 16);
}

TEST(GuiScreen, CursorFollowsWhatIsUnderTheMouse) {
    Screen world("cursor");
    world.WriteGui("text.brc", kTextBoxes);
    ASSERT_TRUE(world.EnterScreen("text.brc"));
    const struct {
        int x, y;
        uint32_t colour;
        const char* name;
    } spots[] = {
        {600, 150, kDefaultCurColour, "defaultcur"}, {140, 115, kBigCurColour, "bigcur"},
        {200, 210, kTextCurColour, "textcur"},       {500, 210, kTextCurColour, "textcur"},
        {650, 250, kDefaultCurColour, "defaultcur"},
    };
    for (const auto& s : spots) {
        world.Headless().SetMouse(s.x, s.y);
        world.Steps(2);
        EXPECT_EQ(Cursors().CurrentName(), s.name) << s.x << "," << s.y;
        // Top-left corner on the mouse.
        EXPECT_EQ(world.FramePixel(s.x + 1, s.y + 1), s.colour) << s.x << "," << s.y;
        EXPECT_EQ(world.FramePixel(s.x + kCursorSize - 1, s.y + kCursorSize - 1), s.colour);
        EXPECT_FALSE(world.Headless().SystemCursorShown());
    }
    world.SaveFrame("cursor");
    // The cursors keep their own pictures: with every texture set freed (the sprites
    // that point into them first), they are still drawn whole.
    TheGui().Clear();
    Texts().Clear();
    Sprites().Clear();
    DeleteFonts();
    Textures().FreeAll();
    const std::pair<const char*, uint32_t> kept[] = {
        {"bigcur", kBigCurColour}, {"textcur", kTextCurColour}, {"defaultcur", kDefaultCurColour}};
    for (const auto& [name, colour] : kept) {
        ASSERT_TRUE(Cursors().Select(name));
        world.Headless().SetMouse(200, 150);
        world.Steps(1);
        EXPECT_EQ(world.FramePixel(201, 151), colour) << name;
    }
    EXPECT_FALSE(Cursors().Select("nocursor"));  // not loaded: the current one stays
    EXPECT_EQ(Cursors().CurrentName(), "defaultcur");
    // On the window's top row the system cursor shows instead of ours.
    world.Headless().SetMouse(300, 0);
    world.Steps(2);
    EXPECT_TRUE(world.Headless().SystemCursorShown());
    EXPECT_NE(world.FramePixel(301, 1), kDefaultCurColour);
}

TEST(GuiScreen, FailedStateSwitchStopsTheTickAndReports) {
    struct Case {
        const char* name;
        int state;
        bool leaves;  // the old screen is left (its elements are gone)
    };
    const Case cases[] = {
        {"no such state", 25, false},
        {"state 0", 0, false},
        {"no screen for the state", kStateVictory, false},
        {"entering fails", kStateChat, true},
    };
    for (const Case& c : cases) {
        Screen world("switch");
        world.WriteGui("switch.brc", std::string(R"(
BUTTON busy
  POSITION 300 100
  SIZE 80 30
  CALLBACK TESTCOUNT
  DATA 7 busy
END
BUTTON go
  POSITION 100 100
  SIZE 80 30
  CALLBACK CHANGEGAMEMODE
  DATA )") + std::to_string(c.state) + "\nEND\n");
        cvtest::RegisterHookedScreen<kStateChat>({[] { return false; }, {}, {}, {}, {}});
        cvtest::RegisterHookedScreen<kStateTitles>({});
        ASSERT_TRUE(world.EnterScreen("switch.brc"));
        // Both pressed in one tick: "go" runs first in the list and switches; "busy"
        // would complete right after it in the same tick.
        GuiElement* go = TheGui().Find("go");
        GuiElement* busy = TheGui().Find("busy");
        ASSERT_TRUE(go && busy);
        ASSERT_TRUE(go->OnPress(false, 0, 0));
        ASSERT_TRUE(busy->OnPress(false, 0, 0));
        world.Steps(4);
        ASSERT_EQ(world.Headless().MessageBoxes().size(), 1u) << c.name;
        EXPECT_NE(world.Headless().MessageBoxes()[0].find("Error Initialising GameState"),
                  std::string::npos)
            << c.name;
        if (c.leaves) {
            EXPECT_EQ(TheGui().Find("go"), nullptr) << c.name;
            EXPECT_TRUE(TicksOf(7).empty()) << c.name;  // the freed list was not walked on
            EXPECT_EQ(GameState, kStateTitles);         // in place of the screen that failed
        } else {
            EXPECT_EQ(TheGui().Find("go"), go) << c.name;
            EXPECT_EQ(TicksOf(7).size(), 1u) << c.name;
            EXPECT_EQ(GameState, kTestState);
        }
        world.Steps(2);
    }
}

TEST(GuiScreen, OpenActionsTakeOnlyWebPagesAndInstalledFiles) {
    struct Case {
        const char* action;
        const char* data;
        bool opened;
    };
    const Case cases[] = {
        {"OPENWEBSITE", "http://www.corvane.example/asp/siteindex.asp", true},
        {"OPENWEBSITE", "HTTPS://secure.example/x?y=1", true},
        {"OPENWEBSITE", "javascript:alert(1)", false},
        {"OPENWEBSITE", "file:///etc/passwd", false},
        {"OPENWEBSITE", "-http://x.example", false},
        {"OPENWEBSITE", "http://bad.example/\x1b[31m", false},
        {"OPENWEBSITE", "http://", false},
        {"OPENFILE", "CREDITS", true},
        {"OPENFILE", "..\\..\\etc\\passwd", false},
        {"OPENFILE", "/etc/passwd", false},
        {"OPENFILE", "brc/../../x", false},
        {"OPENFILE", "nothere.txt", false},
    };
    for (const Case& c : cases) {
        Screen world("open");
        cvtest::WriteFile(world.Base() + "CREDITS", "credits\n");
        world.WriteGui("open.brc",
                       std::string("BUTTON b\nPOSITION 100 100\nSIZE 80 30\nCALLBACK ") + c.action +
                           "\nDATA 0 " + c.data + "\nEND\n");
        ASSERT_TRUE(world.EnterScreen("open.brc"));
        EXPECT_EQ(world.RunScript("press b\nwait 6\n"), 0);
        const auto& opened = world.Headless().OpenedTargets();
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.data;
        if (c.opened && !opened.empty()) {
            if (std::string(c.action) == "OPENFILE")
                EXPECT_EQ(opened[0], world.Base() + c.data);
            else
                EXPECT_EQ(opened[0], c.data);
        }
    }
}

TEST(GuiScreen, VolumeButtonsOutsideTheSoundPageChangeNothing) {
    // The steps belong to the sound page; elsewhere a CHANGEVOLUME button only presses.
    for (const char* data : {"-1 music", "1 SAMPLE", "-1 sample"}) {
        Screen world("volume");
        Audio().SetMusicVolume(128);
        Audio().SetSampleVolume(128);
        world.WriteGui("volume.brc", std::string("BUTTON v\nPOSITION 100 100\nSIZE 80 30\n"
                                                 "CALLBACK CHANGEVOLUME\nDATA ") +
                                         data + "\nEND\n");
        ASSERT_TRUE(world.EnterScreen("volume.brc"));
        EXPECT_EQ(world.RunScript("press v\nwait 6\n"), 0);
        EXPECT_EQ(Audio().GetMusicVolume(), 128) << data;
        EXPECT_EQ(Audio().GetSampleVolume(), 128) << data;
        EXPECT_EQ(Audio().VoiceCount(), 0) << data;
    }
}

TEST(GuiScreen, MenuOpensWhereItsButtonSaysAndClosesOnAClickOutside) {
    Screen world("menu");
    world.WriteGui("menu.brc", R"(
BUTTON open
  POSITION 20 100
  SIZE 80 30
  IMAGE button
  CALLBACK ACTIVATEMENU
  DATA 250100 pick
END
BUTTON wrongmenu
  POSITION 20 150
  SIZE 80 30
  CALLBACK ACTIVATEMENU
  DATA 400200 open
END
BUTTON wronglist
  POSITION 20 200
  SIZE 80 30
  CALLBACK SCROLLLIST
  DATA 1 pick
END
MENU pick
  BUTTON one
    SIZE 80 30
    IMAGE button
    LABEL One
    CALLBACK TESTCOUNT
    DATA 11
  END
  BUTTON two
    SIZE 80 30
    IMAGE button
    LABEL Two
    CALLBACK TESTCOUNT
    DATA 12
  END
END
)");
    ASSERT_TRUE(world.EnterScreen("menu.brc"));
    auto* menu = Get<GuiMenu>("pick");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(world.RunScript("press open\nwait 6\n"), 0);
    ASSERT_TRUE(menu->Is(kGuiActive));
    EXPECT_EQ(menu->Button(0)->x, 250);
    EXPECT_EQ(menu->Button(0)->y, 100);
    EXPECT_EQ(menu->Button(1)->y, 130);
    world.SaveFrame("menu");
    // An item runs its action 4 ticks after the press; the menu closes 8 ticks after it.
    EXPECT_EQ(world.RunScript("press two\nmove 650 250\nwait 6\n"), 0);
    EXPECT_EQ(TicksOf(12).size(), 1u);
    EXPECT_TRUE(menu->Is(kGuiActive));
    EXPECT_EQ(world.RunScript("wait 4\n"), 0);
    EXPECT_FALSE(menu->Is(kGuiActive));
    // Opened again, a click anywhere else closes it in that tick.
    EXPECT_EQ(world.RunScript("press open\nwait 6\nclick left 650 250\n"), 0);
    EXPECT_FALSE(menu->Is(kGuiActive));
    EXPECT_TRUE(TicksOf(11).empty());
    // Actions naming an element of another kind leave it alone.
    EXPECT_EQ(world.RunScript("press wrongmenu\nwait 6\npress wronglist\nwait 6\n"), 0);
    EXPECT_EQ(TheGui().Find("open")->x, 20);
    EXPECT_FALSE(menu->Is(kGuiActive));
}

}  // namespace
}  // namespace cv::test
