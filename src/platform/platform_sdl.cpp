// The desktop backend on SDL2.
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "cvutil/cvu_log.h"
#include "osutil/osutil.h"
#include "platform/frame_scale.h"
#include "platform/platform.h"

namespace cv::platform {

namespace {

// The 888 formats are 32 bits wide in SDL, with 8 bits unused, so they match the 32-bit layouts.
// The return after the switch covers a value outside the enum.
Uint32 SdlFormatOf(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::RGB32:
            return SDL_PIXELFORMAT_RGB888;
        case PixelLayout::BGR32:
            return SDL_PIXELFORMAT_BGR888;
        case PixelLayout::RGB565:
            return SDL_PIXELFORMAT_RGB565;
        case PixelLayout::BGR565:
            return SDL_PIXELFORMAT_BGR565;
        case PixelLayout::RGB555:
            return SDL_PIXELFORMAT_RGB555;
        case PixelLayout::BGR555:
            return SDL_PIXELFORMAT_BGR555;
    }
    return SDL_PIXELFORMAT_RGB888;
}

// The pair SDL hands back to the trampoline. It must outlive the open device, because the audio
// thread reads it through a plain pointer.
struct AudioBridge {
    AudioCallback callback = nullptr;
    void* user = nullptr;
};

// SDL gives the length in bytes, the callback wants samples: 2048 bytes are 1024 mono samples. The
// buffer is zeroed first, so a missing callback, or one that fills only a part, leaves silence
// there.
void SDLCALL AudioTrampoline(void* userdata, Uint8* stream, int len) {
    auto* bridge = static_cast<AudioBridge*>(userdata);
    std::memset(stream, 0, static_cast<size_t>(len));
    if (bridge->callback)
        bridge->callback(bridge->user, reinterpret_cast<int16_t*>(stream), len / 2);
}

// A modal box blocks the thread that shows it, and SIGTERM must still end the game at
// once. So the box is shown by a child process in a process group of its own, while
// this process waits for it and watches for the termination request; on one, the box
// is taken down and the caller gets the default answer. Returns the button id, or -1.
int ShowBoxInChild(const SDL_MessageBoxData& box) {
    pid_t child = ::fork();
    // Without a child the box is shown in this process, and a termination request is then seen
    // only after the user closes it.
    if (child < 0) {
        int hit = -1;
        return SDL_ShowMessageBox(&box, &hit) == 0 ? hit : -1;
    }
    // The inherited handlers would merely set a flag in the child's own memory, so the default
    // actions are restored to let a signal end the box. Parent and child both call setpgid, so the
    // group is set up whichever of them runs first.
    if (child == 0) {
        ::setpgid(0, 0);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        int hit = -1;
        // The exit status carries the answer. Button ids are MsgResult values from 0 to 3, which
        // leaves 255 free to mean that no button was chosen. _exit is used so that the child does
        // not run the exit handlers or flush the stdio buffers it copied from the parent.
        if (SDL_ShowMessageBox(&box, &hit) != 0 || hit < 0) ::_exit(255);
        ::_exit(hit);
    }
    ::setpgid(child, child);
    int status = 0;
    for (;;) {
        pid_t w = ::waitpid(child, &status, WNOHANG);
        if (w == child) break;
        // An interrupted call is tried again; after any other error there is no status to collect,
        // so the caller gets no answer.
        if (w < 0 && errno != EINTR) return -1;
        if (TerminationRequested()) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // The child has been reaped by the blocking waitpid above, so no zombie stays behind.
            return -1;
        }
        // The pause keeps the loop from spinning, and it bounds how long an answer or a
        // termination request goes unnoticed to about 50 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A child ended by a signal has no exit status to read, so it counts as no answer, like 255.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// Divides rounding down, for a positive b. Plain division rounds toward zero, which would put a
// pointer one pixel left of the window into column 0: -1 / 2 is 0, while this gives -((1 + 1) / 2)
// = -1.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Drives one SDL window and shows frames by one of two routes that OpenDisplay picks: with a
// texture they go through a renderer, without one straight to the window's surface. Picture
// coordinates times scale_ are window coordinates, for drawing and, in reverse, for the mouse.
// PollEvent sets damaged_ when the window may have lost its content, and the next Present then
// sends the whole picture.
class SdlPlatform : public Platform {
public:
    ~SdlPlatform() override {
        // Users go before what they use: the audio device stops calling back first, then the
        // texture and renderer go before their window, and SDL itself shuts down last.
        CloseAudio();
        CloseDisplay();
        DestroyGameWindow();
        SDL_Quit();
    }

    bool Headless() const override { return false; }

    int CreateGameWindow(const std::string& title, int width, int height) override {
        // The hints must be set before SDL_Init. The first leaves SIGINT and SIGTERM to the
        // program's own handlers, where SDL would otherwise turn them into quit events. The second
        // stops SDL from adding a quit event when the last window is closed, so a click on the
        // close box reaches the sink as OnCloseBox alone.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            LogMessage("SDL: %s\n", SDL_GetError());
            return 1;
        }
        width_ = width;
        height_ = height;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_SHOWN);
        if (!window_) {
            LogMessage("SDL: %s\n", SDL_GetError());
            return 2;
        }
        // Typed characters come from SDL_TEXTINPUT events, which SDL sends only while text input
        // is on.
        SDL_StartTextInput();
        return 0;
    }

