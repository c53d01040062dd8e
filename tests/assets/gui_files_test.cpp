// The shipped GUI files of the first screens: text rules, grammar read with the game's
// word reader, references into the installed texture sets, and the names code finds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "assets/font_scan.h"
#include "assets/installed_data.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_token.h"

namespace cvtest {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Property {
    std::string word;  // as written
    std::vector<std::string> args;
    int line;
};

struct Element {
    std::string kind;  // upper case
    std::string name;
    std::vector<Property> props;
    std::vector<Element> members;  // MENU buttons, RADIOGROUP boxes
    bool ended = false;
    int line = 0;

    bool Has(const std::string& word) const {
        for (const Property& p : props)
            if (Upper(p.word) == word) return true;
        return false;
    }
    const Property* Get(const std::string& word) const {
        for (const Property& p : props)
            if (Upper(p.word) == word) return &p;
        return nullptr;
    }
};

struct GuiFile {
    std::vector<Element> elements;                                          // in file order
    std::vector<std::pair<std::vector<std::string>, std::string>> hotkeys;  // keys, target
    std::vector<std::string> errors;
};

const std::set<std::string> kKinds = {"BUTTON",  "MENU",  "RADIOBOX", "RADIOGROUP",
                                      "TEXTBOX", "BLANK", "LISTBOX"};
// Properties and how many words they take; -1: the rest of the line.
const std::map<std::string, int> kArity = {
    {"POSITION", 2}, {"SIZE", 2},   {"IMAGE", 1},    {"IMAGE1", 1}, {"ADVERT", 1},
    {"SOUND", 1},    {"FLAGS", -1}, {"COMMENT", -1}, {"LABEL", -1}, {"FONT", 1},
    {"CALLBACK", 1}, {"DATA", -1},  {"MAXLEN", 1},   {"TEXT", -1}};

class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    int Line() const {
        int n = 1;
        for (size_t i = 0; i < pos_ && i < text_.size(); ++i) n += text_[i] == '\n';
        return n;
    }
    bool Word(std::string& w) { return cv::ReadToken(text_, w, false, pos_); }
    // The rest of the line, which must hold something on this very line: otherwise
    // the game's reader would swallow the next line.
    bool RestOfLine(std::string& w, GuiFile& file, const std::string& what) {
        size_t p = pos_;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        if (p >= text_.size() || text_[p] == '\n' || text_[p] == '\r')
            file.errors.push_back("line " + std::to_string(Line()) + ": " + what +
                                  " has no value on its line");
        return cv::ReadToken(text_, w, true, pos_);
    }

    void ParseElement(Element& e, GuiFile& file) {
        e.line = Line();
        Word(e.name);
        std::string w;
        while (Word(w)) {
            const std::string u = Upper(w);
            if (u == "END") {
                e.ended = true;
                return;
            }
            if ((e.kind == "MENU" && u == "BUTTON") ||
                (e.kind == "RADIOGROUP" && u == "RADIOBOX")) {
                Element m;
                m.kind = u;
                ParseElement(m, file);
                e.members.push_back(std::move(m));
                continue;
            }
            Property p{w, {}, Line()};
            auto arity = kArity.find(u);
            if (arity == kArity.end()) {
                file.errors.push_back("line " + std::to_string(p.line) + ": unknown word " + w +
                                      " in " + e.name);
            } else if (arity->second < 0) {
                std::string rest;
                RestOfLine(rest, file, w);
                p.args.push_back(rest);
            } else {
                for (int i = 0; i < arity->second; ++i) {
                    std::string a;
                    Word(a);
                    p.args.push_back(a);
                }
            }
            e.props.push_back(std::move(p));
        }
    }

