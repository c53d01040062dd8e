// A bounded player of the MNG-LC animations the advert banner shows: MHDR, TERM, FRAM
// (framing modes 1 to 4, interframe delays), DEFI (object 0 at a place), BACK, and
// embedded PNG images (IHDR .. IEND, decoded by libpng). A single PNG file plays as one
// frame. Everything else critical (LOOP, stored objects, clipping, JNG, Delta-PNG) is
// refused, as are bad CRCs, truncated chunks and anything past the limits below. All
// images are decoded when the file is loaded, so playing costs no more than drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cv {

constexpr int kMngMaxSide = 2048;           // canvas and each image, in pixels
constexpr int kMngMaxImages = 4096;         // images, and so frames, in one file
constexpr int64_t kMngMaxPixels = 8 << 20;  // pixels decoded in all, and drawn in one pass
// The canvas is converted for the screen at every frame: at most 36 times the console's
// banner area.
constexpr int64_t kMngMaxCanvasPixels = 1 << 20;

class MngPlayer {
public:
    // Reads the whole animation; empty when it can be played, else what is wrong.
    std::string Load(std::span<const uint8_t> file);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows top to bottom, 3 bytes (R, G, B) a pixel; black before the first frame.
    std::span<const uint8_t> Canvas() const { return canvas_; }

    struct Area {
        int left = 0, top = 0, right = 0, bottom = 0;  // half-open
    };
    struct Step {
        bool drawn = false;              // the canvas changed and is to be shown
        Area changed;                    // the part of the canvas that did
        std::optional<uint32_t> waitMs;  // before the next step; empty: the animation ended
    };
    // Composes the next frame onto the canvas (one frame at most, never more).
    Step Next();

private:
    struct Image {
        int x = 0, y = 0, w = 0, h = 0;  // the part inside the canvas
        std::vector<uint8_t> rgba;       // w * h pixels
    };
    struct Frame {
        bool clear = false;  // the background (black) first
        std::vector<Image> layers;
        uint32_t delayMs = 0;
    };
    enum class Phase { Frames, First, Cease, Ended };

    std::string LoadMng(std::span<const uint8_t> file);
    Area Draw(const Frame& f);  // returns the part drawn
    Area Whole() const { return {0, 0, width_, height_}; }
    bool Visible(const Frame& f) const;
    uint32_t EndOfPassWait() const;

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> canvas_;
    std::vector<Frame> frames_;
    // TERM: what follows the last frame.
    uint8_t termAction_ = 0, afterIterations_ = 0;
    uint32_t termDelayMs_ = 0;
    uint32_t iterations_ = 1;
    size_t next_ = 0;
    uint32_t pass_ = 0;
    Phase phase_ = Phase::Ended;
};

}  // namespace cv
