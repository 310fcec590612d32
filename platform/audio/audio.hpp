#pragma once
// Sound through the platform's mixer (audio/mixer.hpp): clips, sources that play them, and output groups
// ("music", "fx", "voice") whose levels are set in decibels through named
// mixer parameters. Without an audio device everything keeps working and keeps
// the same state, only silently.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eb::mixer {
struct Chunk;
struct Music;
} // namespace eb::mixer

namespace eb {

enum class AudioGroup : std::uint8_t { Music, Fx, Voice };
inline constexpr int kAudioGroupCount = 3;
const char* audioGroupName(AudioGroup g);
std::optional<AudioGroup> parseAudioGroup(std::string_view name);

inline constexpr float kSilentDb = -80.0f;
// 10^(dB/20), with kSilentDb and below exactly 0.
float dbToLinear(float db);

// A WAV file's length in seconds from its header; 0 when it is not one.
float wavSeconds(const std::filesystem::path& file);
// An Ogg Vorbis or Opus file's length in seconds from its first and last
// pages, without decoding; 0 when it is not one or no page ends a packet.
float oggSeconds(std::string_view bytes);

// The last stage of the mix: a peak limiter with an instant attack and a
// smooth release, so that many sounds at once duck together instead of
// clipping. Runs on the mixer's float output, which does not clip by itself.
struct MixLimiter {
    float ceiling = 0.891f; // -1 dBFS
    float releaseSeconds = 0.15f;
    float gain = 1;
    // Interleaved samples, in place.
    void process(float* samples, int frames, int channels, int rate);
};

struct SoundClipData;
using SoundClip = std::shared_ptr<const SoundClipData>;

struct AudioConfig {
    bool enabled = true; // false: never touch the device (headless runs)
    int frequency = 48000;
    int channels = 32; // simultaneous sounds
};

class AudioPlayer;

class AudioSystem {
public:
    AudioSystem() = default;
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Opens the device. When there is none, logs one warning and runs silent;
    // returns whether sound is really heard. Opened after sounds were started
    // silently, those still playing carry on, heard (music at its place).
    bool init(const AudioConfig& config = {});
    void shutdown();
    bool hasDevice() const { return device_; }
    // A mixer runs (on the device or the dummy driver); clips then carry samples.
    bool live() const { return mixerOpen_; }
    // Holds every sound where it is (the game is suspended), or carries on.
    void pause(bool paused);
    bool paused() const { return paused_; }

    // WAV or OGG below the resource root. `stream` clips (music) are decoded
    // while they play instead of up front; one plays at a time. A missing or
    // unreadable file gives an empty clip and one warning per path.
    void setRoot(std::filesystem::path root) { root_ = std::move(root); }
    SoundClip loadClip(std::string_view path, bool stream = false);

    // Mixer parameters: name -> group, value in dB. The defaults are
    // "MusicVolume", "FxVolume" and "VoiceVolume".
    void exposeParameter(std::string name, AudioGroup group);
    // False (with a warning) for a parameter nobody exposed.
    bool setParameter(std::string_view name, float db);
    std::optional<float> parameter(std::string_view name) const;
    float groupLevelDb(AudioGroup g) const { return groupDb_[static_cast<int>(g)]; }
    float groupGain(AudioGroup g) const { return dbToLinear(groupLevelDb(g)); }

    // A clip made from decoded samples, interleaved 16-bit stereo (a video's sound).
    SoundClip clipFromSamples(std::string name, const std::vector<std::int16_t>& stereo, int rate);
    // Lowers every sound of the game's groups by `db` (0 gives them back); the overlay is not lowered.
    void setDuck(float db);
    float duckDb() const { return duckDb_; }
    // One sound over everything, in no group and never ducked (an advertisement's).
    void playOverlay(const SoundClip& clip);
    void stopOverlay();
    // The overlay held where it is (its advertisement paused), and its level (0 mutes it).
    void pauseOverlay(bool paused);
    void setOverlayVolume(float volume) { setVolume(overlay_, volume); }
    bool overlayPaused() const { return overlayPaused_; }

