/*
 * Turns clip paths into sounding voices and keeps a list of what is playing, on the mixer or on a
 * silent clock when no mixer is open. A clip is loaded once into a cache, start() makes a numbered
 * voice from it, begin() gives that voice a channel or the music stream, and update() drops voices
 * that have ended. The level of a voice is its own volume times its group's gain and the duck,
 * worked out in apply(), so whatever changes one of these must call apply() again. The limiter
 * runs last, over the finished mix. AudioPlayer is a thin owner of voice ids on top of this.
 */
#include "platform/audio/audio.hpp"

#include "platform/audio/mixer.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/resources.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace eb {

const char* audioGroupName(AudioGroup g) {
    switch (g) {
    case AudioGroup::Music:
        return "music";
    case AudioGroup::Fx:
        return "fx";
    case AudioGroup::Voice:
        return "voice";
    }
    return "fx";
}

std::optional<AudioGroup> parseAudioGroup(std::string_view name) {
    for (AudioGroup g : {AudioGroup::Music, AudioGroup::Fx, AudioGroup::Voice})
        if (name == audioGroupName(g)) return g;
    return std::nullopt;
}

float dbToLinear(float db) {
    // The cut-off gives true silence, where the formula would still leave 0.0001 at -80 dB. The
    // upper bound limits a boost to ten times; -20 dB gives 0.1.
    if (std::isnan(db) || db <= kSilentDb) return 0.0f;
    return std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

SoundClipData::~SoundClipData() {
    mixer::release(chunk);
    mixer::release(music);
}

namespace {

int mixVolume(float linear) {
    // The mixer takes whole steps up to kMaxVolume, so a boosted group saturates here: volume 0.5
    // at +20 dB is 5.0 and becomes full volume.
    return std::clamp(static_cast<int>(std::lround(linear * mixer::kMaxVolume)), 0, mixer::kMaxVolume);
}

} // namespace

// Read from the chunks' headers, never the samples: the silent clock asks it
// of every clip, and a headless run has no mixer to ask.
float wavSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (!in || ec) return 0;
    // Bytes are put together by hand as little-endian, so the result does not depend on the
    // machine's byte order or on alignment.
    auto u16 = [](const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); };
    auto u32 = [&](const unsigned char* p) { return u16(p) | u16(p + 2) << 16; };
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    std::uint32_t tag = 0, rate = 0, byteRate = 0, block = 0;
    std::uint64_t frames = 0; // from a "fact" chunk: compressed formats say their length there
    // `at` is the file offset of the next chunk header, and each turn seeks to it, so it does not
    // matter how much of the last chunk was read. The data chunk ends the walk: format and "fact"
    // count only if they come before it.
    for (std::uint64_t at = sizeof head; at + 8 <= size;) {
        unsigned char chunk[8], fmt[26] = {};
        if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(reinterpret_cast<char*>(chunk), 8))
            return 0;
        const std::uint64_t length = u32(chunk + 4);
        at += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || !in.read(reinterpret_cast<char*>(fmt),
                                        static_cast<std::streamsize>(std::min<std::uint64_t>(length, 26))))
                return 0;
            tag = u16(fmt);
            rate = u32(fmt + 4);
            byteRate = u32(fmt + 8);
            block = u16(fmt + 12);
            if (tag == 0xFFFE && length >= 26) tag = u16(fmt + 24); // extensible: the sub-format's tag
        } else if (std::memcmp(chunk, "fact", 4) == 0 && length >= 4) {
            if (!in.read(reinterpret_cast<char*>(fmt), 4)) return 0;
            frames = u32(fmt);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (rate == 0) return 0; // no format before the samples
            // A file cut short (or written while streaming) holds what it holds.
            const std::uint64_t bytes = std::min(length, size - at);
            const bool pcm = tag == 1 || tag == 3;
            // Bytes divided by the size of one frame: 192000 bytes of 16-bit stereo (block 4) are
            // 48000 frames, one second at 48 kHz. A zero block size gives 0 instead of a division
            // by zero.
            if (pcm) return block ? static_cast<float>(static_cast<double>(bytes / block) / rate) : 0.0f;
            if (frames) return static_cast<float>(static_cast<double>(frames) / rate);
            return byteRate ? static_cast<float>(static_cast<double>(bytes) / byteRate) : 0.0f;
        }
        // A chunk of length 5 takes 6 bytes, so the next header is found 6 further on.
        at += length + (length & 1); // chunks are padded to an even size
    }
    return 0;
}

