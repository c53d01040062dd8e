// Tracker music: the CGAudio-shaped library interface the audio manager uses, played by
// libxmp and rendered into our mixer. One CGAudio makes modules; each module is one
// loaded XM file that starts, stops, follows a volume from 0.0 to 1.0 and is released.
#pragma once

#include <memory>
#include <string>

#include "cvdx/cvdx_mixer.h"

namespace cv {

// What a module is loaded from.
struct ModuleDescription {
    std::string path;   // the file, as the platform names it
    bool loop = false;  // start again at the end, else fall silent
};

class MusicModule : public MusicSource {
public:
    ~MusicModule() override;
    MusicModule(const MusicModule&) = delete;
    MusicModule& operator=(const MusicModule&) = delete;

    // Plays from the beginning (again, after a stop or the end).
    void Start();
    void Stop();
    // Takes the module out of the mix and frees the player; the object stays only to be
    // deleted.
    void Release();
    void SetVolume(float volume);  // 0.0 to 1.0, clamped

    float Volume() const { return volume_; }
    // True from Start until Stop, or until a non-looping module has ended.
    bool Playing() const;
    bool Loops() const { return loop_; }

    void MixInto(int32_t* acc, int count) override;

private:
    friend class CGAudio;
    MusicModule(Mixer& mixer, void* context, int rate, bool loop);

    Mixer& mixer_;
    void* context_;  // the libxmp player context
    int rate_;
    bool loop_;
    bool playing_ = false;
    bool started_ = false;  // the player is running (xmp_start_player was called)
    float volume_ = 1.0f;
};

class CGAudio {
public:
    CGAudio() = default;
    ~CGAudio() = default;
    CGAudio(const CGAudio&) = delete;
    CGAudio& operator=(const CGAudio&) = delete;

    // Renders at rate into mixer. True on success; the reason is kept otherwise.
    bool init(Mixer& mixer, int rate, int flags);
    // Loads the module of the description; true with out set on success.
    bool getSoundClass(const ModuleDescription& description, std::unique_ptr<MusicModule>& out);
    const std::string& getLastErrorString() const { return error_; }

private:
    Mixer* mixer_ = nullptr;
    int rate_ = 0;
    std::string error_;
};

}  // namespace cv
