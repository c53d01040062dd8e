// The platform layer: the only code that talks to SDL, the OS clock, message boxes, the
// clipboard, the audio device and the desktop's opener. Two backends share this
// interface: a real window (SDL2) and headless runs (virtual clock, scripted input).
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cv::platform {

// Pixel layouts the back buffer can have; the desktop presents each as it is.
enum class PixelLayout : int { RGB32, BGR32, RGB565, BGR565, RGB555, BGR555 };

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

struct CalendarTime {
    int year = 0;     // e.g. 2026
    int month = 0;    // 1..12
    int day = 0;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59
    int weekday = 0;  // 0 = Sunday
};

// Number of platform scancodes in the key state (USB HID usage ids, as SDL uses them).
constexpr int kScancodeCount = 512;

// What the window reports to the shell. The shell only records requests here; the
// tick applies them at its start.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void OnCloseBox() = 0;               // close box or Alt+F4
    virtual void OnWindowGone() = 0;             // the window system ended the window
    virtual void OnFunctionKey(int number) = 0;  // F8, F11, F12; never for auto-repeat
    virtual void OnTypedChar(uint8_t c) = 0;     // single-byte characters only
    virtual void OnMinimised(bool minimised) = 0;
    virtual void OnFocus(bool focused) = 0;
};

// Fills count mono 16-bit samples; runs on the audio thread.
using AudioCallback = void (*)(void* user, int16_t* samples, int count);

// A part of the presented picture: columns left to right - 1, rows top to bottom - 1.
struct FrameRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One frame for the display: the whole picture (which stays valid and unchanged until
// the next frame is composed) and the parts of it that differ from the last frame.
// No parts and not whole: nothing changed.
struct FrameView {
    const void* pixels = nullptr;
    int pitch = 0;
    bool whole = true;
    std::span<const FrameRect> changed;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual bool Headless() const = 0;

    // Window. Returns 0, or 1 when the windowing system cannot start ("RegisterClass
    // failed"), 2 when the window cannot be created ("CreateWindowEx failed").
    virtual int CreateGameWindow(const std::string& title, int width, int height) = 0;
    virtual void DestroyGameWindow() = 0;
    virtual bool WindowExists() const = 0;
    virtual void DesktopSize(int& width, int& height) = 0;

    // Handles at most one waiting event; true when one was handled.
    virtual bool PollEvent(WindowEvents& sink) = 0;
    // Blocks until an event is waiting or the performance counter reaches deadline.
    virtual void WaitEventUntil(uint64_t deadline) = 0;
    // Blocks until an event is waiting or timeoutMs has passed (minimised window).
    virtual void WaitEvent(int timeoutMs) = 0;

    // Clock. The headless backend's counter is virtual.
    virtual uint64_t PerfCounter() = 0;
    virtual uint64_t PerfFrequency() = 0;
    virtual uint32_t TickCount() = 0;  // milliseconds since start

    // Wall-clock time; OverrideClock fixes it (tests, --clock).
    CalendarTime LocalTime();
    CalendarTime UtcTime();
    void OverrideClock(std::optional<std::time_t> fixed) { fixedClock_ = fixed; }
    // Seconds since 1970 on the same clock.
    std::time_t WallClock() const { return fixedClock_ ? *fixedClock_ : std::time(nullptr); }

    // Display: presents a width x height image of the given layout. Scale 0 picks the
    // largest whole factor that fits the desktop.
    virtual bool OpenDisplay(int width, int height, PixelLayout layout, int scale,
                             std::string& error) = 0;
    // Shows what changed; the rest of the window keeps what it shows, unless the
    // window system lost it, when the whole picture is shown again.
    virtual void Present(const FrameView& frame) = 0;
    virtual void CloseDisplay() = 0;
    virtual void ShowSystemCursor(bool show) = 0;

    // Input. Key state indexed by platform scancode, non-zero while down.
    virtual const uint8_t* KeyState() = 0;
    // Bit 0 left, bit 1 right; position in client pixels of the 700x300 area, which may
    // lie outside it.
    virtual uint32_t MouseState(int& x, int& y) = 0;
    virtual bool HasFocus() = 0;

    virtual MsgResult MessageBox(const std::string& text, const std::string& title,
                                 MsgButtons buttons, MsgIcon icon) = 0;

    // Clipboard text, UTF-8.
    virtual bool SetClipboardText(const std::string& utf8) = 0;
    virtual bool GetClipboardText(std::string& utf8) = 0;

    // One mono 16-bit audio device at rate Hz. False (with a reason) when there is none.
    virtual bool OpenAudio(int rate, AudioCallback callback, void* user, std::string& error) = 0;
    virtual void LockAudio() = 0;
    virtual void UnlockAudio() = 0;
    virtual void CloseAudio() = 0;

    // Opens a checked file or http(s) address (os::IsOpenableTarget) with the desktop's
    // opener, without a shell.
    virtual bool OpenWithDesktop(const std::string& target) = 0;

private:
    std::optional<std::time_t> fixedClock_;
};

// The installed backend. Everything above the platform layer reaches it through Get().
Platform& Get();
bool Installed();
void Install(std::unique_ptr<Platform> backend);
void Uninstall();

std::unique_ptr<Platform> CreateDesktopPlatform();

// Raised by SIGTERM and SIGINT; the main loop polls it.
void InstallTerminationHandlers();
bool TerminationRequested();

}  // namespace cv::platform
