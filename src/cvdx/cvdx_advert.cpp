#include "cvdx/cvdx_advert.h"

#include <algorithm>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"

namespace cv {

AdvertSprite::~AdvertSprite() {
    Release();
}

void AdvertSprite::Release() {
    player_ = MngPlayer();
    frameSurface.reset();
    work.reset();
}

bool AdvertSprite::Create(float x0, float y0, int depth0, uint32_t flags0,
                          const std::string& path) {
    Release();
    Begin(x0, y0, depth0, 1, flags0 | kSpriteAdvert);
    // No texture behind the banner: the canvas is converted into the frame directly.
    flags &= ~kSpriteFrameChanged;
    displayStatus_ = -1;
    finished_ = false;
    refreshes_ = 0;
    fileName_ = AdvertFileName(path);

    auto bytes = ReadWholeFile(fileName_);
    if (!bytes || bytes->size() - 1 > kAdvertMaxFileBytes) {
        LogMessage("Unable to open '%s'\n", Printable(fileName_).c_str());
        fileName_.clear();
        return false;
    }
    bytes->pop_back();  // the spare terminating byte
    if (const std::string why = player_.Load(*bytes); !why.empty()) {
        LogMessage("MNG banner %s refused: %s\n", Printable(fileName_).c_str(),
                   Printable(why).c_str());
        fileName_.clear();
        return false;
    }
    width = player_.Width();
    frameHeight = player_.Height();
    frameSurface = CVDX_CreateSurface(width, frameHeight);
    if (!frameSurface || !MakeWorkSurface()) {
        CVDX_LOG_DX_ERROR(DDERR_OUTOFMEMORY);
        Release();
        fileName_.clear();
        return false;
    }
    return true;
}

bool AdvertSprite::Refresh(const Rect& changed) {
    if (!frameSurface) return false;
    // Only the part the frame drew: the rest of the banner is as the last frame left it.
    const int result =
        CVDX_UploadImagePart(*frameSurface, player_.Canvas().data(), width, frameHeight, changed);
    if (result != DD_OK) {
        CVDX_LOG_DX_ERROR(result);
        return false;
    }
    ++refreshes_;
    return true;
}

void AdvertSprite::Advance() {
    if (!frameSurface || finished_ || startDelay != 0) return;
    const MngPlayer::Step step = player_.Next();
    if (step.drawn)
        Refresh({step.changed.left, step.changed.top, step.changed.right, step.changed.bottom});
    if (step.waitMs) {
        // Counted down by the sprite manager in ticks of 30 ms.
        startDelay = static_cast<int>(std::min<uint32_t>(*step.waitMs / 30, 1u << 20));
        displayStatus_ = kAdvertWaiting;
    } else {
        // An animation that has run to its end keeps showing its last frame.
        displayStatus_ = 0;
        finished_ = true;
    }
}

void AdvertSprite::Draw(Surface& dst) {
    Advance();
    if (flags & kSpriteBlended)
        Sprite::DrawBlended(dst);
    else
        Sprite::Draw(dst);
}

void AdvertSprite::DrawBlended(Surface& dst) {
    Advance();
    Sprite::DrawBlended(dst);
}

}  // namespace cv