    GuiFile Parse() {
        GuiFile file;
        std::string w;
        while (Word(w)) {
            const std::string u = Upper(w);
            if (kKinds.count(u)) {
                Element e;
                e.kind = u;
                ParseElement(e, file);
                if (!e.ended) file.errors.push_back(e.name + " has no END");
                file.elements.push_back(std::move(e));
            } else if (u == "HOTKEY") {
                std::vector<std::string> keys;
                std::string target;
                while (Word(w) && Upper(w) != "END") {
                    if (Upper(w) == "TARGET")
                        Word(target);
                    else
                        keys.push_back(w);
                }
                file.hotkeys.emplace_back(keys, target);
            } else if (u == "TEXT") {
                Element e;
                e.kind = "TEXT";
                std::string rest;
                RestOfLine(rest, file, "TEXT");
                e.name = rest;
                while (Word(w) && Upper(w) != "END") {
                    Property p{w, {}, Line()};
                    int n = Upper(w) == "POSITION" ? 2 : 1;
                    for (int i = 0; i < n; ++i) {
                        std::string a;
                        Word(a);
                        p.args.push_back(a);
                    }
                    e.props.push_back(std::move(p));
                }
                file.elements.push_back(std::move(e));
            } else {
                file.errors.push_back("line " + std::to_string(Line()) + ": stray top-level word " +
                                      w);
            }
        }
        return file;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

const char* const kFiles[] = {"console.brc", "titles.brc", "intro.brc"};

struct Textures {
    std::map<std::string, std::pair<std::string, Picture>> all;  // name: set, picture
    Textures() {
        for (const char* set : {"font", "generic", "splash", "crests", "menu"}) {
            InstalledSet s;
            LoadInstalledSet(set, s);
            for (auto& [name, pic] : s.textures) all[name] = {set, std::move(pic)};
        }
    }
};
const Textures& AllTextures() {
    static Textures t;
    return t;
}

GuiFile Load(const std::string& file) {
    const std::string text = ReadText(BaseDir() + "brc/" + file);
    return Reader(text).Parse();
}

TEST(GuiFiles, AreAsciiWithoutByteOrderMarkAndShortLines) {
    // The credits the installation carries follow the same text rules.
    std::vector<std::string> files = {"CREDITS"};
    for (const char* file : kFiles) files.push_back(std::string("brc/") + file);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = ReadText(BaseDir() + file);
        ASSERT_FALSE(text.empty());
        size_t lineStart = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size()) {
                ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80) << "byte " << i;
            }
            if (i == text.size() || text[i] == '\n') {
                std::string line = text.substr(lineStart, i - lineStart);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                EXPECT_LE(line.size(), 255u);
                EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t'))
                    << "trailing blank: " << line;
                lineStart = i + 1;
            }
        }
    }
}

TEST(GuiFiles, ParseCleanlyWithEveryValueOnItsLine) {
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        GuiFile gui = Load(file);
        EXPECT_FALSE(gui.elements.empty());
        for (const std::string& e : gui.errors) {
            ADD_FAILURE() << e;
        }
    }
}

const std::set<std::string> kFontWords = {"BIG",   "32",   "SMALL", "16",
                                          "BLACK", "BLUE", "WHITE", "YELLOW"};
const std::set<std::string> kActions = {"CHANGEGAMEMODE", "CHANGEVOLUME", "ACTIVATEMENU",
                                        "GUIPROPERTY",    "QUIT",         "OPENFILE",
                                        "OPENWEBSITE",    "SCROLLLIST",   "SELECTPROFILE"};