    void DestroyGameWindow() override {
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
    }

    bool WindowExists() const override { return window_ != nullptr; }

    void DesktopSize(int& width, int& height) override {
        // The preset size stands in when SDL cannot report the usable area, which is the display
        // without panels and docks. Before the window exists, display 0 is asked.
        SDL_Rect r{0, 0, 1024, 768};
        int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &r);
        width = r.w;
        height = r.h;
    }

    bool PollEvent(WindowEvents& sink) override {
        SDL_Event e;
        if (!SDL_PollEvent(&e)) return false;
        switch (e.type) {
            case SDL_QUIT:
                sink.OnWindowGone();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        sink.OnCloseBox();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        sink.OnMinimised(true);
                        break;
                    // A window coming back may have lost its pixels, and an unchanged frame would
                    // send nothing, so the whole picture is requested.
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        damaged_ = true;
                        sink.OnMinimised(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        sink.OnFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        sink.OnFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        // Moving the window from here can raise another moved event. That one
                        // finds the position already corrected and changes nothing, so the
                        // exchange ends.
                        KeepOnDesktop();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        damaged_ = true;
                        break;
                    default:
                        break;
                }
                break;
            // A reset can lose the texture's content, so uploading just the changed parts would
            // leave the rest of it undefined.
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                damaged_ = true;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;  // one screenshot or music toggle per press
                if (e.key.keysym.sym == SDLK_F8) sink.OnFunctionKey(8);
                if (e.key.keysym.sym == SDLK_F11) sink.OnFunctionKey(11);
                if (e.key.keysym.sym == SDLK_F12) sink.OnFunctionKey(12);
                // KMOD_ALT covers the left and the right Alt key.
                if (e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT)) sink.OnCloseBox();
                break;
            case SDL_TEXTINPUT: {
                const unsigned char* t = reinterpret_cast<const unsigned char*>(e.text.text);
                // Only single-byte characters reach the game; wider ones are dropped.
                if (t[0] != 0 && t[0] < 0x80) {
                    // In UTF-8 each byte of a wider character is 0x80 or more, so the byte test
                    // drops such a character completely. The bytes 61 C3 A9 pass on only 61, the
                    // letter a.
                    for (const unsigned char* p = t; *p; ++p)
                        if (*p < 0x80) sink.OnTypedChar(*p);
                }
                break;
            }
            default:
                break;
        }
        // Ignored events count as handled too, so a caller that loops until false empties the
        // whole queue.
        return true;
    }

    void WaitEventUntil(uint64_t deadline) override {
        const uint64_t freq = SDL_GetPerformanceFrequency();
        const uint64_t now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        // One wait in the event queue, rounded up to the millisecond so that it ends
        // past the deadline: waking early costs another look at the display's socket
        // and another wait. The main loop keeps its ticks on their schedule, so the
        // fraction of a millisecond does not add up.
        const uint64_t ms = ((deadline - now) * 1000 + freq - 1) / freq;
        // The null event leaves what arrived in the queue for PollEvent. With a counter of
        // 1000000000 per second and 1200000 counts left, ms is 2. The cap of 1000 keeps the value
        // within an int; for a later deadline the call returns early and the caller has to wait
        // again.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint64_t>(ms, 1000)));
    }

    // As no event is taken out here, PollEvent still finds the one that ended the wait.
    void WaitEvent(int timeoutMs) override { SDL_WaitEventTimeout(nullptr, timeoutMs); }

    uint64_t PerfCounter() override { return SDL_GetPerformanceCounter(); }
    uint64_t PerfFrequency() override { return SDL_GetPerformanceFrequency(); }
    uint32_t TickCount() override { return SDL_GetTicks(); }

    bool OpenDisplay(int width, int height, PixelLayout layout, int scale,
                     std::string& error) override {
        if (!window_) {
            error = "no window";
            return false;
        }
        // Takes the largest factor up to 3 that leaves 16 pixels spare across and 64 down. For
        // 700x300 on a usable area of 1920x1040 that is the least of 3, 1904 / 700 = 2 and 976 /
        // 300 = 3, so 2. A desktop too small for the picture still gets 1.
        if (scale <= 0) {
            int dw = 0, dh = 0;
            DesktopSize(dw, dh);
            scale = std::max(1, std::min({3, (dw - 16) / width, (dh - 64) / height}));
        }
        // A requested factor is limited as well: 5 becomes 3.
        scale_ = std::clamp(scale, 1, 3);
        width_ = width;
        height_ = height;
        format_ = SdlFormatOf(layout);
        SDL_SetWindowSize(window_, width * scale_, height * scale_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        damaged_ = true;
        // The frame is composed in software. By default the changed parts are scaled
        // straight into the window's own surface (shared memory on X11) and only those
        // parts are sent: no texture, no second copy, no scaling of what did not change.
        // CV_RENDERER=software keeps SDL's software renderer (a texture scaled by SDL),
        // CV_RENDERER=accelerated asks for the GPU to scale it.
        // No GL behind the window's surface or a software renderer: on desktops without
        // a GPU driver that is a rasteriser running on the CPU (llvmpipe).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const std::string choice = os::GetEnv("CV_RENDERER");
        if (choice != "software" && choice != "accelerated") {
            // Returning here leaves texture_ null, which is how Present knows to draw on the
            // window surface.
            if (SDL_GetWindowSurface(window_)) return true;
            LogMessage("SDL: no window surface (%s); using a renderer\n", SDL_GetError());
        }
        // "0" asks for nearest-pixel scaling, which keeps enlarged pixels sharp. SDL reads the
        // hint when a texture is created, so it has to be set before that.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        if (choice == "accelerated")
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        // Each step runs only if there is no renderer yet: the accelerated one if it was asked
        // for, then software, then whatever SDL offers.
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            error = SDL_GetError();
            return false;
        }
        // The texture has the size of the unscaled picture; the enlargement happens when it is
        // copied to the window.
        texture_ =
            SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) {
            error = SDL_GetError();
            return false;
        }
        return true;
    }

    void Present(const FrameView& frame) override {
        if (!window_ || !frame.pixels || frame.pitch <= 0) return;
        const FrameRect all{0, 0, width_, height_};
        std::span<const FrameRect> parts = frame.changed;
        // After damage the caller's list of changes is not enough, even when it is empty, because
        // the window no longer holds the previous frame.
        if (frame.whole || damaged_) parts = std::span<const FrameRect>(&all, 1);
        if (parts.empty()) return;  // nothing changed: nothing to send
        const auto* pixels = static_cast<const uint8_t*>(frame.pixels);
        bool shown = texture_ ? PresentThroughRenderer(pixels, frame.pitch, parts)
                              : PresentOnWindowSurface(pixels, frame.pitch, parts);
        // A failed present leaves the window marked as damaged. The next frame is then sent whole,
        // and the parts that did not arrive are not lost.
        damaged_ = !shown;
    }

    void CloseDisplay() override {
        // The texture belongs to the renderer, so it goes first. Clearing both pointers lets the
        // destructor call this again after an explicit close.
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        texture_ = nullptr;
        renderer_ = nullptr;
    }

    void ShowSystemCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    const uint8_t* KeyState() override {
        int n = 0;
        const Uint8* s = SDL_GetKeyboardState(&n);
        // SDL's array may be shorter than kScancodeCount, so the rest must read as not pressed.
        // The returned buffer is the same on every call and is refreshed only by the next one.
        std::memset(keys_, 0, sizeof keys_);
        std::memcpy(keys_, s, static_cast<size_t>(std::min(n, kScancodeCount)));
        return keys_;
    }

    uint32_t MouseState(int& x, int& y) override {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        // The global position is used so that the pointer can still be followed outside the
        // window. With the window at 100, the pointer at 95 and a scale of 2, x is FloorDiv(-5, 2)
        // = -3.
        Uint32 b = SDL_GetGlobalMouseState(&gx, &gy);
        if (window_) SDL_GetWindowPosition(window_, &wx, &wy);
        x = FloorDiv(gx - wx, scale_);
        y = FloorDiv(gy - wy, scale_);
        uint32_t out = 0;
        if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) out |= 1;
        if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) out |= 2;
        return out;
    }

    bool HasFocus() override {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
    }

    MsgResult MessageBox(const std::string& text, const std::string& title, MsgButtons buttons,
                         MsgIcon icon) override {
        // Three is the most buttons any case adds. Each button id is the numeric value of its
        // MsgResult, so the id that comes back can be cast straight to the answer.
        SDL_MessageBoxButtonData data[3];
        int n = 0;
        auto add = [&](MsgResult r, const char* label, Uint32 flags) {
            data[n].flags = flags;
            data[n].buttonid = static_cast<int>(r);
            data[n].text = label;
            ++n;
        };
        const Uint32 ret = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        const Uint32 esc = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        switch (buttons) {
            case MsgButtons::Ok:
                // A lone button takes both keys, so Return and Escape both close the box.
                add(MsgResult::Ok, "OK", ret | esc);
                break;
            case MsgButtons::OkCancel:
                add(MsgResult::Ok, "OK", ret);
                add(MsgResult::Cancel, "Cancel", esc);
                break;
            case MsgButtons::YesNo:
                add(MsgResult::Yes, "Yes", ret);
                add(MsgResult::No, "No", esc);
                break;
            case MsgButtons::YesNoCancel:
                add(MsgResult::Yes, "Yes", ret);
                add(MsgResult::No, "No", 0);
                add(MsgResult::Cancel, "Cancel", esc);
                break;
        }
        Uint32 flags = icon == MsgIcon::Error     ? SDL_MESSAGEBOX_ERROR
                       : icon == MsgIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        // The box only points at the strings and the button array. They live until this call
        // returns, and the forked child works on its own copy of them.
        SDL_MessageBoxData box{};
        box.flags = flags;
        box.window = window_;
        box.title = title.c_str();
        box.message = text.c_str();
        box.numbuttons = n;
        box.buttons = data;
        // Without an answer the caller gets the most cautious choice the box offers: No for
        // yes/no, Cancel where there is a Cancel button, and Ok only if nothing else exists.
        MsgResult fallback = buttons == MsgButtons::Ok      ? MsgResult::Ok
                             : buttons == MsgButtons::YesNo ? MsgResult::No
                                                            : MsgResult::Cancel;
        int hit = ShowBoxInChild(box);
        // No answer may mean that the box was never seen, so its text goes to standard error.
        if (hit < 0) {
            std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
            return fallback;
        }
        return static_cast<MsgResult>(hit);
    }

    bool SetClipboardText(const std::string& utf8) override {
        return SDL_SetClipboardText(utf8.c_str()) == 0;
    }

    bool GetClipboardText(std::string& utf8) override {
        if (!SDL_HasClipboardText()) return false;
        char* t = SDL_GetClipboardText();
        if (!t) return false;
        // The text is copied before SDL's own buffer is released, which must be done with
        // SDL_free.
        utf8 = t;
        SDL_free(t);
        return true;
    }

    bool OpenAudio(int rate, AudioCallback callback, void* user, std::string& error) override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        // The bridge is filled before the device is opened, because the audio thread may read it
        // as soon as playback starts.
        bridge_.callback = callback;
        bridge_.user = user;
        SDL_AudioSpec want{}, have{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = AudioTrampoline;
        want.userdata = &bridge_;
        // The final 0 allows no deviation from the requested format. SDL converts for the hardware
        // if needed, so the callback can rely on mono 16-bit samples at the given rate, and the
        // obtained format need not be looked at.
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio_ == 0) {
            error = SDL_GetError();
            // Undoes the SDL_InitSubSystem above, as CloseAudio does nothing for a device that
            // never opened.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens devices paused; the callback starts running from here.
        SDL_PauseAudioDevice(audio_, 0);
        return true;
    }

    void LockAudio() override {
        // While the lock is held SDL does not run the callback, so state shared with the audio
        // thread can be changed.
        if (audio_) SDL_LockAudioDevice(audio_);
    }
    void UnlockAudio() override {
        if (audio_) SDL_UnlockAudioDevice(audio_);
    }
    void CloseAudio() override {
        if (audio_) {
            // The device is closed before its subsystem is released. A zero id makes a second call
            // do nothing, so the subsystem is released once for each successful open.
            SDL_CloseAudioDevice(audio_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        audio_ = 0;
    }

    bool OpenWithDesktop(const std::string& target) override {
        return os::LaunchDesktopOpener(target);
    }

private:
    // The parts, clipped to the picture and to the window, as rectangles of the window.
    void ScaledParts(std::span<const FrameRect> parts, int windowW, int windowH) {
        // Only scaled_ is emptied here; both callers empty clipped_ first. The two lists must stay
        // in step, since the same index names one part in picture pixels and in window pixels.
        scaled_.clear();
        for (const FrameRect& p : parts) {
            FrameRect r{std::max(p.left, 0), std::max(p.top, 0),
                        std::min({p.right, width_, windowW / scale_}),
                        std::min({p.bottom, height_, windowH / scale_})};
            if (r.left >= r.right || r.top >= r.bottom) continue;
            clipped_.push_back(r);
            // A part from 10,5 to 20,8 at scale 2 becomes position 20,10 with size 20x6.
            scaled_.push_back({r.left * scale_, r.top * scale_, (r.right - r.left) * scale_,
                               (r.bottom - r.top) * scale_});
        }
    }

    bool PresentOnWindowSurface(const uint8_t* pixels, int pitch,
                                std::span<const FrameRect> parts) {
        SDL_Surface* ws = SDL_GetWindowSurface(window_);  // a new one after a resize
        if (!ws) return false;
        clipped_.clear();
        ScaledParts(parts, ws->w, ws->h);
        // If clipping leaves nothing visible, the frame counts as shown and the window is not
        // marked as damaged.
        if (scaled_.empty()) return true;
        const int bpp = SDL_BYTESPERPIXEL(format_);
        // Copying without conversion needs the same pixel format on both sides and a pixel size of
        // 2 or 4 bytes.
        if (ws->format->format == format_ && (bpp == 2 || bpp == 4)) {
            // Our own whole-number scaling, straight into the window's memory.
            if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return false;
            for (const FrameRect& r : clipped_)
                ScalePart(pixels, pitch, static_cast<uint8_t*>(ws->pixels), ws->pitch, bpp, r,
                          scale_);
            if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
        } else {
            // Another layout than the desktop's: SDL converts while it scales.
            SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint8_t*>(pixels), width_, height_, bpp * 8, pitch, format_);
            if (!src) return false;
            for (size_t i = 0; i < clipped_.size(); ++i) {
                const FrameRect& r = clipped_[i];
                SDL_Rect from{r.left, r.top, r.right - r.left, r.bottom - r.top};
                // SDL_BlitScaled takes its target rectangle as writable, so it gets a copy;
                // scaled_ must stay intact for the update call below.
                SDL_Rect to = scaled_[i];
                SDL_BlitScaled(src, &from, ws, &to);
            }
            // This frees only the wrapper: the surface was made around the caller's pixels, which
            // stay the caller's.
            SDL_FreeSurface(src);
        }
        // Drawing into the surface shows nothing by itself; this call sends the listed rectangles
        // to the screen.
        return SDL_UpdateWindowSurfaceRects(window_, scaled_.data(),
                                            static_cast<int>(scaled_.size())) == 0;
    }

    bool PresentThroughRenderer(const uint8_t* pixels, int pitch,
                                std::span<const FrameRect> parts) {
        clipped_.clear();
        // Passing the scaled picture size makes the window limit equal to the picture limit, so
        // parts are clipped to the picture alone.
        ScaledParts(parts, width_ * scale_, height_ * scale_);
        const int bpp = SDL_BYTESPERPIXEL(format_);
        // Only the changed parts are uploaded, since the texture keeps the rest from earlier
        // frames. A part at row 2, column 3 with a pitch of 2800 and 4 bytes per pixel starts at
        // byte 5612.
        for (const FrameRect& r : clipped_) {
            SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            SDL_UpdateTexture(
                texture_, &area,
                pixels + static_cast<size_t>(r.top) * pitch + static_cast<size_t>(r.left) * bpp,
                pitch);
        }
        // A renderer's back buffer is undefined after a present: the whole window again.
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Keeps the window's frame on the desktop when it is dragged off an edge.
    void KeepOnDesktop() {
        if (!window_) return;
        int x = 0, y = 0, w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        DesktopSize(dw, dh);
        // On each axis the near edge is tested first. With a desktop 1920 wide, a window 700 wide
        // at x 1300 would end at 2000, so it moves to 1219. A window larger than the desktop
        // settles at 0, which keeps its top left corner in view.
        int nx = x, ny = y;
        if (x < 0)
            nx = 0;
        else if (x + w >= dw - 1)
            nx = std::max(0, dw - 1 - w);
        if (y < 0)
            ny = 0;
        else if (y + h >= dh - 1)
            ny = std::max(0, dh - 1 - h);
        // Moving only on a real change stops the moved events from triggering each other.
        if (nx != x || ny != y) SDL_SetWindowPosition(window_, nx, ny);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // 0 means that no device is open.
    SDL_AudioDeviceID audio_ = 0;
    // SDL holds this member's address while the device is open, so the object must stay where it
    // is.
    AudioBridge bridge_;
    Uint32 format_ = SDL_PIXELFORMAT_RGB888;
    // Both lists are members so that their memory is reused from frame to frame.
    std::vector<FrameRect> clipped_;
    std::vector<SDL_Rect> scaled_;
    bool damaged_ = true;  // the window lost what it showed: the next frame goes whole
    // Width and height are in picture pixels; the window is scale_ times as large.
    int width_ = 700, height_ = 300, scale_ = 1;
    uint8_t keys_[kScancodeCount] = {};
};

}  // namespace

std::unique_ptr<Platform> CreateDesktopPlatform() {
    return std::make_unique<SdlPlatform>();
}

}  // namespace cv::platform
