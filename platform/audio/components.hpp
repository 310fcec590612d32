#pragma once
// The sound components: clips, mixers with named dB parameters and audio
// sources. Without a sound device they keep the same state, silently.
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eb {

class AudioClip {
public:
    std::string path;
    float length = 0;      // seconds, when known
    void* chunk = nullptr; // backend sample data
    std::filesystem::path file;
    // The sound, read on first use through `audio` (a silent system reads only its length).
    // `asMusic`: played as the one music stream; any other use (a voice line,
    // an effect) is held decoded, so it plays beside the music, never in its place.
    const SoundClip& sound(AudioSystem& audio, bool asMusic = false);
    static std::shared_ptr<AudioClip> loadAsset(const std::string& path, std::string& error);

private:
    SoundClip sound_;
    const AudioSystem* loadedBy_ = nullptr;
    bool asMusic_ = false;
};

// A mixer with named dB parameters that set the level of its output groups.
class AudioMixer {
public:
    std::string path;
    // Sets the parameter and, at once, the level of its group.
    bool setFloat(const std::string& parameter, float dB);
    bool getFloat(const std::string& parameter, float& dB) const;
    struct Parameter {
        std::string name, group;
        float dB = 0;
    };
    std::vector<Parameter> parameters;
    static std::shared_ptr<AudioMixer> loadAsset(const std::string& path, std::string& error);
};

class AudioSource : public Component {
public:
    AssetRef<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    std::string output = "fx"; // mixer group: music, fx, voice
    void play();
    void stop();
    void playOneShot(const AssetRef<AudioClip>& c, float volumeScale = 1);
    bool isPlaying() const;
    // Seconds the assigned clip has played since its last start (0 when silent).
    double time() const { return player_ ? player_->playTime() : 0.0; }
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<AudioSource>& t);

    // Recorded for tests: every clip started, by path.
    std::vector<std::string> played_;
    bool playing_ = false;
    int channel_ = -1;

    // The voice in the audio system, made at the first sound; the system is
    // held so that it outlives the voice.
    std::shared_ptr<AudioSystem> audio_;
    std::unique_ptr<AudioPlayer> player_;
    AudioGroup group() const;
};

} // namespace eb
