// Sound effects and music: the audio manager owns the device (through our mixer), the
// samples of every sample set loaded so far, the voices playing, the music library and
// the one current module, and the sample and music volumes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cvdx/cvdx_mixer.h"
#include "cvdx/cvdx_music.h"
#include "cvutil/cvu_lifetoken.h"

namespace cv {

struct FileEntry;

// Result codes, as the sound interfaces have always reported them.
constexpr int32_t DS_OK = 0;
constexpr int32_t DSERR_UNSUPPORTED = static_cast<int32_t>(0x80004001u);
constexpr int32_t DSERR_GENERIC = static_cast<int32_t>(0x80004005u);
constexpr int32_t DSERR_NOAGGREGATION = static_cast<int32_t>(0x80040110u);
constexpr int32_t DSERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t DSERR_INVALIDPARAM = static_cast<int32_t>(0x80070057u);
constexpr int32_t DSERR_ALLOCATED = static_cast<int32_t>(0x8878000Au);
constexpr int32_t DSERR_CONTROLUNAVAIL = static_cast<int32_t>(0x8878001Eu);
constexpr int32_t DSERR_INVALIDCALL = static_cast<int32_t>(0x88780032u);
constexpr int32_t DSERR_PRIOLEVELNEEDED = static_cast<int32_t>(0x88780046u);
constexpr int32_t DSERR_BADFORMAT = static_cast<int32_t>(0x88780064u);
constexpr int32_t DSERR_NODRIVER = static_cast<int32_t>(0x88780078u);
constexpr int32_t DSERR_ALREADYINITIALIZED = static_cast<int32_t>(0x88780082u);
constexpr int32_t DSERR_BUFFERLOST = static_cast<int32_t>(0x88780096u);
constexpr int32_t DSERR_OTHERAPPHASPRIO = static_cast<int32_t>(0x887800A0u);
constexpr int32_t DSERR_UNINITIALIZED = static_cast<int32_t>(0x887800AAu);

// The description of a result code; "Unknown Error" for any other.
std::string CVDX_DSErrorText(int32_t code);

// The voice volume in hundredths of a decibel for a play at volume with the master
// sample volume: ((volume * master) >> 8) * 50 - 5000, at most 0 (and at least -10000).
int VoiceVolume(int volume, int master);

// Frequency steps of Sample::Play are this many Hz each.
constexpr int kFrequencyStepHz = 390;

// Sample names are kept to this many characters; their keys come from the whole name.
constexpr size_t kSampleNameMax = 31;

class AudioManager;

class Sample {
public:
    Sample(AudioManager& manager, std::string_view name);

    // Plays a copy of the sample: volume 0 to 255 (scaled by the master sample volume),
    // frequency in steps of 390 Hz or -1 for the sample's own rate, looping or once.
    int32_t Play(int volume, int frequency, bool loop);
    // Stops every voice of this sample.
    void Stop();
    bool IsPlaying() const;

    const std::string& Name() const { return name_; }
    uint32_t Key() const { return key_; }
    const PcmSound* Sound() const { return sound_.get(); }
    // Expires when the sample is released; tasks watch it before they play it.
    const LifeToken& Token() const { return token_; }

private:
    LifeToken token_;
    friend bool LoadWavFile(AudioManager& manager, Sample& sample, const FileEntry& entry);
    AudioManager& manager_;
    std::string name_;  // at most kSampleNameMax characters
    uint32_t key_;      // NameKey of the whole name
    std::shared_ptr<const PcmSound> sound_;
};

// Reads a WAV entry into the sample, logging the reason when it cannot.
bool LoadWavFile(AudioManager& manager, Sample& sample, const FileEntry& entry);

class AudioManager {
public:
    AudioManager() = default;
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // Opens the device and, with music enabled, the music library. DS_OK, or the code
    // of the failure (DSERR_NODRIVER without a device, DSERR_GENERIC when the music
    // library fails; samples still work then).
    int32_t Init();
    void SetMusicEnabled(bool enabled) { musicEnabled_ = enabled; }
    // False without a device: every sound call then does nothing.
    bool HasSound() const { return mixer_.IsOpen(); }

    // Loads sfx/<name>.cva, or else the WAV files of sfx/<name>/; samples already
    // loaded are kept and skipped.
    void LoadSampleSet(const std::string& name);
    // Adds one sample from a WAV entry unless one of its name exists; false when it was
    // neither there nor could be loaded.
    bool AddSample(const FileEntry& entry);
    Sample* FindSample(uint32_t key);
    // By name, lower-cased as sample look-ups are.
    Sample* FindSample(std::string_view name);
    int SampleCount() const { return static_cast<int>(samples_.size()); }

    void StopAllSamples();
    void FreeSamples();
    // Once a tick: forgets the voices that have ended.
    void Tick();
    int VoiceCount() const { return static_cast<int>(voices_.size()); }

    void SetSampleVolume(int v);
    int GetSampleVolume() const;
    void SetMusicVolume(int v);
    int GetMusicVolume() const { return musicVolume_; }

    // Music: one module at a time, path relative to the installation directory.
    bool LoadTrack(const std::string& path, bool loop);
    void PlayTrack();
    void StopTrack();
    void FreeTrack();
    bool HasTrack() const { return module_ != nullptr; }
    // The path the current module was loaded from, as given; empty without one. A
    // screen with a tune of its own loads it unless this names it already.
    const std::string& TrackPath() const { return trackPath_; }
    bool TrackPlaying() const { return module_ && module_->Playing(); }
    // Stops and releases every sample and the music (the quit action, shutdown).
    void ReleaseAllSound();

    // Releases the music, the music library and the device.
    void Shutdown();

    Mixer& GetMixer() { return mixer_; }

private:
    friend class Sample;
    struct VoiceRef {
        uint32_t key;
        uint32_t id;
    };
    void ApplyMusicVolume();

    Mixer mixer_;
    bool musicEnabled_ = true;
    int musicVolume_ = 128;
    int masterSampleVolume_ = 128;
    int pendingSampleVolume_ = 128;                 // asked for before any sample existed
    std::vector<std::unique_ptr<Sample>> samples_;  // newest first
    std::vector<VoiceRef> voices_;                  // newest first
    std::unique_ptr<CGAudio> library_;
    std::unique_ptr<MusicModule> module_;
    std::string trackPath_;
};

// The process-wide audio manager.
AudioManager& Audio();

}  // namespace cv