void CheckElement(const Element& e, const std::string& file, std::set<std::string>& defined) {
    SCOPED_TRACE(file + ": " + e.name);
    const auto& textures = AllTextures().all;
    bool placed = false, sized = false;
    for (const Property& p : e.props) {
        const std::string u = Upper(p.word);
        if (u == "POSITION") placed = true;
        if (u == "SIZE") sized = true;
        if (u == "POSITION" || u == "SIZE")
            for (const std::string& a : p.args) {
                EXPECT_FALSE(a.empty() || a.find_first_not_of("-0123456789") != std::string::npos)
                    << a;
            }
        if (u == "IMAGE" || u == "IMAGE1") {
            EXPECT_TRUE(placed && sized) << "picture centred before the rectangle is known";
            std::string name = p.args[0];
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto t = textures.find(name);
            ASSERT_NE(t, textures.end()) << "no texture " << p.args[0];
            if (u == "IMAGE") {
                EXPECT_EQ(t->second.second.height % 3, 0) << p.args[0] << " is no 3-frame strip";
            }
            if (file == "console.brc") {
                EXPECT_TRUE(t->second.first == "generic" || t->second.first == "splash")
                    << p.args[0] << " is not loaded yet when the console is read";
            }
        }
        if (u == "FONT") {
            EXPECT_TRUE(kFontWords.count(Upper(p.args[0])))
                << "FONT " << p.args[0] << " selects yellow";
            EXPECT_TRUE(e.Has("LABEL") || e.kind == "TEXTBOX" || e.kind == "LISTBOX" ||
                        e.kind == "TEXT");
        }
        if (u == "CALLBACK") {
            EXPECT_TRUE(kActions.count(Upper(p.args[0]))) << p.args[0];
        }
        if (u == "DATA") {
            const std::string& d = p.args[0];
            size_t space = d.find(' ');
            ASSERT_NE(space, std::string::npos) << "DATA needs a number and a text: " << d;
            EXPECT_EQ(d.substr(0, space).find_first_not_of("-0123456789"), std::string::npos) << d;
        }
        if (file == "console.brc") {
            EXPECT_TRUE(u != "LABEL" && u != "FONT" && u != "TEXT")
                << "the console is read before the fonts exist";
        }
    }
    if (e.kind == "TEXT") {
        EXPECT_NE(file, "console.brc");
    }
    if (e.Has("POSITION") && e.Has("SIZE")) {
        int x = std::stoi(e.Get("POSITION")->args[0]), y = std::stoi(e.Get("POSITION")->args[1]);
        int w = std::stoi(e.Get("SIZE")->args[0]), h = std::stoi(e.Get("SIZE")->args[1]);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 700 && y + h <= 300) << "outside the window";
    }
    if (e.kind != "TEXT" && !e.name.empty()) defined.insert(e.name);
    for (const Element& m : e.members) CheckElement(m, file, defined);
}

TEST(GuiFiles, ReferencesResolveInTheInstalledData) {
    // Sounds must be in sfx "generic" once the sample sets are installed.
    std::set<std::string> samples;
    cv::FileSet sfx;
    if (sfx.AddFiles(BaseDir() + "sfx/", "generic.cva") == 0)
        sfx.AddFiles(BaseDir() + "sfx/generic/", "*.wav");
    for (cv::FileEntry* e = sfx.First(); e; e = sfx.Next())
        samples.insert(e->name.substr(0, e->name.rfind('.')));

    for (const char* file : kFiles) {
        GuiFile gui = Load(file);
        std::set<std::string> defined;
        if (std::string(file) != "console.brc") {
            // Hot keys may target only what is defined before them: the console is
            // loaded after the screen file.
        }
        for (const Element& e : gui.elements) {
            CheckElement(e, file, defined);
            if (const Property* s = e.Get("SOUND"); s && !samples.empty()) {
                EXPECT_TRUE(samples.count(s->args[0])) << file << ": no sample " << s->args[0];
            }
        }
        for (const auto& [keys, target] : gui.hotkeys) {
            EXPECT_FALSE(keys.empty()) << file << ": a hot key without keys never fires";
            EXPECT_TRUE(defined.count(target)) << file << ": hot-key target " << target;
        }
    }
}

const Element* Find(const GuiFile& gui, const std::string& name) {
    const Element* found = nullptr;
    for (const Element& e : gui.elements) {
        if (e.name == name) found = &e;
        for (const Element& m : e.members)
            if (m.name == name) found = &m;
    }
    return found;
}

