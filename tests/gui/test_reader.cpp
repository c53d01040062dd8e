// The description-file reader: every keyword and property, nesting, hot-key targets,
// the argument and flag rules, and hostile input.
#include <gtest/gtest.h>

#include "cvdx/cvdx_textbox.h"
#include "cvdx/cvdx_widgets.h"
#include "cvutil/cvu_log.h"
#include "gui_world.h"

namespace cv::test {
namespace {

struct Problems {
    std::vector<GuiProblem> list;
    Problems() {
        TheGui().SetProblemSink([this](const GuiProblem& p) { list.push_back(p); });
    }
    ~Problems() { TheGui().SetProblemSink(nullptr); }
    bool Has(const std::string& part, int line = -1) const {
        for (const auto& p : list)
            if (p.message.find(part) != std::string::npos && (line < 0 || p.line == line))
                return true;
        return false;
    }
};

template <typename T>
T* Get(const char* name) {
    return dynamic_cast<T*>(TheGui().Find(name));
}

TEST(GuiReader, EveryKeywordAndProperty) {
    GuiWorld world("every");
    cvtest::WriteFile(world.Base() + "gfx/banner/advert.mng", "");
    Problems problems;
    ASSERT_TRUE(TheGui().LoadText(R"(
BUTTON go
  POSITION 100 50
  SIZE 80 30
  IMAGE button
  SOUND nosuchsound
  LABEL Go Forth
  FONT BLUE
  CALLBACK ACTIVATEMENU
  DATA 250100 pick
  FLAGS CLICKHOLD
  COMMENT anything at all
END
BLANK pic
  POSITION 0 0
  SIZE 20 20
  IMAGE1 box
  ADVERT gfx\banner\advert
END
MENU pick
  BUTTON one
    SIZE 120 20
    LABEL One
  END
  BUTTON two
    SIZE 100 25
  END
END
RADIOGROUP group
  RADIOBOX r1
    POSITION 10 20
    SIZE 30 30
    LABEL A
    FONT SMALL
  END
  RADIOBOX r2
    POSITION 50 20
    SIZE 30 30
  END
END
LISTBOX list
  POSITION 300 100
  SIZE 200 80
  FONT WHITE
END
TEXTBOX entry
  POSITION 300 200
  SIZE 200 30
  MAXLEN 12
  TEXT hello
  FONT YELLOW
  FLAGS SCROLL_BOUNCE
END
TEXT A caption
  POSITION 10 290
  FONT BIG
  ALIGN LEFT
END
HOTKEY LCONTROL G TARGET go END
)",
                                  "every.brc"));
    auto* go = Get<GuiButton>("go");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->kind, kGuiButton);
    EXPECT_EQ(go->x, 100);
    EXPECT_EQ(go->y, 50);
    EXPECT_EQ(go->width, 80);
    EXPECT_EQ(go->height, 30);
    ASSERT_NE(go->GetSprite(), nullptr);
    EXPECT_EQ(go->GetSprite()->frameCount, 3);
    EXPECT_EQ(go->GetSprite()->x, 140);
    EXPECT_EQ(go->GetSprite()->y, 65);
    EXPECT_EQ(go->GetSound(), nullptr);  // a missing sample is none, never a dangling one
    EXPECT_TRUE(problems.Has("nosuchsound", 6));
    EXPECT_EQ(go->Caption(), "Go Forth");
    EXPECT_EQ(go->label.Get()->GetFont(), &GetFont(FontId::Blue));
    EXPECT_EQ(go->label.Get()->x, 140);
    EXPECT_EQ(go->action, &GuiActionActivateMenu);
    EXPECT_EQ(go->dataNumber, 250100);
    EXPECT_EQ(go->dataText, "pick");
    EXPECT_EQ(go->flags, kGuiActive | kGuiClickHold);

    auto* pic = Get<GuiBlank>("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->flags, 0u);
    ASSERT_NE(pic->GetSprite(), nullptr);
    EXPECT_EQ(pic->GetSprite()->frameCount, 1);

    auto* menu = Get<GuiMenu>("pick");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->Is(kGuiActive));
    EXPECT_EQ(menu->Count(), 2u);
    EXPECT_EQ(menu->height, 45);
    EXPECT_EQ(menu->width, 120);
    EXPECT_EQ(TheGui().Find("two"), menu->Button(1));
    EXPECT_FALSE(menu->Button(0)->Is(kGuiActive));

