#include "cvdx/cvdx_sound.h"

#include <algorithm>

#include "cvutil/cvu_file.h"
#include "cvutil/cvu_log.h"
#include "cvutil/cvu_namekey.h"
#include "cvutil/cvu_paths.h"
#include "cvutil/cvu_text.h"

namespace cv {
namespace {

// A set name becomes part of a file pattern and a folder: no separators, wildcards or
// parent steps.
bool IsPlainSetName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == '*' || c == '?') return false;
    return true;
}

}  // namespace

std::string CVDX_DSErrorText(int32_t code) {
    switch (code) {
        case DS_OK:
            return "The request completed successfully.";
        case DSERR_UNSUPPORTED:
            return "The function called is not supported at this time.";
        case DSERR_GENERIC:
            return "An undetermined error occurred inside the DirectSound subsystem.";
        case DSERR_NOAGGREGATION:
            return "The object does not support aggregation.";
        case DSERR_OUTOFMEMORY:
            return "The DirectSound subsystem could not allocate sufficient memory to complete "
                   "the caller's request.";
        case DSERR_INVALIDPARAM:
            return "An invalid parameter was passed to the returning function.";
        case DSERR_ALLOCATED:
            return "The request failed because resources, such as a priority level, were "
                   "already in use by another caller.";
        case DSERR_CONTROLUNAVAIL:
            return "The control (volume, pan, and so forth) requested by the caller is not "
                   "available.";
        case DSERR_INVALIDCALL:
            return "This function is not valid for the current state of this object.";
        case DSERR_PRIOLEVELNEEDED:
            return "The caller does not have the priority level required for the function to "
                   "succeed.";
        case DSERR_BADFORMAT:
            return "The specified wave format is not supported.";
        case DSERR_NODRIVER:
            return "No sound driver is available for use.";
        case DSERR_ALREADYINITIALIZED:
            return "The object is already initialized.";
        case DSERR_BUFFERLOST:
            return "The buffer memory has been lost and must be restored.";
        case DSERR_OTHERAPPHASPRIO:
            return "Another application has a higher priority level, preventing this call from "
                   "succeeding";
        case DSERR_UNINITIALIZED:
            return "The IDirectSound_Initialize method has not been called or has not been "
                   "called successfully before other methods were called.";
        default:
            return "Unknown Error";
    }
}

int VoiceVolume(int volume, int master) {
    int64_t product = (static_cast<int64_t>(volume) * master) >> 8;
    int64_t v = product * 50 - 5000;
    return static_cast<int>(std::clamp<int64_t>(v, -10000, 0));
}

// ---------------------------------------------------------------------------------------

Sample::Sample(AudioManager& manager, std::string_view name)
    : manager_(manager), name_(name.substr(0, kSampleNameMax)), key_(NameKey(name)) {}

int32_t Sample::Play(int volume, int frequency, bool loop) {
    if (!manager_.HasSound() || !sound_) return DSERR_UNINITIALIZED;
    // -1 keeps the sample's own rate; so does 0, which the sound buffers always took as
    // "the original frequency".
    int64_t hz = (frequency == -1 || frequency == 0)
                     ? sound_->rate
                     : static_cast<int64_t>(frequency) * kFrequencyStepHz;
    uint32_t id = manager_.mixer_.AddVoice(sound_, Mixer::ClampFrequency(hz),
                                           VoiceVolume(volume, manager_.GetSampleVolume()), loop);
    if (id == 0) return DSERR_ALLOCATED;  // no copy, so no voice
    manager_.voices_.insert(manager_.voices_.begin(), {key_, id});
    return DS_OK;
}

void Sample::Stop() {
    auto& voices = manager_.voices_;
    for (auto it = voices.begin(); it != voices.end();) {
        if (it->key == key_) {
            manager_.mixer_.RemoveVoice(it->id);
            it = voices.erase(it);
        } else {
            ++it;
        }
    }
}

bool Sample::IsPlaying() const {
    for (const auto& v : manager_.voices_)
        if (v.key == key_ && manager_.mixer_.VoicePlaying(v.id)) return true;
    return false;
}

bool LoadWavFile(AudioManager&, Sample& sample, const FileEntry& entry) {
    PcmSound pcm;
    WavStatus status = ReadWav(entry.Bytes(), pcm);
    if (status == WavStatus::CannotOpen) {
        LogMessage("RETURNING : LoadWavFile - Could not open file %s.\n",
                   Printable(entry.name).c_str());
        return false;
    }
    if (status != WavStatus::Ok) {
        LogMessage("RETURNING : LoadWavFile - %s\n", WavStatusText(status));
        return false;
    }
    if (pcm.samples.empty()) {
        LogMessage("CreateSoundBuffer failed on file '%s'\n", Printable(entry.name).c_str());
        return false;
    }
    sample.sound_ = std::make_shared<const PcmSound>(std::move(pcm));
    return true;
}

// ---------------------------------------------------------------------------------------

AudioManager::~AudioManager() {
    voices_.clear();
    module_.reset();
    library_.reset();
    mixer_.Close();
}

