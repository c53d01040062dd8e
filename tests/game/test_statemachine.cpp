#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_input.h"
#include "game/shell/actions.h"
#include "game/screens/kit/gamestate.h"
#include "game/shell/tiltmatch.h"
#include "platform/platform_headless.h"
#include "support/hooked_screen.h"

namespace cv {
namespace {

// Records every hook call as "<state>:<hook>@<StateTicks>".
std::vector<std::string> g_calls;
int g_switchInInput = 0;   // HandleInput of state 4 switches here once
int g_switchInUpdate = 0;  // Update of state 5 switches here once
bool g_failEnter = false;

template <int N>
struct Fake {
    static bool Enter() {
        g_calls.push_back(std::to_string(N) + ":enter@" + std::to_string(StateTicks));
        return !(N == 7 && g_failEnter);
    }
    static void Leave() { g_calls.push_back(std::to_string(N) + ":leave"); }
    static void HandleInput() {
        g_calls.push_back(std::to_string(N) + ":input@" + std::to_string(StateTicks));
        if (N == 4 && g_switchInInput) {
            int to = g_switchInInput;
            g_switchInInput = 0;
            SetGameState(to);
        }
    }
    static void Update() {
        g_calls.push_back(std::to_string(N) + ":update@" + std::to_string(StateTicks));
        if (N == 5 && g_switchInUpdate) {
            int to = g_switchInUpdate;
            g_switchInUpdate = 0;
            SetGameState(to);
        }
    }
    static cvtest::ScreenHooks Hooks() { return {Enter, Leave, HandleInput, Update, nullptr}; }
};

class StateMachine : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Install(std::make_unique<platform::HeadlessPlatform>());
        CVDX_InitInput(3);
        UnregisterAllGameStates();
        ClearGameState();
        cvtest::RegisterHookedScreen<1>(Fake<1>::Hooks());
        cvtest::RegisterHookedScreen<4>(Fake<4>::Hooks());
        cvtest::RegisterHookedScreen<5>(Fake<5>::Hooks());
        cvtest::RegisterHookedScreen<6>(Fake<6>::Hooks());
        cvtest::RegisterHookedScreen<7>(Fake<7>::Hooks());
        cvtest::RegisterHookedScreen<3, 2>(Fake<32>::Hooks());
        OptionsPage = 1;
        g_calls.clear();
        g_failEnter = false;
    }
    void TearDown() override {
        ClearGameState();
        UnregisterAllGameStates();
        CVDX_FreeInput();
        platform::Uninstall();
    }
};

