// MNG-LC output: a looping animation of opaque 8-bit RGB PNG images. The first frame
// covers the whole picture; each later one is a patch placed over the last (framing
// mode 1 keeps the canvas between frames), so only what moves is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cv::mng {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// One PNG datastream (signature included) of an RGB image; empty on failure.
std::vector<uint8_t> EncodePng(const Frame& f);

// One frame of the animation: an image and where its top-left corner goes.
struct Layer {
    Frame image;
    int x = 0, y = 0;
};

// MHDR, TERM (repeat for ever), FRAM (framing mode 1, the delay for every frame), then
// for each layer a DEFI with its place and its PNG chunks, and MEND. The first layer
// must cover the whole width x height; empty on failure.
std::vector<uint8_t> EncodeMng(const std::vector<Layer>& layers, int width, int height,
                               uint32_t delayMs);

// The part of an image inside a rectangle.
Frame Crop(const Frame& f, int x, int y, int w, int h);

}  // namespace cv::mng
