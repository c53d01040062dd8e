/*
 * Runs the platform interface in memory, without a window system or sound device. Setters store
 * scripted input; PollEvent hands queued events to the sink one per call, while KeyState and
 * MouseState read the stored state directly. Time moves only in the two wait calls, and these also
 * render the audio for the span they skip, so sound and clock stay in step without a second
 * thread. Present keeps a pointer to the caller's picture, and CloseDisplay copies it, so the
 * display must be closed while those pixels are still valid.
 */
#include "platform/platform_headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "cvutil/cvu_log.h"
#include "osutil/osutil.h"
#include "platform/pixel_layout.h"

namespace cv::platform {

HeadlessPlatform::HeadlessPlatform()
    : keys_(kScancodeCount, 0), checking_(os::GetEnv("CV_CHECK_FRAMES") == "1") {}

// Closing the audio here writes a capture that is still pending. After an earlier CloseAudio the
// path is empty and nothing is written twice.
HeadlessPlatform::~HeadlessPlatform() {
    CloseAudio();
}

int HeadlessPlatform::CreateGameWindow(const std::string&, int, int) {
    window_ = true;
    return 0;
}

void HeadlessPlatform::DestroyGameWindow() {
    window_ = false;
}

void HeadlessPlatform::DesktopSize(int& width, int& height) {
    width = 1920;
    height = 1080;
}

bool HeadlessPlatform::PollEvent(WindowEvents& sink) {
    if (!window_) return false;
    // Pending input is served in a fixed order: focus, close box, function keys, typed characters.
    // Each entry is cleared or popped before the sink runs, so input queued from inside the sink
    // is kept.
    if (focusChange_ != 0) {
        bool gained = focusChange_ > 0;
        focusChange_ = 0;
        sink.OnFocus(gained);
        return true;
    }
    if (closeBox_) {
        closeBox_ = false;
        sink.OnCloseBox();
        return true;
    }
    if (!functionKeys_.empty()) {
        int f = functionKeys_.front();
        functionKeys_.pop_front();
        sink.OnFunctionKey(f);
        return true;
    }
    if (!typed_.empty()) {
        uint8_t c = typed_.front();
        typed_.pop_front();
        sink.OnTypedChar(c);
        return true;
    }
    return false;
}

void HeadlessPlatform::WaitEventUntil(uint64_t deadline) {
    // Virtual time: the wait ends exactly at its deadline.
    if (deadline > counter_) {
        // The callback runs before the counter moves, so it still sees the old time if it reads
        // the clock.
        RenderAudio(counter_, deadline);
        counter_ = deadline;
    }
}

void HeadlessPlatform::WaitEvent(int timeoutMs) {
    // The counter is in microseconds. A timeout of zero or less counts as 1 ms, so a loop built on
    // this wait still makes time pass.
    uint64_t to = counter_ + static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 1) * 1000;
    RenderAudio(counter_, to);
    counter_ = to;
}

bool HeadlessPlatform::OpenDisplay(int width, int height, PixelLayout layout, int, std::string&) {
    // Forgetting the previous picture and the shadow makes the first checked frame of the new
    // display a full copy.
    shown_ = nullptr;
    frame_.clear();
    shadow_.clear();
    displayWidth_ = width;
    displayHeight_ = height;
    layout_ = layout;
    return true;
}