TEST_F(StateMachine, SwitchInHandleInputRunsNewUpdateSameTickAtZero) {
    ASSERT_TRUE(SetGameState(4));
    g_calls.clear();
    g_switchInInput = 6;
    RunTick();
    std::vector<std::string> want = {"4:input@0", "4:leave", "6:enter@0", "6:update@0"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(GameState, 6);
    EXPECT_EQ(StateTicks, 1u);
}

TEST_F(StateMachine, SwitchInUpdateGivesFirstUpdateNextTickAtOne) {
    ASSERT_TRUE(SetGameState(5));
    RunTick();
    g_calls.clear();
    g_switchInUpdate = 6;
    RunTick();
    RunTick();
    std::vector<std::string> want = {"5:input@1", "5:update@1", "5:leave",
                                     "6:enter@0", "6:input@1",  "6:update@1"};
    EXPECT_EQ(g_calls, want);
}

TEST_F(StateMachine, OutOfRangeIsRefusedBeforeLeaving) {
    ASSERT_TRUE(SetGameState(4));
    g_calls.clear();
    EXPECT_FALSE(SetGameState(0));
    EXPECT_FALSE(SetGameState(kLastState + 1));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(GameState, 4);
    EXPECT_NE(CurrentScreen(), nullptr);
}

TEST_F(StateMachine, OptionsPagesAndTheBadPageFallback) {
    ActionArgs sound{3, "2"};
    EXPECT_TRUE(ActionChangeGameMode(&sound));
    EXPECT_EQ(GameState, 3);
    EXPECT_EQ(g_calls.back(), "32:enter@0");

    ActionArgs bad{3, "7"};
    EXPECT_TRUE(ActionChangeGameMode(&bad));
    EXPECT_EQ(GameState, 1);
    EXPECT_EQ(OptionsPage, 1);

    // The nested result is reported: a failing titles Enter makes the switch fail.
    cvtest::RegisterHookedScreen<1>({[] { return false; }, nullptr, nullptr, nullptr, nullptr});
    OptionsPage = 9;
    EXPECT_FALSE(SetGameState(3));
}

// A screen that cannot start is left at once and the titles take its place.
TEST_F(StateMachine, FailingEnterIsLeftAndTheTitlesFollow) {
    ASSERT_TRUE(SetGameState(4));
    g_calls.clear();
    g_failEnter = true;
    EXPECT_FALSE(SetGameState(7));
    std::vector<std::string> want = {"4:leave", "7:enter@0", "7:leave", "1:enter@0"};
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(GameState, 1);
}

TEST_F(StateMachine, StateWithoutAScreenIsRefusedBeforeLeaving) {
    ASSERT_TRUE(SetGameState(4));
    g_calls.clear();
    EXPECT_FALSE(SetGameState(13));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(GameState, 4);
}

// A screen may leave itself from inside its own hook: it lives until the hook returns.
TEST_F(StateMachine, ScreenLeftInsideItsHookOutlivesTheHook) {
    static bool alive = false;
    struct Tracked : Screen {
        Tracked() { alive = true; }
        ~Tracked() override { alive = false; }
        void Update() override {
            SetGameState(4);
            EXPECT_TRUE(alive);  // this object is still here
        }
    };
    ScreenDescriptor d;
    d.state = 8;
    d.name = "tracked";
    d.flags = kScreenOwnGui;
    d.make = [] { return std::unique_ptr<Screen>(new Tracked); };
    ASSERT_TRUE(RegisterScreen(d));
    ASSERT_TRUE(SetGameState(8));
    RunTick();
    EXPECT_EQ(GameState, 4);
    EXPECT_FALSE(alive);
}

TEST_F(StateMachine, ActionsWithoutArgumentsDoNothing) {
    SetGameState(4);
    EXPECT_FALSE(ActionChangeGameMode(nullptr));
    EXPECT_FALSE(ActionQuit(nullptr));
    EXPECT_FALSE(ActionOpenFile(nullptr));
    EXPECT_FALSE(ActionOpenWebsite(nullptr));
    EXPECT_FALSE(ActionSelectProfile(nullptr));
    EXPECT_FALSE(ActionChangeVolume(nullptr));
    EXPECT_EQ(GameState, 4);
}

TEST(Actions, SafePaths) {
    EXPECT_TRUE(IsSafeInstallPath("docs\\manual.html"));
    EXPECT_FALSE(IsSafeInstallPath("/etc/passwd"));
    EXPECT_FALSE(IsSafeInstallPath("..\\..\\etc\\passwd"));
    EXPECT_FALSE(IsSafeInstallPath("a/../../b"));
    EXPECT_FALSE(IsSafeInstallPath("-rf"));
}

TEST(Actions, OpenWebsiteOnlyHttp) {
    auto* headless = new platform::HeadlessPlatform();
    platform::Install(std::unique_ptr<platform::Platform>(headless));
    ActionArgs ok{0, "https://example.org/a"};
    ActionArgs bad{0, "file:///etc/passwd"};
    ActionArgs dash{0, "-x http://a"};
    EXPECT_FALSE(ActionOpenWebsite(&ok));
    ActionOpenWebsite(&bad);
    ActionOpenWebsite(&dash);
    ASSERT_EQ(headless->OpenedTargets().size(), 1u);
    EXPECT_EQ(headless->OpenedTargets()[0], "https://example.org/a");
    platform::Uninstall();
}

TEST(CommandLine, PathIsTakenWholeAndMadeAbsolute) {
    CommandLine o = ParseCommandLine({"--headless", "my", "challenge", "file.cvdft"}, "/home/p");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.receivedFile, "/home/p/my challenge file.cvdft");
    CommandLine abs = ParseCommandLine({"/tmp/x.cvdft"}, "/home/p");
    EXPECT_EQ(abs.receivedFile, "/tmp/x.cvdft");
    CommandLine none = ParseCommandLine({"--verbose"}, "/home/p");
    EXPECT_EQ(none.receivedFile, "");
    CommandLine missing = ParseCommandLine({"--script"}, "/home/p");
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace cv
