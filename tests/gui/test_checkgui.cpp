// The game binary's GUI tooling: --check-gui over the shipped files and over fixtures
// with planted faults, and the press and dump-gui script commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_game.h"

namespace cvtest {
namespace {

struct Check {
    RunResult r;
    std::string dir;
};

// Runs tiltmatch --check-gui over files (written into a fresh folder first) against the
// installed data.
Check RunCheck(const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& files,
               std::vector<std::string> args = {}) {
    Check c;
    c.dir = TempDir("checkgui_" + name);
    WriteFile(c.dir + "settings.ini",
              "[Corvane Tiltmatch!]\nInstallDir = " CV_BASE_DIR "\nUserDir = " + c.dir + "\n");
    std::vector<std::string> all = {"--settings", c.dir + "settings.ini", "--check-gui"};
    for (const auto& [file, text] : files) {
        WriteFile(c.dir + file, text);
        all.push_back(c.dir + file);
    }
    all.insert(all.end(), args.begin(), args.end());
    c.r = RunGame(all, c.dir);
    return c;
}

// A file that uses installed pictures, sounds, fonts, a banner and hot keys correctly.
const char* kGood = R"(BUTTON go
	POSITION 100 100
	SIZE 120 30
	IMAGE button
	SOUND click
	LABEL Go
	FONT SMALL
	CALLBACK CHANGEGAMEMODE
	DATA 1
END
BLANK banner
	POSITION 116 2
	SIZE 468 60
	ADVERT gfx\banner\advert
END
HOTKEY RETURN TARGET go END
)";

TEST(CheckGui, PassesOnEveryShippedFile) {
    Check c = RunCheck("shipped", {});
    EXPECT_EQ(c.r.exitCode, 0) << c.r.out << c.r.err;
    std::vector<std::string> shipped;
    for (const auto& e : std::filesystem::directory_iterator(std::string(CV_BASE_DIR) + "/brc"))
        if (e.path().extension() == ".brc") shipped.push_back(e.path().filename().string());
    ASSERT_FALSE(shipped.empty());
    EXPECT_NE(c.r.out.find("check-gui: " + std::to_string(shipped.size()) +
                           " files, 0 unresolved, 0 warnings\n"),
              std::string::npos)
        << c.r.out;
}

TEST(CheckGui, PassesOnAGoodFile) {
    Check c = RunCheck("good", {{"good.brc", kGood}});
    EXPECT_EQ(c.r.exitCode, 0) << c.r.out;
    EXPECT_NE(c.r.out.find("check-gui: 1 files, 0 unresolved, 0 warnings\n"), std::string::npos)
        << c.r.out;
}

TEST(CheckGui, FindsEachPlantedBrokenReference) {
    struct Case {
        const char* from;  // a line of the good file
        const char* to;    // what is planted instead
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"IMAGE button", "IMAGE buton", 4, "texture \"buton\" is not loaded"},
        {"IMAGE button", "IMAGE consoletop", 4, "does not divide into 3 frames"},
        {"SOUND click", "SOUND clack", 5, "sound \"clack\" is not loaded"},
        {"FONT SMALL", "FONT TINY", 7, "font \"TINY\" is not a font name"},
        {"CALLBACK CHANGEGAMEMODE", "CALLBACK CHANGEGAMEMOOD", 8, "unknown action"},
        {"ADVERT gfx\\banner\\advert", "ADVERT gfx\\banner\\nothere", 14,
         "banner \"gfx\\banner\\nothere\" is not installed"},
        {"HOTKEY RETURN TARGET go END", "HOTKEY RETURN TARGET gone END", 16,
         "hot key target \"gone\""},
        {"HOTKEY RETURN TARGET go END", "HOTKEY RETRUN TARGET go END", 16,
         "unknown key name \"RETRUN\""},
    };
    for (const Case& k : cases) {
        std::string text = kGood;
        const size_t at = text.find(k.from);
        ASSERT_NE(at, std::string::npos) << k.from;
        text.replace(at, std::string(k.from).size(), k.to);
        Check c = RunCheck("broken", {{"broken.brc", text}});
        EXPECT_EQ(c.r.exitCode, 1) << k.to << "\n" << c.r.out;
        const std::string where = c.dir + "broken.brc:" + std::to_string(k.line) + ": ";
        const size_t line = c.r.out.find(where);
        ASSERT_NE(line, std::string::npos) << k.to << "\n" << c.r.out;
        const std::string said = c.r.out.substr(line, c.r.out.find('\n', line) - line);
        EXPECT_NE(said.find(k.message), std::string::npos) << said;
        EXPECT_NE(c.r.out.find("check-gui: 1 files, 1 unresolved"), std::string::npos) << c.r.out;
    }
}

TEST(CheckGui, ReportsNamesTheScreensLookUpAndWarnsOfUnknownWords) {
    std::string titles = ReadFile(std::string(CV_BASE_DIR) + "/brc/titles.brc");
    const size_t at = titles.find("BUTTON buttonOne");
    ASSERT_NE(at, std::string::npos);
    titles.replace(at, 16, "BUTTON buttonUno");
    Check c = RunCheck("names", {{"titles.brc", titles}, {"odd.brc", "WIDGET x END\n"}});
    EXPECT_EQ(c.r.exitCode, 1) << c.r.out;
    EXPECT_NE(c.r.out.find("titles.brc:0: element \"buttonOne\" that the screen looks up is "
                           "missing\n"),
              std::string::npos)
        << c.r.out;
    // Unknown words are warnings: they alone never fail a file.
    EXPECT_NE(c.r.out.find("odd.brc:1: warning: unknown keyword \"WIDGET\" skipped"),
              std::string::npos)
        << c.r.out;
    Check w = RunCheck("warnonly", {{"odd.brc", "WIDGET x END\n"}});
    EXPECT_EQ(w.r.exitCode, 0) << w.r.out;
}

TEST(CheckGui, AFileThatCannotBeReadIsAnError) {
    Check c = RunCheck("unreadable", {}, {"brc\\nosuchfile.brc"});
    EXPECT_EQ(c.r.exitCode, 2) << c.r.out;
    EXPECT_NE(c.r.out.find("brc\\nosuchfile.brc: cannot be read\n"), std::string::npos) << c.r.out;
}

TEST(GuiScript, PressUnknownNameEndsTheRunWithCode3AndDumpGuiListsElements) {
    const std::string dir = TempDir("guiscript");
    RunResult r = RunHeadless("wait 3\ndump-gui\npress nobody\nwait 2\nquit\n", dir);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("press: no element \"nobody\" in the current screen"), std::string::npos)
        << r.err;
    // The console's elements, newest first: NAME KIND X Y W H FLAGS "LABEL OR TEXT".
    const size_t bottom = r.err.find("gui: consoleBottom BLANK 0 260 700 40 0x0 \"\"\n");
    const size_t banner = r.err.find("gui: adBanner BUTTON 116 2 468 60 0x1 \"\"\n");
    EXPECT_NE(bottom, std::string::npos) << r.err;
    EXPECT_NE(banner, std::string::npos) << r.err;
    EXPECT_LT(bottom, banner);
}

}  // namespace
}  // namespace cvtest
