// The page's mixer: Web Audio, through platform/web/js/media.js. Effects are
// decoded by the browser once; music streams from an <audio> element.
#include "platform/audio/mixer.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/files.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

extern "C" {
// Passes the game's mixer calls on to the page, which makes the sound; nothing is mixed here.
// open() must succeed first: until then, and again after close(), calls for sounds, channels or
// music return false, null or 0, or do nothing. The loaders read the whole file, work out its
// length in seconds and hand the bytes to the page, which answers with an integer id. That id
// travels through the game as a Chunk or Music pointer and becomes a number again when played or
// released.
int eb_web_audio_open(int rate, int* rateOut);
void eb_web_audio_close();
void eb_web_audio_error(char* buf, int size);
int eb_web_audio_channels(int count);
int eb_web_audio_sound(const char* bytes, int len, const char* name);
int eb_web_audio_samples(const std::int16_t* stereo, int frames, int rate);
void eb_web_audio_release(int id);
int eb_web_audio_play(int channel, int id, int loop);
void eb_web_audio_halt(int channel);
int eb_web_audio_playing(int channel);
int eb_web_audio_volume(int channel, int volume);
void eb_web_audio_pause_channel(int channel, int paused);
void eb_web_audio_pause(int paused);
int eb_web_audio_music(const char* bytes, int len, const char* name);
void eb_web_audio_release_music(int id);
int eb_web_audio_play_music(int id, int loop);
void eb_web_audio_halt_music();
int eb_web_audio_music_playing();
int eb_web_audio_music_volume(int volume);
void eb_web_audio_music_position(double seconds);
}

namespace eb::mixer {

namespace {

bool opened = false;
// A reason found on this side, by bytesOf() or a loader, kept until lastError() hands it out.
std::string problem;

int id(const void* handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
// The pointer is only a number in disguise and must never be dereferenced. An id of 0 becomes
// null, which play() and release() turn away.
template <class T> T* handle(int id) {
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(id));
}

// Bytes 0 to 3 must be RIFF and 8 to 11 WAVE; the four between are not looked at. The size test
// comes first so that a file under 12 bytes is not read past its end.
bool isWav(const std::string& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

// The file's bytes for the browser; null with the reason kept for lastError().
std::optional<std::string> bytesOf(const std::string& file) {
    std::string why;
    auto bytes = readFile(file, fileLimit::kDefault, &why);
    if (!bytes) problem = why;
    return bytes;
}

} // namespace

bool open(int frequency, bool silent, Opened& out, std::string& why) {
    // A page without sound keeps the game's own silent clock.
    if (silent) {
        why = "this page keeps no silent mixer";
        return false;
    }
    int rate = 0;
    if (!eb_web_audio_open(frequency, &rate)) {
        why = lastError();
        return false;
    }
    // Set only once the page has opened its audio, since the other calls use it as their gate.
    opened = true;
    out.device = true;
    out.rate = rate;
    out.channels = 2;
    // The limiter is the page's own (a compressor node), so no mixed buffer comes back here.
    out.floatOutput = false;
    return true;
}

void close() {
    if (opened) eb_web_audio_close();
    opened = false;
}

// Does not look at `opened`, because open() needs the page's reason when opening has just failed.
std::string lastError() {
    char buf[256] = {};
    eb_web_audio_error(buf, sizeof buf);
    // A reason kept here wins over the page's and is given once: the exchange empties it, so the
    // next call returns the page's text.
    return problem.empty() ? std::string(buf) : std::exchange(problem, {});
}

int allocateChannels(int count) {
    return opened ? eb_web_audio_channels(count) : 0;
}

void setPostMix(void (*)(void*, unsigned char*, int), void*) {}

// While the mixer is closed the file is not even read, and no reason is kept.
Chunk* loadSound(const std::string& file, float& seconds) {
    auto bytes = opened ? bytesOf(file) : std::nullopt;
    if (!bytes) return nullptr;
    if (isWav(*bytes))
        seconds = wavSeconds(file);
    else if ((seconds = oggSeconds(*bytes)) <= 0) {
        // The length doubles as the format check for anything that is not a WAV. `seconds` has
        // already been overwritten by then.
        problem = "neither a WAV nor an Ogg file";
        return nullptr;
    }
    return handle<Chunk>(eb_web_audio_sound(bytes->data(), static_cast<int>(bytes->size()), file.c_str()));
}

Music* loadMusic(const std::string& file, float& seconds) {
    auto bytes = opened ? bytesOf(file) : std::nullopt;
    if (!bytes) return nullptr;
    seconds = isWav(*bytes) ? wavSeconds(file) : oggSeconds(*bytes);
    // Unlike loadSound(), this refuses a WAV too when its length is not above zero.
    if (seconds <= 0) {
        problem = "not a music file the page plays (Ogg or WAV)";
        return nullptr;
    }
    return handle<Music>(eb_web_audio_music(bytes->data(), static_cast<int>(bytes->size()), file.c_str()));
}

Chunk* soundFromSamples(const std::vector<std::int16_t>& stereo, int rate) {
    if (!opened) return nullptr;
    // Left and right samples alternate, so two values make one frame: 88200 values are 44100
    // frames, one second at a rate of 44100.
    return handle<Chunk>(eb_web_audio_samples(stereo.data(), static_cast<int>(stereo.size() / 2), rate));
}

void release(Chunk* chunk) {
    if (chunk && opened) eb_web_audio_release(id(chunk));
}

void release(Music* music) {
    if (music && opened) eb_web_audio_release_music(id(music));
}

bool play(int channel, Chunk* chunk, bool loop) {
    // The null test comes before id(), so the page is not asked to play id 0.
    return opened && chunk && eb_web_audio_play(channel, id(chunk), loop ? 1 : 0);
}

bool play(Music* music, bool loop) {
    return opened && music && eb_web_audio_play_music(id(music), loop ? 1 : 0);
}

void halt(int channel) {
    if (opened) eb_web_audio_halt(channel);
}

void haltMusic() {
    if (opened) eb_web_audio_halt_music();
}

bool playing(int channel) {
    return opened && eb_web_audio_playing(channel);
}

bool musicPlaying() {
    return opened && eb_web_audio_music_playing();
}

int volume(int channel, int volume) {
    return opened ? eb_web_audio_volume(channel, volume) : 0;
}

int musicVolume(int volume) {
    return opened ? eb_web_audio_music_volume(volume) : 0;
}

void setMusicPosition(double seconds) {
    if (opened) eb_web_audio_music_position(seconds);
}

void pause(bool paused) {
    if (opened) eb_web_audio_pause(paused ? 1 : 0);
}

void pauseChannel(int channel, bool paused) {
    if (opened) eb_web_audio_pause_channel(channel, paused ? 1 : 0);
}

} // namespace eb::mixer
