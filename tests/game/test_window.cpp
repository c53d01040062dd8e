// The real window under a virtual X server: size, title and a clean end on SIGTERM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_game.h"

namespace {

TEST(DesktopWindow, OpensAt700By300AndEndsOnSigterm) {
    if (std::system("command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null") != 0)
        GTEST_SKIP() << "xvfb-run or xwininfo missing";
    std::string dir = cvtest::TempDir("desktop_window");
    cvtest::WriteFile(dir + "s.ini", "[Corvane Tiltmatch!]\nInstallDir=" CV_BASE_DIR
                                     "\nUserDir=" + dir + "\nScale=1\n");
    std::string script =
        "cd '" + dir + "'; SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" CV_TILTMATCH_EXE
        "' --settings '" + dir + "s.ini' 2>err.txt & pid=$!\n"
        "for i in $(seq 1 100); do xwininfo -name 'Corvane Tiltmatch!' >win.txt 2>/dev/null && break; sleep 0.1; done\n"
        "sleep 0.5\n"
        "kill -TERM $pid; wait $pid; echo $? > rc.txt\n";
    cvtest::WriteFile(dir + "run.sh", script);
    int rc = std::system(
        ("timeout -s KILL 90 xvfb-run -a -s '-screen 0 1280x1024x24' bash '" + dir + "run.sh'").c_str());
    ASSERT_EQ(rc, 0);
    std::string win = cvtest::ReadFile(dir + "win.txt");
    EXPECT_NE(win.find("Width: 700"), std::string::npos) << win;
    EXPECT_NE(win.find("Height: 300"), std::string::npos) << win;
    EXPECT_EQ(cvtest::ReadFile(dir + "rc.txt"), "0\n");
    std::string log = cvtest::ReadFile(dir + "Tiltmatch.log");
    EXPECT_NE(log.find("<< ENDAPP >>"), std::string::npos);
}

TEST(DesktopWindow, NoDisplayEndsWithMinusOne) {
    std::string dir = cvtest::TempDir("desktop_nodisplay");
    cvtest::WriteFile(dir + "s.ini", "[Corvane Tiltmatch!]\nUserDir=" + dir + "\n");
    auto r = cvtest::RunGame({"--verbose", "--settings", dir + "s.ini"}, dir,
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_NE(r.err.find("RegisterClass failed\n"), std::string::npos) << r.err;
}

}  // namespace
