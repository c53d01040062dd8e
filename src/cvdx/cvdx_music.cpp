#include "cvdx/cvdx_music.h"

#include <xmp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace cv {
namespace {

xmp_context Ctx(void* c) {
    return static_cast<xmp_context>(c);
}

std::string LoadErrorText(int code) {
    switch (-code) {
        case XMP_ERROR_FORMAT:
            return "Unsupported module format";
        case XMP_ERROR_LOAD:
            return "Error loading the module file";
        case XMP_ERROR_DEPACK:
            return "Error unpacking the module file";
        case XMP_ERROR_SYSTEM:
            return std::string("System error: ") + std::strerror(xmp_syserrno());
        case XMP_ERROR_INVALID:
            return "Invalid module description";
        default:
            return "Internal error of the module player";
    }
}

}  // namespace

MusicModule::MusicModule(Mixer& mixer, void* context, int rate, bool loop)
    : mixer_(mixer), context_(context), rate_(rate), loop_(loop) {}

MusicModule::~MusicModule() {
    Release();
}

void MusicModule::Start() {
    if (!context_) return;
    mixer_.SetMusic(this);
    mixer_.Locked([&] {
        if (started_) xmp_end_player(Ctx(context_));
        started_ = xmp_start_player(Ctx(context_), rate_, XMP_FORMAT_MONO) == 0;
        if (started_) xmp_play_buffer(Ctx(context_), nullptr, 0, 0);  // fresh buffering state
        playing_ = started_;
    });
}

void MusicModule::Stop() {
    if (!context_) return;
    mixer_.Locked([&] {
        if (started_) xmp_end_player(Ctx(context_));
        started_ = false;
        playing_ = false;
    });
}

void MusicModule::Release() {
    if (!context_) return;
    if (mixer_.Music() == this) mixer_.SetMusic(nullptr);
    // Out of the mix now: the device's thread no longer reaches the context.
    if (started_) xmp_end_player(Ctx(context_));
    xmp_release_module(Ctx(context_));
    xmp_free_context(Ctx(context_));
    context_ = nullptr;
    started_ = playing_ = false;
}

void MusicModule::SetVolume(float volume) {
    if (!(volume >= 0.0f)) volume = 0.0f;  // NaN too
    volume = std::min(volume, 1.0f);
    mixer_.Locked([&] { volume_ = volume; });
}

bool MusicModule::Playing() const {
    return mixer_.Locked([&] { return playing_; });
}

void MusicModule::MixInto(int32_t* acc, int count) {
    if (!playing_ || !context_) return;
    constexpr int kChunk = 1024;
    int16_t buffer[kChunk];
    const int32_t gain = static_cast<int32_t>(std::lround(volume_ * 65536.0f));
    while (count > 0 && playing_) {
        const int n = std::min(count, kChunk);
        // A non-looping module stops when its loop counter first reaches 1; the rest of
        // the buffer is then silence.
        int r = xmp_play_buffer(Ctx(context_), buffer, n * 2, loop_ ? 0 : 1);
        if (r != 0) {
            playing_ = false;
            if (r != -XMP_END) break;
        }
        if (gain != 0)
            for (int i = 0; i < n; ++i) acc[i] += (buffer[i] * gain) >> 16;
        acc += n;
        count -= n;
    }
}

bool CGAudio::init(Mixer& mixer, int rate, int) {
    if (rate < 8000 || rate > 48000) {
        error_ = "Unsupported sample rate";
        return false;
    }
    mixer_ = &mixer;
    rate_ = rate;
    error_.clear();
    return true;
}

bool CGAudio::getSoundClass(const ModuleDescription& description,
                            std::unique_ptr<MusicModule>& out) {
    if (!mixer_) {
        error_ = "The audio library is not initialised";
        return false;
    }
    xmp_context c = xmp_create_context();
    if (!c) {
        error_ = "Out of memory";
        return false;
    }
    int r = xmp_load_module(c, description.path.c_str());
    if (r != 0) {
        error_ = LoadErrorText(r);
        xmp_free_context(c);
        return false;
    }
    out.reset(new MusicModule(*mixer_, c, rate_, description.loop));
    error_.clear();
    return true;
}

}  // namespace cv
