// The advert banner: an MNG animation decoded by libmng into an RGB canvas and shown as
// a screen-fixed sprite. Its frame timer is the sprite's start delay, so the animation
// advances in whole ticks of the main loop and repeats exactly in a headless run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cvdx/cvdx_sprite.h"

namespace cv {

// Set on every banner sprite.
constexpr uint32_t kSpriteAdvert = 0x2000000;

// Banners larger than this are refused: the size comes from a received file.
constexpr int kAdvertMaxSide = 2048;
// And so is a file larger than this.
constexpr size_t kAdvertMaxFileBytes = 16u << 20;
// And one of more images than this.
constexpr int kAdvertMaxImages = 4096;

// Why libmng must not be given this MNG file, or empty (also for any file not an MNG).
// Malformed MNGs make libmng loop for ever, allocate gigabytes or free memory twice, so
// the banner takes only the MNG-LC subset it needs: no LOOP or other complex chunk, no
// stored object, known framing modes with well-formed frame definitions, at most 1000
// ticks a second and no frame delay of zero, images no larger than a canvas may be,
// every chunk inside the file.
std::string AdvertRefusal(std::span<const uint8_t> file);

class AdvertSprite : public Sprite {
public:
    AdvertSprite() = default;
    ~AdvertSprite() override;

    // path: the banner's file without its ".mng"; only the file's own name is lower-cased,
    // the folders leading to it are taken as they are. The whole file is read and decoded
    // up to its first frame here; false (logged) when it cannot be.
    bool Create(float x, float y, int depth, uint32_t flags, const std::string& path);

    void Draw(Surface& dst) override;
    void DrawBlended(Surface& dst) override;

    // Last result of starting or resuming the display (15: waiting for its timer).
    int DisplayStatus() const { return displayStatus_; }
    // Frames libmng has completed so far.
    int Refreshes() const { return refreshes_; }
    const std::string& FileName() const { return fileName_; }
    // The picture as last shown: rows top to bottom, 3 bytes (R, G, B) a pixel.
    std::span<const uint8_t> Canvas() const { return canvas_; }

    // libmng's callbacks reach the sprite through these.
    bool OpenStream();
    void CloseStream();
    uint32_t ReadData(void* buffer, uint32_t length);
    void SetTimer(uint32_t milliseconds);
    bool ProcessHeader(uint32_t width, uint32_t height);
    uint8_t* CanvasLine(uint32_t line);
    bool Refresh();

private:
    void Release();
    void Advance();

    void* handle_ = nullptr;  // mng_handle
    int displayStatus_ = -1;  // -1: the display was never started
    bool finished_ = false;   // a non-looping animation has shown its last frame
    int refreshes_ = 0;
    std::string fileName_;
    std::vector<uint8_t> file_;  // the file's bytes while libmng reads them
    size_t filePos_ = 0;
    bool fileOpen_ = false;
    std::vector<uint8_t> canvas_;
};

}  // namespace cv
