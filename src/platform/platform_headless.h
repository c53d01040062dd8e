// The headless backend: no display, no audio device, a virtual clock where every wait
// lands exactly on its deadline, and input set by the script runner.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace cv::platform {

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    bool Headless() const override { return true; }
    int CreateGameWindow(const std::string& title, int width, int height) override;
    void DestroyGameWindow() override;
    bool WindowExists() const override { return window_; }
    void DesktopSize(int& width, int& height) override;

    bool PollEvent(WindowEvents& sink) override;
    void WaitEventUntil(uint64_t deadline) override;
    void WaitEvent(int timeoutMs) override;

    uint64_t PerfCounter() override { return counter_; }
    uint64_t PerfFrequency() override { return kFrequency; }
    uint32_t TickCount() override { return static_cast<uint32_t>(counter_ / 1000); }

    bool OpenDisplay(int width, int height, PixelLayout layout, int scale,
                     std::string& error) override;
    void Present(const FrameView& frame) override;
    void CloseDisplay() override;
    void ShowSystemCursor(bool show) override { systemCursor_ = show; }

    const uint8_t* KeyState() override { return keys_.data(); }
    uint32_t MouseState(int& x, int& y) override;
    bool HasFocus() override { return focused_; }

    MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons,
                         MsgIcon icon) override;

    bool SetClipboardText(const std::string& utf8) override;
    bool GetClipboardText(std::string& utf8) override;

    bool OpenAudio(int rate, AudioCallback callback, void* user, std::string& error) override;
    void LockAudio() override {}
    void UnlockAudio() override {}
    void CloseAudio() override;

    bool OpenWithDesktop(const std::string& target) override;

    // --- injected by the script runner and tests ---
    void SetKey(int scancode, bool down);
    void SetMouse(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
    }
    void SetButton(int index, bool down);
    void QueueTypedChar(uint8_t c) { typed_.push_back(c); }
    void QueueCloseBox() { closeBox_ = true; }
    void QueueFunctionKey(int number) { functionKeys_.push_back(number); }
    void SetFocus(bool focused);
    // The answer the next message box gets instead of its default.
    void SetNextAnswer(MsgResult answer) { answers_.push_back(answer); }
    // Writes the mixed audio of the run to a WAV file (closed by CloseAudio).
    void SetAudioOutput(const std::string& path) { audioPath_ = path; }
    // Pretend there is no audio device.
    void SetNoAudio(bool none) { noAudio_ = none; }

    // The most recent presented frame, converted to RGB rows. The frame is not copied
    // when it is presented: between ticks this is the engine's picture as it was shown;
    // after CloseDisplay, a copy of the last one.
    bool LastFrameRgb(std::vector<uint8_t>& rgb, int& width, int& height) const;

    // With CV_CHECK_FRAMES=1 in the environment, every frame is also shown on a picture
    // of its own through the changed parts alone and compared with the whole frame;
    // each difference is reported on standard error ("frames: frame N ...").
    struct FrameCheck {
        int frames = 0;  // presented
        int whole = 0;   // whole pictures
        int still = 0;   // nothing changed
        int missed = 0;  // frames that differed outside their changed parts
        uint64_t changedPixels = 0;
    };
    const FrameCheck& FrameCheckCounts() const { return check_; }
    bool SystemCursorShown() const { return systemCursor_; }
    const std::vector<std::string>& OpenedTargets() const { return opened_; }
    const std::vector<std::string>& MessageBoxes() const { return boxes_; }

    static constexpr uint64_t kFrequency = 1000000;  // microseconds

private:
    void RenderAudio(uint64_t from, uint64_t to);
    void FinishAudioFile();

    bool window_ = false;
    bool focused_ = true;
    bool systemCursor_ = true;
    uint64_t counter_ = 0;
    std::vector<uint8_t> keys_;
    int mouseX_ = 0, mouseY_ = 0;
    uint32_t buttons_ = 0;
    std::deque<uint8_t> typed_;
    std::deque<int> functionKeys_;
    bool closeBox_ = false;
    int focusChange_ = 0;  // +1 gained, -1 lost, 0 none pending
    std::deque<MsgResult> answers_;
    std::string clipboard_;
    std::vector<std::string> opened_;
    std::vector<std::string> boxes_;

    int displayWidth_ = 0, displayHeight_ = 0;
    PixelLayout layout_ = PixelLayout::RGB32;
    const uint8_t* shown_ = nullptr;  // the engine's picture, while the display is open
    std::vector<uint8_t> frame_;      // the last picture, kept when the display closes
    int framePitch_ = 0;
    bool checking_ = false;
    std::vector<uint8_t> shadow_;  // the check's picture, built from changed parts only
    FrameCheck check_;

    bool noAudio_ = false;
    AudioCallback audioCallback_ = nullptr;
    void* audioUser_ = nullptr;
    int audioRate_ = 0;
    uint64_t audioSamplesDone_ = 0;
    std::string audioPath_;
    std::vector<int16_t> audioCapture_;
};

}  // namespace cv::platform
