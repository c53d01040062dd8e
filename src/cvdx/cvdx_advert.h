// The advert banner: an MNG animation played by MngPlayer into an RGB canvas and shown as
// a screen-fixed sprite. Its frame timer is the sprite's start delay, so the animation
// advances in whole ticks of the main loop and repeats exactly in a headless run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cvdx/cvdx_sprite.h"
#include "cvutil/cvu_mng.h"

namespace cv {

// Set on every banner sprite.
constexpr uint32_t kSpriteAdvert = 0x2000000;

// Banners larger than this are refused: the size comes from a received file.
constexpr int kAdvertMaxSide = kMngMaxSide;
// And so is a file larger than this.
constexpr size_t kAdvertMaxFileBytes = 16u << 20;

// DisplayStatus() while the next frame waits for its timer.
constexpr int kAdvertWaiting = 15;

class AdvertSprite : public Sprite {
public:
    AdvertSprite() = default;
    ~AdvertSprite() override;

    // path: the banner's file without its ".mng"; only the file's own name is lower-cased,
    // the folders leading to it are taken as they are. The whole file is read and decoded
    // here; false (logged) when it cannot be.
    bool Create(float x, float y, int depth, uint32_t flags, const std::string& path);

    void Draw(Surface& dst) override;
    void DrawBlended(Surface& dst) override;

    // -1 before the first frame, kAdvertWaiting while the animation goes on, 0 once it
    // has shown its last frame.
    int DisplayStatus() const { return displayStatus_; }
    // Frames shown so far.
    int Refreshes() const { return refreshes_; }
    const std::string& FileName() const { return fileName_; }
    // The picture as last shown: rows top to bottom, 3 bytes (R, G, B) a pixel.
    std::span<const uint8_t> Canvas() const { return player_.Canvas(); }

private:
    void Release();
    void Advance();
    bool Refresh(const Rect& changed);

    MngPlayer player_;
    int displayStatus_ = -1;
    bool finished_ = false;  // the animation has shown its last frame
    int refreshes_ = 0;
    std::string fileName_;
};

}  // namespace cv
