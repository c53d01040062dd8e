// The display: back buffer, background and panel surfaces, the pixel-layout kernels,
// blits and fills, presenting frames, screen shots and the display's error texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cvdx/cvdx_ddcodes.h"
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

// Magenta 0xFF00FF in the display's pixel layout: the transparent colour of every
// keyed picture.
extern uint32_t ColourKey;

// 16-bit layouts: entry i is the 8-bit intensity i placed into the channel's field.
extern uint16_t RedTable[256];
extern uint16_t GreenTable[256];
extern uint16_t BlueTable[256];

// Kernels of the display's layout, chosen once (CVDX_SelectPixelFormat).
using CVDXLineConverterFn = void (*)(const uint8_t* rgb, void* dst, int count);
using CVDXPixelConverterFn = void (*)(uint32_t colour, void* dst);
using CVDXPutPixelFn = void (*)(Surface& surface, int x, int y, uint32_t colour);
using CVDXGetPixelFn = uint32_t (*)(const Surface& surface, int x, int y);
// No rectangle: the whole source; no point: (0, 0). The part that does not fit either
// surface is left out.
using CVDXAdditiveBlitFn = void (*)(const Surface& src, const Rect* srcRect, Surface& dst,
                                    const Point* dstPoint);
using CVDXAlphaBlitFn = void (*)(const Surface& src, const Rect* srcRect, Surface& dst,
                                 const Point* dstPoint, int opacity);

extern CVDXLineConverterFn CVDXLineConverter;    // n R,G,B triplets to n pixels
extern CVDXPixelConverterFn CVDXPixelConverter;  // one 0xRRGGBB colour to one pixel
extern CVDXPutPixelFn CVDXPutPixel;              // ignores points outside the surface
extern CVDXGetPixelFn CVDXGetPixel;              // raw pixel; 0 outside the surface
extern CVDXAdditiveBlitFn CVDXAdditiveBlit;
extern CVDXAlphaBlitFn CVDXAlphaBlit;

// Recognises one of the six layouts by bit count and exact masks and installs its
// kernels, channel tables and ColourKey. False (nothing changed) for any other format.
bool CVDX_SelectPixelFormat(const PixelFormat& format);
PixelFormat CVDX_FormatOf(platform::PixelLayout layout);
// The format installed by the last successful selection.
const PixelFormat& CVDX_DisplayFormat();

// One 0xRRGGBB colour as a pixel of the display's layout.
uint32_t CVDX_ColourToPixel(uint32_t colour);

// 0 on success, else a DirectDraw code (CVDX_DDErrorText). Opens the window's display
// at the given layout and scale (0: the largest that fits).
int CVDX_InitDDraw(int width, int height, platform::PixelLayout layout, int scale);
void CVDX_FreeDDraw();
bool CVDX_DisplayReady();

// Presents the back buffer in the window.
void CVDX_Flip();
// Software surfaces are never lost; kept for the flip's recovery path.
int CVDX_RestoreSurfaces();

// Writes grabNNN.raw (RGB rows, no header) and grabNNN.png of the back buffer into the
// user directory; the number counts up from 000 in every run, also over failed shots.
void CVDX_ScreenShot();
// Sets the number of the next screen shot (tests).
void CVDX_ResetScreenShotCounter(int next = 0);

// The back buffer as RGB rows (true colours of its layout).
bool CVDX_BackBufferToRgb(std::vector<uint8_t>& rgb);
// Any surface as RGB rows, each channel widened to its full range.
void CVDX_SurfaceToRgb(const Surface& surface, std::vector<uint8_t>& rgb);

// A surface of the display's format (black, no colour key).
std::unique_ptr<Surface> CVDX_CreateSurface(int width, int height);

// Blit flags.
constexpr uint32_t kBltKeySrc = 1;  // skip source pixels equal to the source colour key

// Copies src (srcRect, or all of it) onto dst (dstRect, or the source size at 0, 0),
// stretching by nearest neighbour when the sizes differ, clipped to dst. DDERR_INVALIDRECT
// for a source rectangle outside src or an inverted one, DDERR_INVALIDPIXELFORMAT when
// the formats differ, DDERR_COLORKEYNOTSET for a keyed blit from an unkeyed surface.
int CVDX_Blt(Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
             uint32_t flags = 0);
// What CVDX_Blt would answer for these arguments, without drawing.
int CVDX_CheckBlt(const Surface& dst, const Rect* dstRect, const Surface& src, const Rect* srcRect,
                  uint32_t flags = 0);
// Same size blit with its top-left corner at (x, y).
int CVDX_BltAt(Surface& dst, int x, int y, const Surface& src, const Rect* srcRect = nullptr,
               uint32_t flags = 0);
// Fills rect (or the whole surface), clipped, with a raw pixel value.
int CVDX_ColourFill(Surface& dst, const Rect* rect, uint32_t pixel);

// Text for a display error code ("Unrecognized error value." for unknown ones).
std::string CVDX_DDErrorText(int code);
// Logs "DX Error: \"%s\" %s %i\n" with the code's text, the module and the line.
void CVDX_LogDXError(int code, const char* module, int line);
// A message box with the code's text, the caption and the error icon.
void CVDX_ShowDDError(int code, const std::string& caption);

// The source file's name without its folders, for CVDX_LogDXError.
constexpr const char* CVDX_ModuleName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

}  // namespace cv

#define CVDX_LOG_DX_ERROR(code) \
    ::cv::CVDX_LogDXError((code), ::cv::CVDX_ModuleName(__FILE__), __LINE__)
