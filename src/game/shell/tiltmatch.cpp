#include "game/shell/tiltmatch.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

#include "cvdf/records.h"
#include "cvdx/cvdx_cursor.h"
#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_font.h"
#include "cvdx/cvdx_gui.h"
#include "cvdx/cvdx_input.h"
#include "cvdx/cvdx_random.h"
#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "cvutil/cvu_trig.h"
#include "game/match/match_context.h"
#include "game/match/profiles.h"
#include "game/scene/scenery.h"
#include "game/screens/kit/background_send.h"
#include "game/screens/kit/gamestate.h"
#include "game/services/banner.h"
#include "game/services/inbox.h"
#include "game/services/incoming.h"
#include "game/services/local_herald.h"
#include "game/services/mailer.h"
#include "game/services/script.h"
#include "game/services/settings.h"
#include "game/shell/guitools.h"
#include "game/shell/screens.h"
#include "mail/mail_client.h"
#include "mail/mail_intake.h"
#include "platform/platform_headless.h"

namespace cv {
namespace {

struct Shell {
    bool paused = false;
    platform::HeadlessPlatform* headless = nullptr;
    std::unique_ptr<ScriptRunner> script;
};

Shell g_shell;

class ShellEvents : public platform::WindowEvents {
public:
    void OnCloseBox() override { RequestCloseBox(); }
    void OnWindowGone() override { RequestQuit(); }
    void OnFunctionKey(int number) override {
        if (number == 12) RequestQuit();
        if (number == 11) CVDX_ScreenShot();
        if (number == 8) {
            Audio().SetMusicVolume(Audio().GetMusicVolume() != 0 ? 0 : 128);
            Trace("music volume: %i\n", Audio().GetMusicVolume());
        }
    }
    void OnTypedChar(uint8_t c) override { CVDX_StoreTypedChar(c); }
    void OnMinimised(bool minimised) override { g_shell.paused = minimised; }
    void OnFocus(bool focused) override {
        if (!focused) CVDX_ReleaseAll();
    }
};

ShellEvents g_events;

// Applies the requests recorded since the last tick. False when the loop must end.
bool ApplyRequests() {
    if (platform::TerminationRequested()) RequestQuit();
    if (QuitRequested()) return false;
    // A screen in the middle of sending keeps the close box waiting: it is applied at
    // the first tick after the send, never inside it.
    const Screen* screen = CurrentScreen();
    if (CloseBoxPending() && !(screen && screen->HoldsCloseRequest())) {
        TakeCloseBoxRequest();
        if (GameState == kStateSplash) {
            RequestQuit();
            return false;
        }
        SetGameState(kStateQuit);
    }
    return true;
}

// How far start-up got; the shut-down undoes exactly that much, in reverse order.
enum class Started { Window, Log, Display, Input, Sound, Mail, Profiles, Screens };

// The one shut-down of the subsystems, for every way the program ends.
void ShutDown(Started reached) {
    if (reached >= Started::Screens) {
        LeaveCurrentScreen();
        ReleaseLeftScreens();
    }
    if (reached >= Started::Profiles) {
        // Profiles that could not be saved are not lost without a word.
        if (Result saved = SaveProfiles(kProfilesFile); !saved.Ok())
            ShowMessageBox("Your profiles could not be saved:\n" + saved.text, "Warning",
                           platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        FreeProfiles();
    }
    if (reached >= Started::Display) {
        Cursors().DestroyAll();
        // Sprites and fonts point into texture pixels: they go before the textures.
        ClearSpritesAndEffects();
        Texts().Clear();
        TheGui().Clear();
        Textures().FreeAll();
        Audio().ReleaseAllSound();
        DeleteFonts();
    }
    if (reached >= Started::Mail) {
        StopGameInbox();
        StopLocalHerald();
        StopMail();
        StopMime();
    }
    if (reached >= Started::Input) CVDX_FreeInput();
    if (reached >= Started::Display) CVDX_FreeDDraw();
    if (reached >= Started::Sound) Audio().Shutdown();
    Match().FreeRecords();
    ClearGameState();
    ReleaseLeftScreens();
    if (platform::Installed()) platform::Get().DestroyGameWindow();
    if (reached == Started::Screens) LogMessage("\n\n<< ENDAPP >>\n\n");
    if (reached >= Started::Log) CloseLogFile();
    platform::Uninstall();
}

bool ParseClock(const std::string& text, std::time_t& out) {
    std::tm t{};
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                        &t.tm_hour, &t.tm_min, &t.tm_sec);
    if (n < 5) return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    out = timegm(&t);
    return true;
}

// The pace the player saw, by the wall clock whatever the platform's clock: how many
// frames over how long, the longest time from one frame to the next, and the longest a
// frame took to make. Logged at the end of the run, so a stall is seen in any run.
class FramePace {
public:
    using Clock = std::chrono::steady_clock;
    void Frame(Clock::time_point start, Clock::time_point end) {
        if (frames_ == 0) first_ = start;
        if (frames_ > 0 && start - lastStart_ > longestGap_) {
            longestGap_ = start - lastStart_;
            longestGapAt_ = frames_;
        }
        if (end - start > longestWork_) {
            longestWork_ = end - start;
            longestWorkAt_ = frames_;
        }
        lastStart_ = start;
        ++frames_;
    }
    void Log() const {
        if (frames_ < 2) return;
        using Ms = std::chrono::duration<double, std::milli>;
        const double seconds = Ms(lastStart_ - first_).count() / 1000;
        LogMessage(
            "frames: %llu in %.2f s, %.1f per second; the longest %.1f ms from one to the "
            "next (frame %llu), the longest to make %.1f ms (frame %llu)\n",
            static_cast<unsigned long long>(frames_), seconds,
            seconds > 0 ? static_cast<double>(frames_ - 1) / seconds : 0.0, Ms(longestGap_).count(),
            static_cast<unsigned long long>(longestGapAt_), Ms(longestWork_).count(),
            static_cast<unsigned long long>(longestWorkAt_));
    }

private:
    uint64_t frames_ = 0, longestGapAt_ = 0, longestWorkAt_ = 0;
    Clock::time_point first_, lastStart_;
    Clock::duration longestGap_{}, longestWork_{};
};

void MainLoop() {
    platform::Platform& p = platform::Get();
    const uint64_t period = p.PerfFrequency() / 30;
    uint64_t nextDue = p.PerfCounter();
    FramePace pace;
    for (;;) {
        p.PollEvent(g_events);  // at most one event a pass
        if (QuitRequested() || platform::TerminationRequested()) break;
        if (g_shell.paused) {
            p.WaitEvent(250);  // minimised: no ticks, no frames, no catch-up
            nextDue = p.PerfCounter();
            continue;
        }
        uint64_t now = p.PerfCounter();
        if (now <= nextDue) {
            p.WaitEventUntil(nextDue + 1);
            continue;
        }
        if (g_shell.script && !g_shell.script->BeforeTick(*g_shell.headless, g_events)) break;
        if (!ApplyRequests()) break;
        const FramePace::Clock::time_point started = FramePace::Clock::now();
        RunTick();
        DrawFrame();
        CVDX_ClearPressedLatches();
        pace.Frame(started, FramePace::Clock::now());
        // On schedule while the ticks come a little late; a tick later than a whole
        // period starts the schedule again rather than catching up with a burst.
        nextDue = now - nextDue < period ? nextDue + period : now + period;
    }
    pace.Log();
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& startDir) {
    CommandLine o;
    std::string path;
    auto absolute = [&](const std::string& p) {
        if (p.empty() || p[0] == '/') return p;
        return WithSeparator(startDir) + p;
    };
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                o.error = a + " needs a value";
                return;
            }
            into = args[++i];
        };
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && a == "--headless") {
            o.headless = true;
        } else if (!optionsDone && a == "--verbose") {
            o.verbose = true;
        } else if (!optionsDone && (a == "--help" || a == "-h")) {
            o.help = true;
        } else if (!optionsDone && a == "--version") {
            o.version = true;
        } else if (!optionsDone && a == "--script") {
            value(o.scriptPath);
            o.scriptPath = absolute(o.scriptPath);
        } else if (!optionsDone && a == "--frames") {
            value(o.framesDir);
            o.framesDir = absolute(o.framesDir);
        } else if (!optionsDone && a == "--settings") {
            value(o.settingsPath);
            o.settingsPath = absolute(o.settingsPath);
        } else if (!optionsDone && a == "--no-audio") {
            o.noAudio = true;
        } else if (!optionsDone && a == "--audio-out") {
            value(o.audioOut);
            o.audioOut = absolute(o.audioOut);
        } else if (!optionsDone && a == "--clock") {
            value(o.clock);
        } else if (!optionsDone && a == "--check-gui") {
            o.checkGui = true;
        } else if (o.checkGui) {
            // A file that exists from here is taken from here; any other name is looked
            // for in the base directory.
            std::error_code ec;
            const std::string here = absolute(a);
            o.checkGuiFiles.push_back(std::filesystem::exists(here, ec) ? here : a);
        } else {
            // The rest is the received file's path, taken whole: a launcher that split a
            // path at its spaces gets them back.
            if (!path.empty()) path += ' ';
            path += a;
        }
    }
    o.receivedFile = absolute(path);
    return o;
}

