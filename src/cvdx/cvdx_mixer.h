// Our mixer: the voices of the samples and one music source, added into the single
// mono 16-bit device the platform layer opens. The device's thread runs Mix; every
// change the main thread makes to voices or music happens with that thread locked out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cvdx/cvdx_wav.h"

namespace cv {

// Something that adds music into the mix. MixInto runs on the device's thread, always
// with the main thread locked out, and adds count samples into acc.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    virtual void MixInto(int32_t* acc, int count) = 0;
};

class Mixer {
public:
    static constexpr int kRate = 22050;
    static constexpr int kMaxVoices = 64;
    static constexpr int kMinFrequency = kWavMinRate;
    static constexpr int kMaxFrequency = kWavMaxRate;

    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the platform's audio device; false with its reason when there is none.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return open_; }

    // Starts a voice playing sound from its beginning; frequency in Hz (clamped to what
    // the mixer plays), volume in hundredths of a decibel (0 full, -10000 silent). 0
    // when no voice can be made (no device, no data, every voice in use).
    uint32_t AddVoice(std::shared_ptr<const PcmSound> sound, int frequency, int hundredthsDb,
                      bool loop);
    // Stops and forgets a voice.
    void RemoveVoice(uint32_t id);
    // True while a voice has not reached its end (a looping voice never does).
    bool VoicePlaying(uint32_t id) const;
    bool VoiceLooping(uint32_t id) const;
    int VoiceCount() const;

    // The music source mixed in, or none. The source must outlive its installation.
    void SetMusic(MusicSource* source);
    MusicSource* Music() const { return music_; }

    // Fills count samples: the device callback's work.
    void Mix(int16_t* out, int count);

    // Runs f with the device's thread locked out (no lock needed without a device).
    template <typename F>
    auto Locked(F&& f) const {
        struct Guard {
            const Mixer& m;
            explicit Guard(const Mixer& mixer) : m(mixer) { m.Lock(); }
            ~Guard() { m.Unlock(); }
        } guard(*this);
        return f();
    }

    static int ClampFrequency(int64_t hz);
    // Linear gain of a volume in hundredths of a decibel, clamped to -10000..0.
    static float GainFromHundredthsDb(int hundredthsDb);

private:
    struct Voice {
        uint32_t id = 0;  // 0: the slot is free
        std::shared_ptr<const PcmSound> sound;
        uint64_t position = 0;  // in source frames, 32.32 fixed point
        uint64_t step = 0;      // source frames per output sample, 32.32
        int32_t gain = 0;       // Q16
        bool loop = false;
        bool playing = false;
    };

    static void Callback(void* user, int16_t* samples, int count);
    void Lock() const;
    void Unlock() const;
    const Voice* FindVoice(uint32_t id) const;
    void MixVoice(Voice& v, int32_t* acc, int count);

    bool open_ = false;
    uint32_t nextId_ = 1;
    Voice voices_[kMaxVoices];
    MusicSource* music_ = nullptr;
};

}  // namespace cv