void HeadlessPlatform::Present(const FrameView& frame) {
    if (!frame.pixels || frame.pitch <= 0 || displayHeight_ <= 0) return;
    shown_ = static_cast<const uint8_t*>(frame.pixels);
    framePitch_ = frame.pitch;
    if (!checking_) return;
    const size_t bytes = static_cast<size_t>(frame.pitch) * displayHeight_;
    const int bpp = MasksOf(layout_).bits / 8;
    ++check_.frames;
    // Changed parts need a previous picture of the same size to build on. With an empty shadow or
    // a new pitch the frame is copied in full and counted as whole, even if it was presented as
    // parts.
    if (frame.whole || shadow_.size() != bytes) {
        ++check_.whole;
        check_.changedPixels += static_cast<uint64_t>(displayWidth_) * displayHeight_;
        shadow_.assign(shown_, shown_ + bytes);
        return;
    }
    if (frame.changed.empty()) ++check_.still;
    for (const FrameRect& r : frame.changed) {
        // Parts may reach past the picture, so they are clipped before they become byte offsets.
        // Empty ones are skipped.
        const int left = std::max(r.left, 0), right = std::min(r.right, displayWidth_);
        const int top = std::max(r.top, 0), bottom = std::min(r.bottom, displayHeight_);
        if (left >= right || top >= bottom) continue;
        check_.changedPixels += static_cast<uint64_t>(right - left) * (bottom - top);
        for (int y = top; y < bottom; ++y) {
            const size_t at =
                static_cast<size_t>(y) * frame.pitch + static_cast<size_t>(left) * bpp;
            std::memcpy(shadow_.data() + at, shown_ + at, static_cast<size_t>(right - left) * bpp);
        }
    }
    if (std::memcmp(shadow_.data(), shown_, bytes) == 0) return;
    ++check_.missed;
    size_t at = 0;
    while (shadow_[at] == shown_[at]) ++at;
    // The comparison above found a difference, so the scan stops inside the buffer. With a pitch
    // of 2800 and 4 bytes per pixel, offset 5608 is row 2, column 2.
    const int y = static_cast<int>(at / frame.pitch);
    const int x = static_cast<int>(at % frame.pitch) / bpp;
    std::fprintf(stderr, "frames: frame %d differs outside its changed parts at %d,%d\n",
                 check_.frames, x, y);
    // Taking over the full picture lets the next frame be judged on its own; otherwise one missed
    // part would be reported again in later frames.
    shadow_.assign(shown_, shown_ + bytes);
}

void HeadlessPlatform::CloseDisplay() {
    if (shown_ && displayHeight_ > 0)
        frame_.assign(shown_, shown_ + static_cast<size_t>(framePitch_) * displayHeight_);
    shown_ = nullptr;
    if (checking_ && check_.frames > 0)
        std::fprintf(stderr,
                     "frames: %d presented, %d whole, %d unchanged, %d missed, %.1f %% of the "
                     "pixels changed\n",
                     check_.frames, check_.whole, check_.still, check_.missed,
                     100.0 * static_cast<double>(check_.changedPixels) /
                         (static_cast<double>(check_.frames) * displayWidth_ * displayHeight_));
}

bool HeadlessPlatform::LastFrameRgb(std::vector<uint8_t>& rgb, int& width, int& height) const {
    // The live picture is used while the display is open, and the saved copy after it closes. With
    // neither there is no frame to convert.
    const uint8_t* frame = shown_ ? shown_ : frame_.empty() ? nullptr : frame_.data();
    if (!frame) return false;
    width = displayWidth_;
    height = displayHeight_;
    LayoutMasks masks = MasksOf(layout_);
    int bpp = masks.bits / 8;
    rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = frame + static_cast<size_t>(y) * framePitch_;
        for (int x = 0; x < width; ++x) {
            uint32_t p = 0;
            if (bpp == 4)
                std::memcpy(&p, row + x * 4, 4);
            else {
                uint16_t q;
                std::memcpy(&q, row + x * 2, 2);
                p = q;
            }
            PixelToRgb(masks, p, &rgb[(static_cast<size_t>(y) * width + x) * 3]);
        }
    }
    return true;
}

uint32_t HeadlessPlatform::MouseState(int& x, int& y) {
    x = mouseX_;
    y = mouseY_;
    return buttons_;
}

void HeadlessPlatform::SetKey(int scancode, bool down) {
    if (scancode >= 0 && scancode < kScancodeCount) keys_[scancode] = down ? 1 : 0;
}

void HeadlessPlatform::SetButton(int index, bool down) {
    if (index < 0 || index > 1) return;
    if (down)
        buttons_ |= 1u << index;
    else
        buttons_ &= ~(1u << index);
}

void HeadlessPlatform::SetFocus(bool focused) {
    // Setting the same state again queues no event. One change is held at a time, so a loss and a
    // regain between two polls arrive as a single gain.
    if (focused == focused_) return;
    focused_ = focused;
    focusChange_ = focused ? 1 : -1;
}

static const char* ButtonName(MsgResult r) {
    switch (r) {
        case MsgResult::Ok:
            return "ok";
        case MsgResult::Cancel:
            return "cancel";
        case MsgResult::Yes:
            return "yes";
        case MsgResult::No:
            return "no";
    }
    return "ok";
}