int32_t AudioManager::Init() {
    if (HasSound()) return DSERR_ALREADYINITIALIZED;
    LogMessage("Creating DirectSound Object\n");
    std::string reason;
    if (!mixer_.Open(reason)) {
        LogMessage("%s\n", CVDX_DSErrorText(DSERR_NODRIVER).c_str());
        LogMessage("Audio device: %s\n", reason.c_str());
        return DSERR_NODRIVER;
    }
    // The device is opened in the primary format: 22050 Hz, 16-bit, mono.
    LogMessage("Creating Primary Sound Buffer\n");
    LogMessage("Setting Buffer Format\n");
    SetSampleVolume(128);
    musicVolume_ = 128;

    if (!musicEnabled_) {
        LogMessage("Sound Initialisation Complete\n");
        return DS_OK;
    }
    LogMessage("Creating GAudio Object\n");
    library_ = std::make_unique<CGAudio>();
    if (library_->init(mixer_, Mixer::kRate, 0)) {
        LogMessage("Sound Initialisation Complete\n");
        return DS_OK;
    }
    LogMessage("GAudio Failed to Initialise :%s\n", library_->getLastErrorString().c_str());
    library_.reset();
    return DSERR_GENERIC;
}

void AudioManager::LoadSampleSet(const std::string& name) {
    if (!HasSound()) {
        LogMessage("Could not create sample, no sound device\n");
        return;
    }
    LogMessage("Loading sample set %s ", Printable(name).c_str());
    FileSet set;
    if (IsPlainSetName(name)) {
        if (set.AddFiles(BasePath("sfx\\"), name + ".cva") == 0)
            set.AddFiles(BasePath("sfx\\" + name + "\\"), "*.wav");
    }
    const int files = set.Count();
    for (FileEntry* e = set.First(); e; e = set.Next()) AddSample(*e);
    set.Clear();
    // Also when nothing was found, so that the line is ended.
    LogMessage(" %i samples loaded OK\n", files);
}

bool AudioManager::AddSample(const FileEntry& entry) {
    std::string_view name = entry.name;
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    if (FindSample(NameKey(name))) return true;
    auto sample = std::make_unique<Sample>(*this, name);
    if (!LoadWavFile(*this, *sample, entry)) {
        LogMessage("Could not load file %s\n", Printable(sample->Name()).c_str());
        return false;
    }
    const bool first = samples_.empty();
    samples_.insert(samples_.begin(), std::move(sample));
    // A volume asked for before any sample existed (a profile chosen at start-up) takes
    // effect now.
    if (first) masterSampleVolume_ = pendingSampleVolume_;
    LogMessage(".");
    return true;
}

Sample* AudioManager::FindSample(uint32_t key) {
    if (key == 0) return nullptr;
    for (auto& s : samples_)
        if (s->Key() == key) return s.get();
    return nullptr;
}

Sample* AudioManager::FindSample(std::string_view name) {
    return FindSample(NameKeyLower(name));
}

void AudioManager::StopAllSamples() {
    for (const auto& v : voices_) mixer_.RemoveVoice(v.id);
    voices_.clear();
}

void AudioManager::FreeSamples() {
    StopAllSamples();
    samples_.clear();
}

void AudioManager::Tick() {
    if (samples_.empty()) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (!mixer_.VoicePlaying(it->id) && !mixer_.VoiceLooping(it->id)) {
            mixer_.RemoveVoice(it->id);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioManager::SetSampleVolume(int v) {
    if (v < 0 || v > 255) return;
    pendingSampleVolume_ = v;
    if (!samples_.empty()) masterSampleVolume_ = v;
}

int AudioManager::GetSampleVolume() const {
    return samples_.empty() ? 128 : masterSampleVolume_;
}

void AudioManager::SetMusicVolume(int v) {
    if (v < 0 || v > 255) return;
    musicVolume_ = v;
    ApplyMusicVolume();
}

void AudioManager::ApplyMusicVolume() {
    if (module_) module_->SetVolume(static_cast<float>(musicVolume_) / 255.0f);
}

bool AudioManager::LoadTrack(const std::string& path, bool loop) {
    LogMessage("Loading XM track %s\n", Printable(path).c_str());
    if (!HasSound() || !library_ || !musicEnabled_) return false;
    FreeTrack();  // one module at a time
    ModuleDescription description;
    description.path = BasePath(path);
    description.loop = loop;
    if (library_->getSoundClass(description, module_)) {
        trackPath_ = path;
        LogMessage("Done Loading Track\n");
        return true;
    }
    LogMessage("Error loading XM Track %s: %s\n", Printable(description.path).c_str(),
               Printable(library_->getLastErrorString()).c_str());
    return false;
}

void AudioManager::PlayTrack() {
    if (!module_ || !library_ || !musicEnabled_) return;
    module_->Start();
    ApplyMusicVolume();
}

void AudioManager::StopTrack() {
    if (module_) module_->Stop();
}

void AudioManager::FreeTrack() {
    if (!module_) return;
    module_->Release();
    module_.reset();
    trackPath_.clear();
}

void AudioManager::ReleaseAllSound() {
    FreeSamples();
    StopTrack();
    FreeTrack();
}

void AudioManager::Shutdown() {
    if (module_) {
        LogMessage("Freeing Tracker...");
        module_->Stop();
        FreeTrack();
        LogMessage("Done\n");
    }
    if (library_) {
        LogMessage("Freeing GAudio...");
        library_.reset();
        LogMessage("Done\n");
    }
    if (HasSound()) {
        voices_.clear();
        LogMessage("Freeing Primary DSound Buffer...");
        LogMessage("Done\n");
        LogMessage("Freeing DirectSound Object...");
        mixer_.Close();
        LogMessage("Done\n");
    }
}

AudioManager& Audio() {
    static AudioManager manager;
    return manager;
}

}  // namespace cv