namespace {

// One step of the scene: what moves on the screen moves this much.
void StepScene() {
    TickScenery();
    Sprites().Tick();
    Texts().Tick();
    ++StateTicks;
}

}  // namespace

void RunTick() {
    CVDX_ReadMouse();
    // A hook may change the state: each hook goes to the screen current at its turn.
    if (Screen* s = CurrentScreen()) s->HandleInput();
    ReleaseLeftScreens();
    // The screen's pace: one step a tick, unless it asks for none (paused, or slowed) or
    // for more (faster). Only the screen's Update and the scene step; input, the herald
    // and the sound keep the clock's pace.
    Screen* pacing = CurrentScreen();
    const bool step = !pacing || pacing->TakesStep(0);
    if (step && pacing) pacing->Update();
    if (!step && pacing) pacing->HoldFrame();
    ReleaseLeftScreens();
    PollLocalHerald();
    Audio().Tick();
    if (!step) return;
    StepScene();
    for (int n = 1; pacing && CurrentScreen() == pacing && pacing->TakesStep(n); ++n) {
        pacing->Update();
        ReleaseLeftScreens();
        StepScene();
    }
}

void DrawFrame() {
    if (BackBuffer) Sprites().Draw(*BackBuffer);
    if (BackBuffer) Texts().Draw(*BackBuffer);
    if (Screen* s = CurrentScreen()) s->Draw();
    ReleaseLeftScreens();
    if (BackBuffer) Cursors().DrawCurrent(*BackBuffer);
    TheGui().DrawCaret();
    CVDX_Flip();
}

