#include "cvdx/cvdx_dd.h"

#include <memory>

#include "cvutil/cvu_log.h"
#include "platform/pixel_layout.h"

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
platform::PixelLayout g_layout = platform::PixelLayout::RGB32;
bool g_ready = false;

PixelFormat FormatOf(platform::PixelLayout layout) {
    platform::LayoutMasks m = platform::MasksOf(layout);
    PixelFormat f;
    f.bits = m.bits;
    f.red = m.red;
    f.green = m.green;
    f.blue = m.blue;
    return f;
}
}  // namespace

int CVDX_InitDDraw(int width, int height, platform::PixelLayout layout, int scale) {
    ScreenWidth = width;
    ScreenHeight = height;
    HalfScreenWidth = width >> 1;
    HalfScreenHeight = height >> 1;
    g_layout = layout;
    std::string error;
    if (!platform::Get().OpenDisplay(width, height, layout, scale, error)) {
        LogMessage("Display: %s\n", error.c_str());
        return -2;
    }
    PixelFormat f = FormatOf(layout);
    g_back = std::make_unique<Surface>(width, height, f);
    g_background = std::make_unique<Surface>(width, height, f);
    g_panel = std::make_unique<Surface>(HalfScreenWidth, HalfScreenHeight, f);
    BackBuffer = g_back.get();
    BackgroundSurface = g_background.get();
    PanelSurface = g_panel.get();
    g_ready = true;
    return 0;
}

void CVDX_FreeDDraw() {
    g_ready = false;
    PanelSurface = nullptr;
    BackgroundSurface = nullptr;
    BackBuffer = nullptr;
    g_panel.reset();
    g_background.reset();
    g_back.reset();
    if (platform::Installed()) platform::Get().CloseDisplay();
}

bool CVDX_DisplayReady() { return g_ready; }

void CVDX_Flip() {
    if (!g_ready || !platform::Get().WindowExists()) return;
    platform::Get().Present(BackBuffer->Pixels(), BackBuffer->Pitch());
}

bool CVDX_BackBufferToRgb(std::vector<uint8_t>& rgb) {
    if (!g_ready) return false;
    platform::LayoutMasks m = platform::MasksOf(g_layout);
    rgb.assign(static_cast<size_t>(ScreenWidth) * ScreenHeight * 3, 0);
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* row = BackBuffer->Row(y);
        for (int x = 0; x < ScreenWidth; ++x) {
            uint32_t p = m.bits == 32 ? (row[x * 4] | row[x * 4 + 1] << 8 | row[x * 4 + 2] << 16 |
                                         static_cast<uint32_t>(row[x * 4 + 3]) << 24)
                                      : static_cast<uint32_t>(row[x * 2] | row[x * 2 + 1] << 8);
            platform::PixelToRgb(m, p, &rgb[(static_cast<size_t>(y) * ScreenWidth + x) * 3]);
        }
    }
    return true;
}

std::string CVDX_DDErrorText(int code) {
    if (code == 0) return "No error.";
    return "Unrecognized error value.";
}

}  // namespace cv
