// The display: back buffer, background and panel surfaces, and presenting frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvdx/cvdx_surface.h"
#include "platform/platform.h"

namespace cv {

extern int ScreenWidth;
extern int ScreenHeight;
extern int HalfScreenWidth;
extern int HalfScreenHeight;

extern Surface* BackBuffer;
extern Surface* BackgroundSurface;
extern Surface* PanelSurface;

// 0 on success; a negative error code otherwise (see CVDX_DDErrorText).
int CVDX_InitDDraw(int width, int height, platform::PixelLayout layout, int scale);
void CVDX_FreeDDraw();
bool CVDX_DisplayReady();

// Presents the back buffer in the window.
void CVDX_Flip();

// The back buffer as RGB rows (true colours of its layout).
bool CVDX_BackBufferToRgb(std::vector<uint8_t>& rgb);

// Text for a display error code.
std::string CVDX_DDErrorText(int code);

}  // namespace cv