    // Once per frame: the silent clock and finished sounds.
    void update(float dt);

    // Sounds started since the last clear, for tests.
    struct Played {
        std::string clip;
        AudioGroup group;
        bool loop, oneShot;
    };
    const std::vector<Played>& played() const { return played_; }
    // Sounds playing now.
    std::size_t voices() const { return voices_.size(); }
    void clearPlayed() { played_.clear(); }

private:
    friend class AudioPlayer;
    using VoiceId = std::uint64_t;
    struct Voice {
        VoiceId id = 0;
        int channel = -1; // -1: the music stream, or silent
        SoundClip clip;
        AudioGroup group = AudioGroup::Fx;
        float volume = 1;
        bool loop = false;
        float remaining = 0;  // silent clock, seconds
        bool overlay = false; // an advertisement's sound: in no group, never ducked
        double elapsed = 0;   // seconds played since the start, loops included
    };
    VoiceId start(const SoundClip& clip, AudioGroup group, float volume, bool loop, bool oneShot);
    void stop(VoiceId id);
    bool playing(VoiceId id) const;
    void setVolume(VoiceId id, float volume);
    float outputVolume(VoiceId id) const;
    double elapsed(VoiceId id) const;
    void apply(const Voice& v) const;
    int freeChannel() const;
    // Starts the voice on the mixer; false when there is no room or no samples.
    bool begin(Voice& v);
    bool readSamples(SoundClipData& clip);
    void carryOver(std::unordered_map<std::string, SoundClip> loaded, std::vector<Voice> waiting);

    bool device_ = false, mixerOpen_ = false, paused_ = false;
    MixLimiter limiter_; // touched only on the mixer's thread once the mixer runs
    int rate_ = 0, outChannels_ = 0;
    int channels_ = 0;
    static void postMix(void* self, unsigned char* stream, int bytes);
    std::filesystem::path root_;
    std::unordered_map<std::string, SoundClip> clips_;
    std::unordered_set<std::string> warned_;
    std::map<std::string, AudioGroup, std::less<>> parameters_{
        {"MusicVolume", AudioGroup::Music}, {"FxVolume", AudioGroup::Fx}, {"VoiceVolume", AudioGroup::Voice}};
    float groupDb_[kAudioGroupCount] = {0, 0, 0};
    float duckDb_ = 0;
    VoiceId overlay_ = 0;
    bool overlayPaused_ = false;
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    std::vector<Played> played_;
};

// One sound emitter: an assigned clip played from its start (restarting what it
// was playing), and clips played once over whatever is playing. Its sounds stop
// when it goes; the AudioSystem must outlive it.
class AudioPlayer {
public:
    explicit AudioPlayer(AudioSystem& system, AudioGroup group = AudioGroup::Fx);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setClip(SoundClip clip) { clip_ = std::move(clip); }
    const SoundClip& clip() const { return clip_; }
    void setGroup(AudioGroup g) { group_ = g; }
    AudioGroup group() const { return group_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    // 0..1, times the group's level.
    void setVolume(float volume);
    float volume() const { return volume_; }

    void play();
    void playOneShot(const SoundClip& clip, float volumeScale = 1);
    void stop();            // the assigned clip and every one-shot
    bool isPlaying() const; // the assigned clip
    // What reaches the mixer for the assigned clip, 0..1 (0 when not playing).
    float outputVolume() const;
    // Seconds the assigned clip has played since it last started from its
    // start, loops included (a restart sets it back to 0).
    double playTime() const;

private:
    AudioSystem& system_;
    SoundClip clip_;
    AudioGroup group_;
    bool loop_ = false;
    float volume_ = 1;
    AudioSystem::VoiceId main_ = 0;
    std::vector<AudioSystem::VoiceId> shots_;
};

struct SoundClipData {
    std::string name;
    float seconds = 0; // 0 when unknown (a streamed clip without a device)
    bool stream = false;
    mixer::Chunk* chunk = nullptr;
    mixer::Music* music = nullptr;
    ~SoundClipData();
};

} // namespace eb