    auto* group = Get<GuiRadioGroup>("group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->x, 10);
    EXPECT_EQ(group->y, 20);
    EXPECT_EQ(group->width, 70);
    EXPECT_EQ(group->height, 30);
    EXPECT_EQ(TheGui().Find("r2"), group->Box(1));
    EXPECT_EQ(group->Box(0)->label.Get()->GetFont(), &GetFont(FontId::Small));

    auto* list = Get<GuiListBox>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, kGuiListBox);
    ASSERT_TRUE(list->AddItem("x"));
    Texts().Rewind();
    TextItem* item = Texts().Next();  // the newest text: the item just added
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text(), "x");
    EXPECT_EQ(item->GetFont(), &GetFont(FontId::White));

    auto* entry = Get<GuiTextBox>("entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Text(), "hello");
    EXPECT_EQ(entry->MaxLength(), 12);
    EXPECT_EQ(entry->Item()->GetFont(), &GetFont(FontId::Yellow));
    EXPECT_TRUE(entry->Is(kGuiScrollBounce));

    ASSERT_EQ(TheGui().HotKeys().size(), 1u);
    EXPECT_EQ(TheGui().HotKeys()[0]->target, go);
    EXPECT_EQ(TheGui().HotKeys()[0]->keys[0], 0x1D);
    EXPECT_EQ(TheGui().HotKeys()[0]->keys[1], 0x22);

    // Newest first: the text box was defined last of the elements.
    EXPECT_EQ(TheGui().Elements().front().get(), entry);
    // Nothing in that file is unknown.
    for (const auto& p : problems.list)
        EXPECT_NE(p.message.find("nosuchsound"), std::string::npos) << p.message;
}

TEST(GuiReader, TextEntryWithoutFontUsesTheDefaultFont) {
    GuiWorld world("textfont");
    TheGui().LoadText("TEXT Plain words\nEND\n", "t.brc");
    Texts().Rewind();
    TextItem* t = Texts().Next();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), "Plain words");
    EXPECT_EQ(t->GetFont(), &GetFont(FontId::Black));
    EXPECT_EQ(t->x, 350);
    EXPECT_EQ(t->y, 150);
    EXPECT_TRUE(t->flags & kTextCentred);
}

TEST(GuiReader, HotKeyTargetsMustBeDefinedEarlier) {
    GuiWorld world("hotkeys");
    Problems problems;
    TheGui().LoadText(
        "BUTTON first END\nHOTKEY A TARGET first END\nHOTKEY B TARGET later END\n"
        "BUTTON later END\n",
        "hk.brc");
    ASSERT_EQ(TheGui().HotKeys().size(), 2u);
    EXPECT_EQ(TheGui().HotKeys()[1]->target, TheGui().Find("first"));
    EXPECT_EQ(TheGui().HotKeys()[0]->target, nullptr);
    EXPECT_TRUE(problems.Has("\"later\"", 3));
    // A second file cannot reach back to targets of a later one either, but can reach
    // the first file's elements.
    TheGui().LoadText("HOTKEY C TARGET later END\n", "second.brc");
    EXPECT_EQ(TheGui().HotKeys()[0]->target, TheGui().Find("later"));
}

TEST(GuiReader, FlagWordsSignsAndTrailingBlanks) {
    GuiWorld world("flags");
    struct Case {
        const char* flagsLine;
        uint32_t expected;  // starting from a BLANK (no flags)
    };
    const Case cases[] = {
        {"FLAGS ACTIVE", kGuiActive},
        {"FLAGS +active", kGuiActive},
        {"FLAGS ACTIVE   \t", kGuiActive},  // trailing blanks trimmed
        {"FLAGS ACTIVE STATIC", 0},         // one word per line
        {"FLAGS ACTIVE\nFLAGS -ACTIVE", 0},
        {"FLAGS STATIC\nFLAGS SELECTED\nFLAGS CLICKHOLD",
         kGuiStatic | kGuiSelected | kGuiClickHold},
        {"FLAGS\nFLAGS ACTIVE", kGuiActive},  // an empty FLAGS line does not eat the next
    };
    for (const Case& c : cases) {
        TheGui().Clear();
        TheGui().LoadText(std::string("BLANK b\n") + c.flagsLine + "\nEND\n", "f.brc");
        GuiElement* b = TheGui().Find("b");
        ASSERT_NE(b, nullptr) << c.flagsLine;
        EXPECT_EQ(b->flags, c.expected) << c.flagsLine;
    }
}