TEST(GuiFiles, HoldTheElementsTheScreensFind) {
    struct Need {
        const char* file;
        const char* name;
        const char* kind;
        bool polled;  // pressed buttons the screen polls must have no action
    };
    const Need needs[] = {
        {"console.brc", "adBanner", "BUTTON", false},
        {"titles.brc", "buttonOne", "BUTTON", false},
        {"titles.brc", "buttonTwo", "BUTTON", false},
        {"titles.brc", "buttonThree", "BUTTON", false},
        {"titles.brc", "buttonFour", "BUTTON", false},
        {"titles.brc", "buttonFive", "BUTTON", false},
        {"titles.brc", "challengesQueued", "BLANK", false},
        {"intro.brc", "forfeitAccept", "BUTTON", true},
        {"intro.brc", "forfeitDecline", "BUTTON", true},
        {"intro.brc", "buttonTwo", "BUTTON", false},
    };
    for (const Need& n : needs) {
        GuiFile gui = Load(n.file);
        const Element* e = Find(gui, n.name);
        ASSERT_NE(e, nullptr) << n.file << " lacks " << n.name;
        EXPECT_EQ(e->kind, n.kind) << n.name;
        if (n.polled) {
            EXPECT_FALSE(e->Has("CALLBACK")) << n.name << " must not change the screen itself";
        }
    }
    EXPECT_EQ(Upper(Find(Load("console.brc"), "adBanner")->Get("CALLBACK")->args[0]),
              "OPENWEBSITE");
    EXPECT_TRUE(Find(Load("titles.brc"), "challengesQueued")->Has("IMAGE1"));
    // Titles: Options, Profiles, Parleygram and Quit.
    const std::map<std::string, std::string> targets = {{"buttonTwo", "3 1"},
                                                        {"buttonThree", "15 0"},
                                                        {"buttonFour", "17 0"},
                                                        {"buttonFive", "13 0"}};
    GuiFile titles = Load("titles.brc");
    for (const auto& [name, data] : targets) {
        EXPECT_EQ(Find(titles, name)->Get("DATA")->args[0], data) << name;
    }
}

TEST(GuiFiles, ConsoleNamesDoNotShadowScreenElements) {
    std::set<std::string> console;
    for (const Element& e : Load("console.brc").elements) console.insert(e.name);
    for (const char* file : {"titles.brc", "intro.brc"})
        for (const Element& e : Load(file).elements) {
            EXPECT_FALSE(console.count(e.name)) << file << ": " << e.name;
        }
}

TEST(GuiFiles, ConsoleBarsCoverTheRowsScreensDoNotRefresh) {
    // Rows 0-63 and 260-299 must be covered, full width, by opaque pictures.
    std::vector<bool> covered(700 * 300, false);
    for (const Element& e : Load("console.brc").elements) {
        const Property* img = e.Get("IMAGE1");
        if (e.kind != "BLANK" || !img) continue;
        const Picture& p = AllTextures().all.at(img->args[0]).second;
        const int cx =
            std::stoi(e.Get("POSITION")->args[0]) + std::stoi(e.Get("SIZE")->args[0]) / 2;
        const int cy =
            std::stoi(e.Get("POSITION")->args[1]) + std::stoi(e.Get("SIZE")->args[1]) / 2;
        const int x0 = cx - p.width / 2, y0 = cy - p.height / 2;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (x0 + x >= 0 && x0 + x < 700 && y0 + y >= 0 && y0 + y < 300 &&
                    p.Get(x, y) != kKey)
                    covered[(y0 + y) * 700 + x0 + x] = true;
    }
    for (int y = 0; y < 300; ++y) {
        if (y >= 64 && y < 260) continue;
        for (int x = 0; x < 700; ++x) {
            ASSERT_TRUE(covered[y * 700 + x]) << "pixel " << x << "," << y;
        }
    }
}

TEST(GuiFiles, ButtonLabelsFitTheirButtons) {
    InstalledSet fonts;
    ASSERT_TRUE(LoadInstalledSet("font", fonts));
    const ScannedFont small = ScanFont(fonts.textures.at("smallblu"), 16, -1);
    for (const char* file : kFiles)
        for (const Element& e : Load(file).elements)
            if (const Property* label = e.Get("LABEL"); label && !e.Get("FONT")) {
                const int w = std::stoi(e.Get("SIZE")->args[0]);
                EXPECT_LE(small.Measure(label->args[0]), w - 16) << file << ": " << e.name;
            }
}

}  // namespace
}  // namespace cvtest
