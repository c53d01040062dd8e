#include "cvdx/cvdx_advert.h"

#include <libmng.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "cvdx/cvdx_dd.h"
#include "cvdx/cvdx_texture.h"
#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"
#include "platform/platform.h"

namespace cv {
namespace {

AdvertSprite* Owner(mng_handle h) {
    return static_cast<AdvertSprite*>(mng_get_userdata(h));
}

// libmng expects zero-filled memory from its allocator.
mng_ptr MNG_DECL Allocate(mng_size_t length) {
    return std::calloc(1, length);
}
void MNG_DECL Free(mng_ptr p, mng_size_t) {
    std::free(p);
}

mng_bool MNG_DECL OpenStreamCb(mng_handle h) {
    return Owner(h)->OpenStream() ? MNG_TRUE : MNG_FALSE;
}
mng_bool MNG_DECL CloseStreamCb(mng_handle h) {
    Owner(h)->CloseStream();
    return MNG_TRUE;
}
mng_bool MNG_DECL ReadDataCb(mng_handle h, mng_ptr buffer, mng_uint32 length, mng_uint32p read) {
    *read = Owner(h)->ReadData(buffer, length);
    return MNG_TRUE;
}
// The platform's clock: the virtual one in a headless run, so banners replay alike.
mng_uint32 MNG_DECL TickCountCb(mng_handle) {
    return platform::Installed() ? platform::Get().TickCount() : 0;
}
mng_bool MNG_DECL SetTimerCb(mng_handle h, mng_uint32 ms) {
    Owner(h)->SetTimer(ms);
    return MNG_TRUE;
}
mng_bool MNG_DECL ProcessHeaderCb(mng_handle h, mng_uint32 width, mng_uint32 height) {
    return Owner(h)->ProcessHeader(width, height) ? MNG_TRUE : MNG_FALSE;
}
mng_ptr MNG_DECL CanvasLineCb(mng_handle h, mng_uint32 line) {
    return Owner(h)->CanvasLine(line);
}
mng_bool MNG_DECL RefreshCb(mng_handle h, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
    return Owner(h)->Refresh() ? MNG_TRUE : MNG_FALSE;
}

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// FRAM: framing mode (0 to 4), subframe name up to a NUL, four change flags (0 to 2 each), then
// the delay, the timeout, the clipping (a type and four bounds) and the sync ids, each
// only when its flag is set. libmng trusts the lengths these imply. Empty when the
// chunk is well formed and sets no delay of zero.
std::string FramProblem(std::span<const uint8_t> fram) {
    // Modes beyond 4 send libmng round its frame loop for ever.
    if (!fram.empty() && fram[0] > 4) return "an unknown framing mode";
    if (fram.size() <= 1) return {};
    size_t at = 1;
    while (at < fram.size() && fram[at] != 0) ++at;
    if (at == fram.size()) return {};  // a name alone
    at += 1;
    if (fram.size() - at < 4) return "a frame definition cut short";
    const uint8_t changeDelay = fram[at], changeTimeout = fram[at + 1], changeClip = fram[at + 2],
                  changeSync = fram[at + 3];
    if (changeDelay > 2 || changeTimeout > 2 || changeClip > 2 || changeSync > 2)
        return "a frame definition of unknown kind";
    at += 4;
    const size_t fixed = (changeDelay ? 4 : 0) + (changeTimeout ? 4 : 0) + (changeClip ? 17 : 0);
    if (fram.size() - at < fixed) return "a frame definition cut short";
    if (changeDelay && Be32(fram, at) == 0) return "a frame delay of zero";
    const size_t rest = fram.size() - at - fixed;
    if (changeSync ? rest == 0 || rest % 4 != 0 : rest != 0)
        return "a frame definition of the wrong length";
    return {};
}

}  // namespace

std::string AdvertRefusal(std::span<const uint8_t> file) {
    static const uint8_t kSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Anything else is not an animation; libmng reads a PNG as one picture or refuses it.
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return {};
    // The critical chunks of the MNG-LC animation the banner shows; ancillary ones (lower
    // case first letter) are left to libmng.
    static const char* const kTaken[] = {"MHDR", "MEND", "TERM", "FRAM", "DEFI", "BACK",
                                         "IHDR", "PLTE", "IDAT", "IEND", "SAVE", "SEEK"};
    int images = 0;
    for (size_t at = 8; at < file.size();) {
        if (file.size() - at < 12) return "a chunk cut short";
        const uint32_t length = Be32(file, at);
        if (length > file.size() - at - 12) return "a chunk longer than the file";
        const std::string type(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        const auto data = file.subspan(at + 8, length);
        at += 12 + static_cast<size_t>(length);
        if (type == "MHDR") {
            if (length < 12) return "a header cut short";
            if (Be32(data, 8) == 0 || Be32(data, 8) > 1000) return "an unsupported frame rate";
        } else if (type == "FRAM") {
            if (std::string why = FramProblem(data); !why.empty()) return why;
        } else if (type == "DEFI") {
            // Only object 0, shown at once and not kept: libmng freed a kept one twice.
            if (length < 2 || data[0] != 0 || data[1] != 0) return "a stored object";
        } else if (type == "IHDR") {
            if (++images > kAdvertMaxImages) return "too many images";
            // libmng allocates each image as its header says, whatever the canvas.
            if (length < 8) return "an image header cut short";
            const uint32_t w = Be32(data, 0), h = Be32(data, 4);
            if (w < 1 || h < 1 || w > kAdvertMaxSide || h > kAdvertMaxSide)
                return "an image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels";
        } else if (!(type[0] & 0x20) && std::none_of(std::begin(kTaken), std::end(kTaken),
                                                     [&](const char* t) { return type == t; })) {
            return "an unsupported chunk (" +
                   std::string(type[0] >= 'A' && type[0] <= 'Z' ? type : "?") + ")";
        }
        // A repeating animation without a picture: libmng loops over nothing for ever.
        if (type == "MEND") return images ? std::string() : "no image";
    }
    return "no MEND chunk";
}

AdvertSprite::~AdvertSprite() {
    Release();
}

void AdvertSprite::Release() {
    if (handle_) {
        mng_handle h = static_cast<mng_handle>(handle_);
        mng_cleanup(&h);
        handle_ = nullptr;
    }
    CloseStream();
    canvas_.clear();
    canvas_.shrink_to_fit();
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

    mng_handle h = mng_initialize(this, Allocate, Free, MNG_NULL);
    if (!h) {
        LogMessage("Could not initialise MNG library for file %s\n", Printable(path).c_str());
        std::exit(1);
    }
    handle_ = h;
    const bool installed = mng_setcb_openstream(h, OpenStreamCb) == MNG_NOERROR &&
                           mng_setcb_closestream(h, CloseStreamCb) == MNG_NOERROR &&
                           mng_setcb_readdata(h, ReadDataCb) == MNG_NOERROR &&
                           mng_setcb_gettickcount(h, TickCountCb) == MNG_NOERROR &&
                           mng_setcb_settimer(h, SetTimerCb) == MNG_NOERROR &&
                           mng_setcb_processheader(h, ProcessHeaderCb) == MNG_NOERROR &&
                           mng_setcb_getcanvasline(h, CanvasLineCb) == MNG_NOERROR &&
                           mng_setcb_refresh(h, RefreshCb) == MNG_NOERROR;
    if (!installed || mng_read(h) != MNG_NOERROR || canvas_.empty()) {
        LogMessage("Could not read from mng file %s\n", Printable(fileName_).c_str());
        Release();
        fileName_.clear();
        return false;
    }
    CloseStream();  // read whole; from now on only the canvas is used
    return true;
}

bool AdvertSprite::OpenStream() {
    auto bytes = ReadWholeFile(fileName_);
    if (!bytes || bytes->size() - 1 > kAdvertMaxFileBytes) {
        LogMessage("Unable to open '%s'\n", Printable(fileName_).c_str());
        return false;
    }
    file_ = std::move(*bytes);
    file_.pop_back();  // the spare terminating byte
    if (const std::string why = AdvertRefusal(file_); !why.empty()) {
        LogMessage("MNG banner %s refused: %s\n", Printable(fileName_).c_str(),
                   Printable(why).c_str());
        file_.clear();
        return false;
    }
    filePos_ = 0;
    fileOpen_ = true;
    return true;
}

void AdvertSprite::CloseStream() {
    fileOpen_ = false;
    file_.clear();
    file_.shrink_to_fit();
    filePos_ = 0;
}

uint32_t AdvertSprite::ReadData(void* buffer, uint32_t length) {
    if (!fileOpen_ || !buffer) return 0;
    const size_t n = std::min<size_t>(length, file_.size() - filePos_);
    std::memcpy(buffer, file_.data() + filePos_, n);
    filePos_ += n;
    return static_cast<uint32_t>(n);
}

void AdvertSprite::SetTimer(uint32_t milliseconds) {
    // Counted down by the sprite manager in ticks of 30 ms.
    startDelay = static_cast<int>(std::min<uint32_t>(milliseconds / 30, 1u << 20));
}

bool AdvertSprite::ProcessHeader(uint32_t w, uint32_t h) {
    if (w < 1 || h < 1 || w > kAdvertMaxSide || h > kAdvertMaxSide) {
        LogMessage("MNG banner %s of %ux%u pixels refused\n", Printable(fileName_).c_str(), w, h);
        return false;
    }
    width = static_cast<int>(w);
    frameHeight = static_cast<int>(h);
    canvas_.assign(static_cast<size_t>(w) * h * 3, 0);
    if (mng_set_canvasstyle(static_cast<mng_handle>(handle_), MNG_CANVAS_RGB8) != MNG_NOERROR)
        return false;
    frameSurface = CVDX_CreateSurface(width, frameHeight);
    if (!frameSurface || !MakeWorkSurface()) {
        CVDX_LOG_DX_ERROR(DDERR_OUTOFMEMORY);
        frameSurface.reset();
        canvas_.clear();
        return false;
    }
    return true;
}

uint8_t* AdvertSprite::CanvasLine(uint32_t line) {
    if (canvas_.empty() || line >= static_cast<uint32_t>(frameHeight)) return nullptr;
    return canvas_.data() + static_cast<size_t>(line) * width * 3;
}

bool AdvertSprite::Refresh() {
    if (!frameSurface || canvas_.empty()) return false;
    const int result = CVDX_UploadImage(*frameSurface, canvas_.data(), width, frameHeight);
    if (result != DD_OK) {
        CVDX_LOG_DX_ERROR(result);
        return false;
    }
    ++refreshes_;
    return true;
}

void AdvertSprite::Advance() {
    if (!handle_ || finished_ || startDelay != 0) return;
    mng_handle h = static_cast<mng_handle>(handle_);
    if (displayStatus_ == MNG_NEEDTIMERWAIT) {
        displayStatus_ = mng_display_resume(h);
    } else {
        displayStatus_ = mng_display(h);
        if (displayStatus_ != MNG_NOERROR && displayStatus_ != MNG_NEEDTIMERWAIT)
            LogMessage("Error code %i while displaying MNG\n", displayStatus_);
    }
    // An animation that has run to its end keeps showing its last frame; a looping one
    // never gets here, as it always waits for its next timer.
    if (displayStatus_ != MNG_NEEDTIMERWAIT) finished_ = true;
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