TEST(GuiReader, ArgumentAtTheEndOfItsLineIsEmpty) {
    GuiWorld world("emptyargs");
    TheGui().LoadText(
        "BUTTON b\nDATA\nPOSITION 5 6\nLABEL\nSIZE 7 8\nCOMMENT\nCALLBACK SCROLLLIST\nEND\n",
        "a.brc");
    auto* b = Get<GuiButton>("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dataNumber, 0);
    EXPECT_EQ(b->dataText, "");
    EXPECT_EQ(b->x, 5);
    EXPECT_EQ(b->y, 6);
    EXPECT_EQ(b->width, 7);
    EXPECT_EQ(b->height, 8);
    EXPECT_EQ(b->action, &GuiActionScrollList);

    // The text box's TEXT and a TEXT entry's own line, empty, keep the next line too.
    TheGui().Clear();
    Texts().Clear();
    TheGui().LoadText("TEXTBOX t\nTEXT   \nMAXLEN 4\nEND\nTEXT\nPOSITION 30 40\nEND\n", "t.brc");
    auto* t = Get<GuiTextBox>("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), "");
    EXPECT_EQ(t->MaxLength(), 4);
    Texts().Rewind();
    TextItem* entry = Texts().Next();  // the newest text: the TEXT entry
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Text(), "");
    EXPECT_EQ(entry->x, 30);
    EXPECT_EQ(entry->y, 40);
}

TEST(GuiReader, TextBoxMaxLenAndTextOrder) {
    GuiWorld world("maxlen");
    TheGui().LoadText(
        "TEXTBOX a\nMAXLEN 8\nTEXT ninechars\nEND\n"
        "TEXTBOX b\nTEXT ninechars\nMAXLEN 8\nEND\n"
        "TEXTBOX c\nMAXLEN 100000\nEND\n",
        "m.brc");
    EXPECT_EQ(Get<GuiTextBox>("a")->Text(), "");
    EXPECT_EQ(Get<GuiTextBox>("b")->Text(), "ninechars");
    // The storage holds 260 characters: larger values are clamped.
    EXPECT_EQ(Get<GuiTextBox>("c")->MaxLength(), 260);
}

TEST(GuiReader, FindRules) {
    GuiWorld world("find");
    TheGui().LoadText("BUTTON twin POSITION 1 1 END\nBUTTON twin POSITION 2 2 END\nBLANK END\n",
                      "x.brc");
    EXPECT_EQ(NameKey(""), 0u);
    EXPECT_EQ(TheGui().Find(0u), nullptr);
    EXPECT_EQ(TheGui().Find(""), nullptr);
    ASSERT_NE(TheGui().Find("twin"), nullptr);
    EXPECT_EQ(TheGui().Find("twin")->x, 2);  // the later one
    EXPECT_EQ(TheGui().Elements().size(), 3u);
    EXPECT_EQ(TheGui().Find("nobody"), nullptr);
}

TEST(GuiReader, ContainsExcludesTheBorder) {
    GuiBlank b;
    b.x = 10;
    b.y = 20;
    b.width = 30;
    b.height = 40;
    EXPECT_TRUE(b.Contains(11, 21));
    EXPECT_TRUE(b.Contains(39, 59));
    EXPECT_FALSE(b.Contains(10, 30));
    EXPECT_FALSE(b.Contains(40, 30));
    EXPECT_FALSE(b.Contains(20, 20));
    EXPECT_FALSE(b.Contains(20, 60));
}

TEST(GuiReader, ImageBeforePositionCentresOnTheOldRectangle) {
    GuiWorld world("imagefirst");
    TheGui().LoadText("BLANK b\nIMAGE1 box\nPOSITION 100 100\nSIZE 50 50\nEND\n", "i.brc");
    Sprite* s = TheGui().Find("b")->GetSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, 0);
    EXPECT_EQ(s->y, 0);
}

TEST(GuiReader, MissingTextureKeepsNoSpriteAndIsReported) {
    GuiWorld world("notexture");
    Problems problems;
    TheGui().LoadText("BUTTON b\nIMAGE nothere\nEND\n", "n.brc");
    EXPECT_EQ(TheGui().Find("b")->GetSprite(), nullptr);
    EXPECT_TRUE(problems.Has("nothere", 2));
    EXPECT_TRUE(problems.list.back().unresolved);
}