int RunGame(const CommandLine& o) {
    if (o.checkGui) return RunGuiCheck(o.checkGuiFiles, o.settingsPath);
    g_shell = Shell();
    ClearProgramRequests();
    SetDebugOutput(o.verbose || o.headless);
    SetStateTrace(o.verbose || o.headless);
    if (o.headless) {
        auto headless = std::make_unique<platform::HeadlessPlatform>();
        g_shell.headless = headless.get();
        if (!o.audioOut.empty()) headless->SetAudioOutput(o.audioOut);
        headless->SetNoAudio(o.noAudio);
        platform::Install(std::move(headless));
    } else {
        platform::Install(platform::CreateDesktopPlatform());
    }
    platform::InstallTerminationHandlers();
    if (!o.clock.empty()) {
        std::time_t fixed = 0;
        if (ParseClock(o.clock, fixed)) platform::Get().OverrideClock(fixed);
    }
    RegisterMailScriptCommands();  // before the script is checked
    RegisterSendScriptCommands();
    RegisterLocalHeraldScriptCommands();
    RegisterInboxScriptCommands();
    InstallGuiToolkit();  // action words before any GUI file, commands before the script
    InstallAdvertBanner();
    if (!o.scriptPath.empty()) {
        g_shell.script = std::make_unique<ScriptRunner>();
        std::string error;
        if (!o.headless) {
            std::fprintf(stderr, "tiltmatch: --script needs --headless\n");
            platform::Uninstall();
            return 2;
        }
        if (!g_shell.script->LoadFile(o.scriptPath, error)) {
            std::fprintf(stderr, "tiltmatch: %s\n", error.c_str());
            platform::Uninstall();
            return 2;
        }
    }

    // 1. and 2.
    LogMessage("\n\n<< STARTAPP >>\n\n");
    Settings() = ProgramSettings();
    InitNameKeys();
    InitTrigTables();
    // Headless runs replay exactly; the desktop shakes differently every run.
    CVDX_SeedRandom(o.headless ? kFixedRandomSeed
                               : static_cast<uint64_t>(std::time(nullptr)) ^
                                     platform::Get().PerfCounter());

    // 3. The window.
    platform::Platform& p = platform::Get();
    int window = p.CreateGameWindow(Settings().productTitle, 700, 300);
    if (window != 0) {
        LogMessage(window == 1 ? "RegisterClass failed\n" : "CreateWindowEx failed\n");
        ShutDown(Started::Window);
        return -1;
    }

    // 4. and 5.
    const std::string userDirProblem =
        ReadSettingsAndDirectories(o.settingsPath.empty() ? DefaultSettingsPath() : o.settingsPath);
    // Without a log file the log still reaches standard error: a start that fails here
    // is never silent.
    if (!userDirProblem.empty() || !OpenLogFile(UserPath("Tiltmatch.log"))) {
        SetDebugOutput(true);
        if (userDirProblem.empty())
            LogMessage("Cannot write the log file %s; logging to standard error\n",
                       Printable(UserPath("Tiltmatch.log")).c_str());
    }
    if (!userDirProblem.empty()) {
        LogMessage("%s\n", userDirProblem.c_str());
        ShowMessageBox(userDirProblem + "\nSet UserDir in " + Printable(Settings().settingsPath) +
                           " to a folder the game can write.",
                       "Fatal Error", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        ShutDown(Started::Log);
        return -6;
    }
    LogMessage("Using user directory: %s\n", Printable(UserDir()).c_str());
    SetFramesDir(WithSeparator(o.framesDir.empty() ? UserPath("frames/") : o.framesDir));
    if (o.headless) {
        std::error_code ec;
        std::filesystem::create_directories(FramesDir(), ec);
    }

    // 6. Display.
    int dd = CVDX_InitDDraw(700, 300, Settings().pixelLayout, Settings().scale);
    if (dd != 0) {
        ShowMessageBox("Error initialising DirectDraw - " + CVDX_DDErrorText(dd), "Fatal Error",
                       platform::MsgButtons::Ok, platform::MsgIcon::Error);
        ShutDown(Started::Log);
        return -2;
    }

    // 7. Input.
    if (CVDX_InitInput(3) != 0) {
        ShowMessageBox("Error initialising DirectInput", "Fatal Error", platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
        ShutDown(Started::Display);
        return -3;
    }

    // 8. Sound: without it the game goes on silent.
    Audio().SetMusicEnabled(Settings().musicEnabled);
    if (int32_t ds = Audio().Init(); ds != DS_OK)
        ShowMessageBox(
            "Error initialising DirectSound - " + CVDX_DSErrorText(ds) + "\nMuting audio",
            "Warning", platform::MsgButtons::Ok, platform::MsgIcon::Warning);

    // 9. The mail layer.
    if (!StartGameMail()) {
        ShowMessageBox("Error Initialising MAPI Mail Client", "Fatal Error",
                       platform::MsgButtons::Ok, platform::MsgIcon::Error);
        ShutDown(Started::Sound);
        return -4;
    }

    // 10. The received file (a refusal has been shown to the player; the log keeps why);
    // in local play the herald resumes what an earlier run left.
    if (Result incoming = ReadIncomingFile(o.receivedFile); !incoming.Ok())
        LogMessage("Received file refused: %s\n", Printable(incoming.text).c_str());
    StartLocalHerald();
    StartGameInbox();

    // 11. The first state.
    RegisterScreens();
    ClearGameState();
    if (!SetGameState(kStateSplash)) {
        ShowMessageBox(StartFailureText(kStateSplash), "Fatal Error", platform::MsgButtons::Ok,
                       platform::MsgIcon::Error);
        // The splash is left while the subsystems it uses still exist. The profiles are
        // kept as they were: nothing was played.
        LeaveCurrentScreen();
        FreeProfiles();
        ShutDown(Started::Mail);
        return -5;
    }

    // Before the loop.
    p.ShowSystemCursor(false);
    Cursors().Select("defaultcur");

    // 12.
    MainLoop();

    int code = RequestedExitCode() != 0                          ? RequestedExitCode()
               : g_shell.script && g_shell.script->FailureCode() ? g_shell.script->FailureCode()
                                                                 : 0;
    ShutDown(Started::Screens);
    return code;
}

}  // namespace cv