float oggSeconds(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    auto le32 = [](const unsigned char* p) {
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    };
    if (n < 28 || std::memcmp(b, "OggS", 4) != 0) return 0;
    // The byte at 26 counts the entries of the segment table, one byte each, so the packet starts
    // that far after the 27 fixed bytes.
    const std::size_t head = 27 + b[26]; // the first packet, after the segment table
    double rate = 0, skip = 0;
    if (head + 16 <= n && std::memcmp(b + head, "\x01vorbis", 7) == 0) {
        rate = le32(b + head + 12);
    } else if (head + 12 <= n && std::memcmp(b + head, "OpusHead", 8) == 0) {
        rate = 48000; // Opus counts at 48 kHz whatever the input was
        // Samples the decoder drops at the start. They are counted in the page position but not
        // heard: position 96312 with a skip of 312 is 96000 samples, 2 seconds.
        skip = b[head + 10] | b[head + 11] << 8;
    }
    if (rate <= 0) return 0;
    // The last page where a packet ends gives the number of the last sample.
    for (std::size_t at = n - 14; at-- > 0;) {
        if (std::memcmp(b + at, "OggS", 4) != 0) continue;
        const std::uint64_t granule = le32(b + at + 6) | static_cast<std::uint64_t>(le32(b + at + 10)) << 32;
        // All bits set means that no packet ends on this page, so an earlier page must give the
        // position.
        if (granule == ~std::uint64_t{0}) continue;
        return static_cast<float>(std::max(0.0, (static_cast<double>(granule) - skip) / rate));
    }
    return 0;
}

void MixLimiter::process(float* samples, int frames, int channels, int rate) {
    // The share of the remaining distance to 1 that the gain regains per frame. With 0.15 s at 48
    // kHz that is about 1/7200, so after 0.15 s some 63% of the way is made up.
    const float recover =
        1.0f - std::exp(-1.0f / (std::max(releaseSeconds, 0.001f) * static_cast<float>(rate)));
    for (int i = 0; i < frames; ++i) {
        float* frame = samples + static_cast<std::ptrdiff_t>(i) * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c)
            peak = std::max(peak, std::abs(frame[c]));
        gain += (1.0f - gain) * recover;
        // Attack within the same frame: a peak of 2.0 sets the gain to about 0.446 and leaves at
        // 0.891. The test can pass only for a peak above zero, so the division is sound. One gain
        // for all channels keeps the stereo balance.
        if (peak * gain > ceiling) gain = ceiling / peak;
        for (int c = 0; c < channels; ++c)
            frame[c] *= gain;
    }
}

// Called by the mixer with its finished buffer. The size comes in bytes over all channels: 4096
// bytes of stereo float are 512 frames. The lower bounds of 1 keep both divisions defined.
void AudioSystem::postMix(void* self, unsigned char* stream, int bytes) {
    auto* sys = static_cast<AudioSystem*>(self);
    const int channels = std::max(sys->outChannels_, 1);
    const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
    sys->limiter_.process(reinterpret_cast<float*>(stream), frames, channels, std::max(sys->rate_, 1));
}

AudioSystem::~AudioSystem() {
    shutdown();
}

bool AudioSystem::init(const AudioConfig& config) {
    // Opened late (after the first frame): what was loaded and started on the
    // silent clock until now is kept and heard from here on.
    std::vector<Voice> waiting;
    std::unordered_map<std::string, SoundClip> loaded;
    // Taken out before shutdown(), which empties both containers. When a mixer was already open
    // nothing is taken, so a second init() starts with no voices and an empty cache.
    if (!mixerOpen_) {
        waiting = std::move(voices_);
        loaded = std::move(clips_);
    }
    shutdown();
    std::string why;
    mixer::Opened opened;
    if (config.enabled && mixer::open(config.frequency, false, opened, why)) {
        mixerOpen_ = true;
    } else {
        if (config.enabled) log::warning("No audio device (" + why + "); the game runs without sound");
        // The second attempt opens the mixer without a real device, so clips still carry samples
        // and voices still end by the mixer's own timing. Only if this fails too does the silent
        // clock take over.
        mixerOpen_ = mixer::open(config.frequency, true, opened, why);
    }
    device_ = mixerOpen_ && opened.device;
    if (mixerOpen_) {
        channels_ = mixer::allocateChannels(std::max(config.channels, 1));
        rate_ = opened.rate;
        outChannels_ = opened.channels;
        limiter_ = MixLimiter{};
        // Set last, since the callback may run at once and reads the rate, the channel count and
        // the limiter set above. Only float output qualifies, because postMix() treats the buffer
        // as floats.
        if (opened.floatOutput) mixer::setPostMix(&AudioSystem::postMix, this);
    }
    carryOver(std::move(loaded), std::move(waiting));
    return device_;
}