TEST(GuiReader, HostileInputLoadsWithoutCrashAndIsLogged) {
    GuiWorld world("hostile");
    const std::string logPath = world.Base() + "hostile.log";
    ASSERT_TRUE(OpenLogFile(logPath));
    std::string huge(100 * 1024, 'W');
    std::string binary = "BUTTON ok END\nBLANK bin\n";
    for (int i = 1; i < 256; ++i) binary += static_cast<char>(i == '\n' ? 1 : i);
    struct Case {
        std::string text;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {huge + "\nBUTTON after END\n", "unknown keyword"},
        {"BUTTON " + huge + "\nLABEL " + huge + "\nEND\n", "characters cut"},
        {"BUTTON open\nPOSITION 1 2\nLABEL never closed", "ends without END"},
        {"MENU m\nBUTTON inner\nSIZE 1 1", "ends without END"},
        {"RADIOGROUP g\nRADIOBOX r\n", "ends without END"},
        {"HOTKEY A B C D E F TARGET", "HOTKEY ends without END"},
        {"TEXT dangling", "TEXT ends without END"},
        {binary, "cannot start a word"},
        {"FROBNICATE 1 2 3\nBUTTON z WOBBLE 3 END\n", "unknown property \"WOBBLE\""},
        {std::string("BUTTON nul\0 END", 15), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Problems problems;
        TheGui().Clear();
        Texts().Clear();
        EXPECT_TRUE(TheGui().LoadText(c.text, "hostile.brc"));
        if (!c.logged.empty()) {
            EXPECT_TRUE(problems.Has(c.logged)) << c.logged;
        }
        for (const auto& e : TheGui().Elements()) EXPECT_LE(e->name.size(), 255u);
        for (const auto& e : TheGui().Elements()) EXPECT_LE(e->Caption().size(), 255u);
    }
    CloseLogFile();
    const std::string log = cvtest::ReadFile(logPath);
    EXPECT_NE(log.find("GUI hostile.brc line 1: unknown keyword"), std::string::npos);
    EXPECT_NE(log.find("ends without END"), std::string::npos);
}

TEST(GuiReader, JunkFileIsReadInBoundsAndLoggedBriefly) {
    GuiWorld world("junk");
    const std::string logPath = world.Base() + "junk.log";
    ASSERT_TRUE(OpenLogFile(logPath));
    std::string junk;
    for (int i = 0; i < 200000; ++i) junk += "x\n";  // 400 KB of unknown keywords
    int heard = 0, lastLine = 0;
    bool ordered = true;
    TheGui().SetProblemSink([&](const GuiProblem& p) {
        ordered = ordered && p.line == lastLine + 1;
        lastLine = p.line;
        ++heard;
    });
    EXPECT_TRUE(TheGui().LoadText(junk, "junk.brc"));
    TheGui().SetProblemSink(nullptr);
    CloseLogFile();
    // Only the first 256 KB are read; every problem there is heard with its right line.
    EXPECT_EQ(heard, 256 * 1024 / 2);
    EXPECT_TRUE(ordered);
    const std::string log = cvtest::ReadFile(logPath);
    size_t lines = 0;
    for (size_t at = 0; (at = log.find("GUI junk.brc line ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 100u);
    EXPECT_NE(log.find("GUI junk.brc: further problems not logged\n"), std::string::npos);
    EXPECT_NE(log.find("GUI junk.brc: longer than 262144 bytes; only the start is read\n"),
              std::string::npos);
}

TEST(GuiReader, MissingFileIsFalseAndLogged) {
    GuiWorld world("missing");
    const std::string logPath = world.Base() + "missing.log";
    ASSERT_TRUE(OpenLogFile(logPath));
    TheGui().LoadText("BUTTON kept END\n", "first.brc");
    EXPECT_FALSE(TheGui().Load("brc\\nothere.brc"));
    EXPECT_NE(TheGui().Find("kept"), nullptr);
    world.WriteGui("here.brc", "BUTTON fromfile END\n");
    EXPECT_TRUE(TheGui().Load("brc\\here.brc"));
    EXPECT_NE(TheGui().Find("fromfile"), nullptr);
    CloseLogFile();
    const std::string log = cvtest::ReadFile(logPath);
    EXPECT_NE(log.find("Error creating GUI: configuration file brc\\nothere.brc does not exist!\n"),
              std::string::npos);
    EXPECT_NE(log.find("Loading configuration file brc\\here.brc\n"), std::string::npos);
}

}  // namespace
}  // namespace cv::test
