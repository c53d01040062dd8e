#include "cvdx/cvdx_dd.h"

#include <cstdio>
#include <memory>

#include "cvdx/cvdx_frame.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_png.h"

namespace cv {

int ScreenWidth = 700;
int ScreenHeight = 300;
int HalfScreenWidth = 350;
int HalfScreenHeight = 150;

Surface* BackBuffer = nullptr;
Surface* BackgroundSurface = nullptr;
Surface* PanelSurface = nullptr;

namespace {
std::unique_ptr<Surface> g_back, g_background, g_panel;
bool g_ready = false;
int g_shotCounter = 0;
std::vector<platform::FrameRect> g_changed;
}  // namespace

int CVDX_InitDDraw(int width, int height, platform::PixelLayout layout, int scale) {
    ScreenWidth = width;
    ScreenHeight = height;
    HalfScreenWidth = width >> 1;
    HalfScreenHeight = height >> 1;
    g_shotCounter = 0;
    PixelFormat format = CVDX_FormatOf(layout);
    // The engine never runs without the kernels of a known layout.
    if (!CVDX_SelectPixelFormat(format)) {
        CVDX_LOG_DX_ERROR(DDERR_INVALIDPIXELFORMAT);
        return DDERR_INVALIDPIXELFORMAT;
    }
    std::string error;
    if (!platform::Installed() ||
        !platform::Get().OpenDisplay(width, height, layout, scale, error)) {
        LogMessage("Display: %s\n", error.c_str());
        CVDX_ShowDDError(DDERR_NODIRECTDRAWHW, "CVDX_InitDDraw()");
        return DDERR_NODIRECTDRAWHW;
    }
    CVDX_ResetFrameLog();  // nothing kept may be drawn into the back buffer that goes
    BackBuffer = nullptr;
    g_back = std::make_unique<Surface>(width, height, format);
    g_background = std::make_unique<Surface>(width, height, format);
    g_panel = std::make_unique<Surface>(HalfScreenWidth, HalfScreenHeight, format);
    BackBuffer = g_back.get();
    BackgroundSurface = g_background.get();
    PanelSurface = g_panel.get();
    CVDX_ResetFrameLog();
    g_ready = true;
    return DD_OK;
}

void CVDX_FreeDDraw() {
    g_ready = false;
    // The display lets go of the last frame before the back buffer goes.
    if (platform::Installed()) platform::Get().CloseDisplay();
    CVDX_ResetFrameLog();
    PanelSurface = nullptr;
    BackgroundSurface = nullptr;
    BackBuffer = nullptr;
    g_panel.reset();
    g_background.reset();
    g_back.reset();
}

bool CVDX_DisplayReady() {
    return g_ready;
}

void CVDX_Flip() {
    if (!g_ready) return;
    // The frame is finished even with nowhere to show it, so its steps are drawn and
    // the next frame's do not pile up on them.
    const FrameChanges& changes = CVDX_FinishFrame();
    if (!platform::Get().WindowExists()) return;
    const Surface& back = *BackBuffer;
    g_changed.clear();
    if (!changes.whole)
        for (const Rect& r : changes.rects) g_changed.push_back({r.left, r.top, r.right, r.bottom});
    platform::FrameView view;
    view.pixels = back.Pixels();
    view.pitch = back.Pitch();
    view.whole = changes.whole;
    view.changed = g_changed;
    platform::Get().Present(view);
}

int CVDX_RestoreSurfaces() {
    return DD_OK;
}

bool CVDX_BackBufferToRgb(std::vector<uint8_t>& rgb) {
    if (!g_ready) return false;
    CVDX_SurfaceToRgb(*BackBuffer, rgb);
    return true;
}

void CVDX_ResetScreenShotCounter(int next) {
    g_shotCounter = next;
}

void CVDX_ScreenShot() {
    char name[32];
    std::snprintf(name, sizeof name, "grab%.3i", g_shotCounter);
    ++g_shotCounter;  // a failed shot still uses up its number
    std::string raw = UserPath(std::string(name) + ".raw");
    LogMessage("==================\n");
    LogMessage("Taking screen shot\n");
    LogMessage("%s", raw.c_str());
    LogMessage("\n==================\n");
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f) {
        LogMessage("FILEERROR: could not open file %s:\n", raw.c_str());
        return;
    }
    std::vector<uint8_t> rgb;
    if (!CVDX_BackBufferToRgb(rgb)) {
        CVDX_LOG_DX_ERROR(DDERR_SURFACELOST);
        std::fclose(f);
        return;
    }
    bool written = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (std::fclose(f) != 0) written = false;
    if (!written) LogMessage("FILEERROR: could not write file %s:\n", raw.c_str());
    // Beside the raw file, a picture any viewer opens.
    std::string png = UserPath(std::string(name) + ".png");
    if (!WritePngRgb(png, ScreenWidth, ScreenHeight, rgb.data()))
        LogMessage("FILEERROR: could not write file %s:\n", png.c_str());
}

void CVDX_LogDXError(int code, const char* module, int line) {
    LogMessage("DX Error: \"%s\" %s %i\n", CVDX_DDErrorText(code).c_str(), module ? module : "",
               line);
}

void CVDX_ShowDDError(int code, const std::string& caption) {
    std::string text = CVDX_DDErrorText(code);
    if (!platform::Installed()) {
        LogMessage("[%s] %s\n", caption.c_str(), text.c_str());
        return;
    }
    platform::Get().MessageBox(text, caption, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

}  // namespace cv