void AudioSystem::carryOver(std::unordered_map<std::string, SoundClip> loaded, std::vector<Voice> waiting) {
    clips_ = std::move(loaded);
    if (!mixerOpen_) {
        voices_ = std::move(waiting);
        return;
    }
    // The samples go into the clips already handed out, so whoever holds one
    // (a voice, a clip asset) hears it without asking again.
    for (auto& [key, clip] : clips_)
        if (clip) readSamples(const_cast<SoundClipData&>(*clip));
    for (Voice& v : waiting) {
        // A voice that cannot begin, for want of samples or of a channel, is dropped.
        if (!v.clip || !begin(v)) continue;
        // Music keeps its place, so what follows its clock stays in time with it;
        // a short sound plays whole.
        if (v.channel < 0 && v.elapsed > 0)
            mixer::setMusicPosition(v.elapsed);
        else
            v.elapsed = 0;
        voices_.push_back(std::move(v));
    }
}

bool AudioSystem::readSamples(SoundClipData& clip) {
    // Makes repeated calls harmless. Otherwise the file is looked up again by the clip's name, so
    // the root must still lead to it.
    if (clip.chunk || clip.music) return true;
    std::string why;
    auto file = resolveResource(root_, clip.name, {".ogg", ".wav"}, why);
    if (!file) return false;
    const std::string f = file->string();
    if (clip.stream)
        clip.music = mixer::loadMusic(f, clip.seconds);
    else
        clip.chunk = mixer::loadSound(f, clip.seconds);
    if (!clip.music && !clip.chunk) return false;
    return true;
}

// Needs an open mixer and a clip that is not null. A stream leaves the channel at -1, which the
// other methods read as the music stream. The level is applied before playing so that the sound
// does not start at the level of whatever used the channel before.
bool AudioSystem::begin(Voice& v) {
    const SoundClip& clip = v.clip;
    if (clip->stream) {
        if (!clip->music) return false;
        apply(v);
        return mixer::play(clip->music, v.loop);
    }
    if (!clip->chunk) return false;
    v.channel = freeChannel();
    // Grows by doubling when every channel is taken: 32, 64, 128, 256. From 256 on a further sound
    // is refused rather than cutting off another.
    if (v.channel < 0 && channels_ < 256) {
        channels_ = mixer::allocateChannels(channels_ * 2);
        v.channel = freeChannel();
    }
    if (v.channel < 0) return false;
    apply(v);
    return mixer::play(v.channel, clip->chunk, v.loop);
}

// Can be called repeatedly: with no mixer open it only clears the lists and counters.
void AudioSystem::shutdown() {
    voices_.clear();
    if (mixerOpen_) {
        // Silence first, then take the limiter away: a callback between the two
        // would otherwise write one buffer of the raw, clipping sum.
        mixer::halt(-1);
        mixer::haltMusic();
        mixer::setPostMix(nullptr, nullptr);
        // Clips may outlive the mixer in someone's hands; give the samples back now.
        for (auto& [name, clip] : clips_) {
            if (!clip) continue;
            auto* data = const_cast<SoundClipData*>(clip.get());
            mixer::release(data->chunk);
            mixer::release(data->music);
            // Cleared because the clip's destructor releases both pointers again, possibly long
            // after the mixer has closed.
            data->chunk = nullptr;
            data->music = nullptr;
        }
        mixer::close();
    }
    clips_.clear();
    device_ = mixerOpen_ = false;
    channels_ = 0;
}

SoundClip AudioSystem::loadClip(std::string_view path, bool stream) {
    // The same path may be cached twice, once decoded and once as a stream, since the two hold
    // different data.
    std::string key = std::string(path) + (stream ? "#stream" : "");
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    auto fail = [&](const std::string& text) {
        if (warned_.insert(key).second) log::warning("Sound \"" + std::string(path) + "\" " + text);
        // A failure is cached as an empty clip, so the file is not tried again until shutdown()
        // clears the cache. The list of warnings outlives that, so the message is not repeated.
        clips_.emplace(key, nullptr);
        return SoundClip{};
    };
    std::string why;
    auto file = resolveResource(root_, path, {".ogg", ".wav"}, why);
    if (!file) return fail(why);

    auto clip = std::make_shared<SoundClipData>();
    clip->name = std::string(path);
    clip->stream = stream;
    if (std::string tooBig; !checkFileSize(*file, fileLimit::kSound, tooBig)) return fail(tooBig);
    if (mixerOpen_) {
        if (!readSamples(*clip))
            return fail("could not be read from " + file->string() + ": " + mixer::lastError());
    } else {
        // Gives the silent clock its length. An Ogg file yields 0 here, so a voice of it that does
        // not loop ends at the first update with time in it.
        clip->seconds = wavSeconds(*file);
    }
    clips_.emplace(std::move(key), clip);
    return clip;
}