MsgResult HeadlessPlatform::MessageBox(const std::string& text, const std::string& title,
                                       MsgButtons buttons, MsgIcon) {
    MsgResult answer = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel
                           ? MsgResult::Yes
                           : MsgResult::Ok;
    // Scripted answers are used up in the order they were set; once they run out, boxes get the
    // default again.
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    boxes_.push_back(title + ": " + text);
    // Message boxes of a headless run go to standard error and the log.
    std::string line = "messagebox: [" + title + "] " + text + " -> " + ButtonName(answer) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (LogFileIsOpen()) {
        bool dbg = DebugOutputEnabled();
        SetDebugOutput(false);
        LogText(line);
        SetDebugOutput(dbg);
    }
    return answer;
}

bool HeadlessPlatform::SetClipboardText(const std::string& utf8) {
    clipboard_ = utf8;
    return true;
}

bool HeadlessPlatform::GetClipboardText(std::string& utf8) {
    utf8 = clipboard_;
    // An empty clipboard reads as having no text.
    return !clipboard_.empty();
}

bool HeadlessPlatform::OpenAudio(int rate, AudioCallback callback, void* user, std::string& error) {
    if (noAudio_) {
        error = "No sound device";
        return false;
    }
    audioCallback_ = callback;
    audioUser_ = user;
    audioRate_ = rate;
    // Counting starts at the present time, so the time before opening is not rendered. At 22050
    // Hz, a counter of 2000000 starts at sample 44100.
    audioSamplesDone_ = counter_ * static_cast<uint64_t>(rate) / kFrequency;
    return true;
}

void HeadlessPlatform::RenderAudio(uint64_t, uint64_t to) {
    if (!audioCallback_ || audioRate_ <= 0) return;
    // The target comes from the absolute time, so rounding does not add up. At 22050 Hz, twenty
    // waits of 1 ms from zero give 441 samples, where rounding each one down to 22 would give 440.
    uint64_t target = to * static_cast<uint64_t>(audioRate_) / kFrequency;
    if (target <= audioSamplesDone_) return;
    size_t count = static_cast<size_t>(target - audioSamplesDone_);
    std::vector<int16_t> buf(count, 0);
    audioCallback_(audioUser_, buf.data(), static_cast<int>(count));
    audioSamplesDone_ = target;
    if (!audioPath_.empty()) audioCapture_.insert(audioCapture_.end(), buf.begin(), buf.end());
}

static void PutLe(std::ofstream& f, uint32_t v, int bytes) {
    // Shifting the bytes out lowest first gives the little-endian order of WAV on any host.
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void HeadlessPlatform::FinishAudioFile() {
    if (audioPath_.empty()) return;
    std::ofstream f(audioPath_, std::ios::binary | std::ios::trunc);
    if (!f) return;
    uint32_t dataBytes = static_cast<uint32_t>(audioCapture_.size() * 2);
    int rate = audioRate_ > 0 ? audioRate_ : 22050;
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    PutLe(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2);
    PutLe(f, 1, 2);
    PutLe(f, static_cast<uint32_t>(rate), 4);
    // Mono 16-bit means 2 bytes per sample frame, so 22050 Hz gives 44100 bytes a second.
    PutLe(f, static_cast<uint32_t>(rate) * 2, 4);
    PutLe(f, 2, 2);
    PutLe(f, 16, 2);
    f.write("data", 4);
    PutLe(f, dataBytes, 4);
    for (int16_t s : audioCapture_) PutLe(f, static_cast<uint16_t>(s), 2);
    // An empty path marks the file as written, so a later close leaves it alone.
    audioPath_.clear();
}

void HeadlessPlatform::CloseAudio() {
    FinishAudioFile();
    audioCallback_ = nullptr;
    audioUser_ = nullptr;
}

bool HeadlessPlatform::OpenWithDesktop(const std::string& target) {
    if (!os::IsOpenableTarget(target)) return false;
    // Nothing is launched in a headless run; the request is recorded and traced.
    opened_.push_back(target);
    Trace("open: %s\n", target.c_str());
    return true;
}

}  // namespace cv::platform
