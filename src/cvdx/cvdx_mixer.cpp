#include "cvdx/cvdx_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace cv {

Mixer::~Mixer() {
    Close();
}

bool Mixer::Open(std::string& error) {
    if (open_) return true;
    if (!platform::Installed()) {
        error = "no platform layer";
        return false;
    }
    if (!platform::Get().OpenAudio(kRate, &Mixer::Callback, this, error)) return false;
    open_ = true;
    return true;
}

void Mixer::Close() {
    if (!open_) return;
    // The device is gone after this, so nothing is left to lock out.
    if (platform::Installed()) platform::Get().CloseAudio();
    open_ = false;
    for (auto& v : voices_) v = Voice();
    music_ = nullptr;
}

void Mixer::Lock() const {
    if (open_ && platform::Installed()) platform::Get().LockAudio();
}

void Mixer::Unlock() const {
    if (open_ && platform::Installed()) platform::Get().UnlockAudio();
}

int Mixer::ClampFrequency(int64_t hz) {
    return static_cast<int>(std::clamp<int64_t>(hz, kMinFrequency, kMaxFrequency));
}

float Mixer::GainFromHundredthsDb(int hundredthsDb) {
    int v = std::clamp(hundredthsDb, -10000, 0);
    if (v <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, v / 2000.0));
}

uint32_t Mixer::AddVoice(std::shared_ptr<const PcmSound> sound, int frequency, int hundredthsDb,
                         bool loop) {
    if (!open_ || !sound || sound->samples.empty()) return 0;
    Voice v;
    v.sound = std::move(sound);
    v.step = (static_cast<uint64_t>(ClampFrequency(frequency)) << 32) / kRate;
    v.gain = static_cast<int32_t>(std::lround(GainFromHundredthsDb(hundredthsDb) * 65536.0f));
    v.loop = loop;
    v.playing = true;
    return Locked([&]() -> uint32_t {
        for (auto& slot : voices_) {
            if (slot.id != 0) continue;
            v.id = nextId_++;
            if (nextId_ == 0) nextId_ = 1;
            slot = std::move(v);
            return slot.id;
        }
        return 0;
    });
}

void Mixer::RemoveVoice(uint32_t id) {
    if (id == 0) return;
    std::shared_ptr<const PcmSound> last;  // released after the lock, off the device thread
    Locked([&] {
        for (auto& slot : voices_) {
            if (slot.id != id) continue;
            last = std::move(slot.sound);
            slot = Voice();
        }
    });
}

const Mixer::Voice* Mixer::FindVoice(uint32_t id) const {
    if (id == 0) return nullptr;
    for (const auto& slot : voices_)
        if (slot.id == id) return &slot;
    return nullptr;
}

bool Mixer::VoicePlaying(uint32_t id) const {
    return Locked([&] {
        const Voice* v = FindVoice(id);
        return v && v->playing;
    });
}

bool Mixer::VoiceLooping(uint32_t id) const {
    return Locked([&] {
        const Voice* v = FindVoice(id);
        return v && v->playing && v->loop;
    });
}

int Mixer::VoiceCount() const {
    return Locked([&] {
        return static_cast<int>(std::count_if(std::begin(voices_), std::end(voices_),
                                              [](const Voice& v) { return v.id; }));
    });
}

void Mixer::SetMusic(MusicSource* source) {
    Locked([&] { music_ = source; });
}

void Mixer::Callback(void* user, int16_t* samples, int count) {
    static_cast<Mixer*>(user)->Mix(samples, count);
}

void Mixer::MixVoice(Voice& v, int32_t* acc, int count) {
    const std::vector<int16_t>& s = v.sound->samples;
    const uint64_t n = s.size();
    const uint64_t length = n << 32;
    for (int i = 0; i < count; ++i) {
        if (v.position >= length) {
            if (!v.loop) {
                v.playing = false;
                return;
            }
            v.position %= length;
        }
        const size_t at = static_cast<size_t>(v.position >> 32);
        const int32_t a = s[at];
        const int32_t b = at + 1 < n ? s[at + 1] : (v.loop ? s[0] : a);
        const int32_t frac = static_cast<int32_t>((v.position >> 16) & 0xFFFF);
        // The step between neighbours spans up to 65535, so the product needs 64 bits.
        const int32_t value = a + static_cast<int32_t>((int64_t{b - a} * frac) >> 16);
        acc[i] += (value * v.gain) >> 16;
        v.position += v.step;
    }
}

void Mixer::Mix(int16_t* out, int count) {
    constexpr int kBlock = 512;
    int32_t acc[kBlock];
    while (count > 0) {
        const int n = std::min(count, kBlock);
        std::fill(acc, acc + n, 0);
        for (auto& v : voices_)
            if (v.id != 0 && v.playing) MixVoice(v, acc, n);
        if (music_) music_->MixInto(acc, n);
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], -32768, 32767));
        out += n;
        count -= n;
    }
}

}  // namespace cv