void AudioSystem::pause(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (!mixerOpen_) return;
    mixer::pause(paused);
    // A paused advertisement's sound stays where it was.
    if (!paused)
        for (const Voice& v : voices_)
            if (v.overlay && overlayPaused_ && v.channel >= 0) mixer::pauseChannel(v.channel, true);
}

void AudioSystem::exposeParameter(std::string name, AudioGroup group) {
    parameters_[std::move(name)] = group;
}

bool AudioSystem::setParameter(std::string_view name, float db) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        log::warning("Mixer parameter \"" + std::string(name) + "\" does not exist");
        return false;
    }
    float& level = groupDb_[static_cast<int>(it->second)];
    // The stored level stays within -80 to 20 dB, and NaN means silence. parameter() returns this
    // bounded value, not the one passed in.
    level = std::isnan(db) ? kSilentDb : std::clamp(db, kSilentDb, 20.0f);
    for (const Voice& v : voices_)
        if (v.group == it->second) apply(v);
    return true;
}

std::optional<float> AudioSystem::parameter(std::string_view name) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return std::nullopt;
    return groupDb_[static_cast<int>(it->second)];
}

void AudioSystem::apply(const Voice& v) const {
    if (!mixerOpen_) return;
    // The factors multiply: volume 1 in a group at -20 dB, ducked by another 20 dB, gives 0.01.
    int vol = mixVolume(v.overlay ? v.volume : v.volume * groupGain(v.group) * dbToLinear(duckDb_));
    if (v.channel >= 0)
        mixer::volume(v.channel, vol);
    else if (v.clip && v.clip->stream)
        mixer::musicVolume(vol);
}

int AudioSystem::freeChannel() const {
    for (int ch = 0; ch < channels_; ++ch) {
        if (mixer::playing(ch)) continue;
        // A channel that has gone quiet still belongs to its voice until update() removes it.
        // Handing it out earlier would let stop() on the old voice cut off the new sound.
        bool held =
            std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.channel == ch; });
        if (!held) return ch;
    }
    return -1;
}

// Returns 0 when nothing was started; real ids count up from 1 and are not reused, so an old id
// cannot reach a newer voice.
AudioSystem::VoiceId AudioSystem::start(const SoundClip& clip, AudioGroup group, float volume, bool loop,
                                        bool oneShot) {
    if (!clip) return 0;
    // Passing no time removes voices the mixer has finished, which frees their channels, without
    // moving the silent clock.
    update(0);
    Voice v;
    v.id = nextVoice_++;
    v.clip = clip;
    v.group = group;
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.loop = loop;
    v.remaining = clip->seconds;
    // One stream at a time: a new piece of music replaces the old one.
    if (clip->stream) std::erase_if(voices_, [](const Voice& o) { return o.clip->stream; });
    if (mixerOpen_ && !begin(v)) return 0;
    played_.push_back({clip->name, group, loop, oneShot});
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// An unknown id, 0 included, is ignored, so callers may stop a voice that has already ended.
void AudioSystem::stop(VoiceId id) {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return;
    if (mixerOpen_) {
        if (it->channel >= 0)
            mixer::halt(it->channel);
        else if (it->clip->stream)
            mixer::haltMusic();
    }
    voices_.erase(it);
}

// With a mixer open the answer comes from the mixer, so it can turn false before update() removes
// the voice.
bool AudioSystem::playing(VoiceId id) const {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (it == voices_.end()) return false;
    if (!mixerOpen_) return true;
    return it->channel >= 0 ? mixer::playing(it->channel) : mixer::musicPlaying();
}

void AudioSystem::setVolume(VoiceId id, float volume) {
    for (Voice& v : voices_)
        if (v.id == id) {
            v.volume = std::clamp(volume, 0.0f, 1.0f);
            apply(v);
        }
}

float AudioSystem::outputVolume(VoiceId id) const {
    if (!playing(id)) return 0;
    // playing() has already shown that the id is in the list, so the result needs no check.
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    if (!mixerOpen_)
        return static_cast<float>(mixVolume(it->volume * groupGain(it->group))) / mixer::kMaxVolume;
    // Read back from the mixer: this is what is really heard.
    int vol = it->channel >= 0 ? mixer::volume(it->channel, -1) : mixer::musicVolume(-1);
    return static_cast<float>(vol) / mixer::kMaxVolume;
}

double AudioSystem::elapsed(VoiceId id) const {
    auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == id; });
    return it == voices_.end() ? 0.0 : it->elapsed;
}

