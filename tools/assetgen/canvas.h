// Drawing surfaces for the generators: a cairo ARGB canvas, and the step that turns it
// into a keyed or opaque RGB texture.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "common/bmp_writer.h"

namespace cv::assetgen {

// One cairo image surface with its context. Starts fully transparent.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Pixels whose coverage is at least `threshold` (0..255) become opaque: their colour
    // is composited over `matte`, so edges darken into the matte instead of showing a
    // fringe. The rest become the colour key.
    RgbImage Keyed(uint32_t matte, int threshold = 128) const;
    // Everything composited over `background`; no key anywhere.
    RgbImage Opaque(uint32_t background) const;

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Draws an SVG file scaled to fill (0, 0, width, height) of the canvas.
bool DrawSvg(Canvas& canvas, const std::string& path, double x, double y, double width,
             double height);

// Frames stacked top to bottom; all must share one width and height.
RgbImage StackFrames(const std::vector<RgbImage>& frames);

// Small cairo helpers shared by the pictures.
void SetRgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom);
uint32_t Mix(uint32_t a, uint32_t b, double t);  // t = 0 gives a

}  // namespace cv::assetgen

namespace cv::assetgen {

// A cairo font face for a font file (kept for the run of the generator).
cairo_font_face_t* FontFace(const std::string& path);
// Lettering: text centred on (cx, baseline y), filled with a vertical gradient and
// edged with an outline of the given width (drawn under the fill).
void Lettering(cairo_t* cr, const std::string& fontPath, double size, const std::string& text,
               double cx, double y, uint32_t top, uint32_t bottom, uint32_t outline,
               double outlineWidth);

}  // namespace cv::assetgen