// The clip does not enter the cache; whoever holds it owns it. Two values make one frame, so 96000
// values at 48 kHz last one second. Without a mixer it has a length but no samples.
SoundClip AudioSystem::clipFromSamples(std::string name, const std::vector<std::int16_t>& stereo, int rate) {
    auto clip = std::make_shared<SoundClipData>();
    clip->name = std::move(name);
    clip->seconds = rate > 0 ? static_cast<float>(stereo.size() / 2) / static_cast<float>(rate) : 0.0f;
    if (!mixerOpen_ || stereo.empty() || rate <= 0) return clip;
    clip->chunk = mixer::soundFromSamples(stereo, rate);
    return clip;
}

void AudioSystem::setDuck(float db) {
    // A duck can only lower: positive values and NaN become 0, which is no ducking.
    duckDb_ = std::isnan(db) ? 0.0f : std::clamp(db, kSilentDb, 0.0f);
    for (const Voice& v : voices_)
        apply(v);
}

void AudioSystem::playOverlay(const SoundClip& clip) {
    stopOverlay();
    overlay_ = start(clip, AudioGroup::Fx, 1, false, true);
    // start() applied the Fx group's level, so the voice is marked and its level set again without
    // group and duck. If nothing started, overlay_ is 0 and no voice matches.
    for (Voice& v : voices_)
        if (v.id == overlay_) {
            v.overlay = true;
            apply(v);
        }
}

void AudioSystem::stopOverlay() {
    stop(overlay_);
    overlay_ = 0;
    // Reset so that the next overlay does not begin held.
    overlayPaused_ = false;
}

void AudioSystem::pauseOverlay(bool paused) {
    if (paused == overlayPaused_) return;
    overlayPaused_ = paused;
    // While the whole system is paused only the flag changes; pause(false) then holds the overlay
    // again if the flag is set.
    if (!mixerOpen_ || paused_) return;
    for (const Voice& v : voices_)
        if (v.id == overlay_ && v.channel >= 0) mixer::pauseChannel(v.channel, paused);
}

void AudioSystem::update(float dt) {
    if (paused_) return;
    for (Voice& v : voices_)
        if (!(v.overlay && overlayPaused_)) v.elapsed += std::max(dt, 0.0f);
    std::erase_if(voices_, [&](Voice& v) {
        if (v.overlay && overlayPaused_) return false;
        if (mixerOpen_) return v.channel >= 0 ? !mixer::playing(v.channel) : !mixer::musicPlaying();
        if (v.loop) return false;
        v.remaining -= dt;
        // The test on dt keeps a clip of unknown length alive through the update(0) in start(). A
        // clip of 0.05 s at 0.016 s per frame is removed on the fourth update. Looping voices stay
        // until they are stopped.
        return v.remaining <= 0 && dt > 0;
    });
}

AudioPlayer::AudioPlayer(AudioSystem& system, AudioGroup group) : system_(system), group_(group) {}

AudioPlayer::~AudioPlayer() {
    stop();
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    // Reaches the assigned clip only; one-shots already playing keep the level they started with.
    system_.setVolume(main_, volume_);
}

// Clip, group and loop setters only store their values, so a change is heard from the next call
// on. An empty clip leaves main_ at 0, which counts as not playing.
void AudioPlayer::play() {
    system_.stop(main_);
    main_ = system_.start(clip_, group_, volume_, loop_, false);
}

void AudioPlayer::playOneShot(const SoundClip& clip, float volumeScale) {
    // Forgets ended one-shots so that the list does not grow with every sound.
    std::erase_if(shots_, [&](AudioSystem::VoiceId id) { return !system_.playing(id); });
    // The product may pass 1, but start() limits it: 0.8 scaled by 1.5 plays at 1.
    if (auto id = system_.start(clip, group_, volume_ * std::max(volumeScale, 0.0f), false, true))
        shots_.push_back(id);
}

void AudioPlayer::stop() {
    system_.stop(main_);
    main_ = 0;
    for (auto id : shots_)
        system_.stop(id);
    shots_.clear();
}

bool AudioPlayer::isPlaying() const {
    return system_.playing(main_);
}
float AudioPlayer::outputVolume() const {
    return system_.outputVolume(main_);
}
double AudioPlayer::playTime() const {
    // Falls back to 0 once update() has removed the ended voice.
    return system_.elapsed(main_);
}

} // namespace eb
