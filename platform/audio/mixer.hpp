#pragma once
// The sound device's mixer, as AudioSystem drives it. The platform backend a
// program is linked with provides it: SDL_mixer on the desktop
// (platform/sdl/mixer.cpp); headless builds have none (platform/headless/),
// and AudioSystem then keeps its silent clock with the same state.
#include <cstdint>
#include <string>
#include <vector>

namespace eb::mixer {

// Decoded samples in the mixer's own format, and music decoded while it plays.
struct Chunk;
struct Music;

inline constexpr int kMaxVolume = 128;

struct Opened {
    bool device = false; // heard (not the dummy or disk driver)
    int rate = 0, channels = 0;
    bool floatOutput = false;
};

// Opens the device in float stereo at `frequency`; `silent` asks for the
// driver that keeps the mixer's timing without any output. False with `why`.
bool open(int frequency, bool silent, Opened& out, std::string& why);
void close();
std::string lastError();

// Channels for sounds; returns how many there are now.
int allocateChannels(int count);
// Called with each mixed buffer (interleaved floats) before it is heard; null removes it.
void setPostMix(void (*process)(void* self, unsigned char* stream, int bytes), void* self);

// Null when the file cannot be read; `seconds` is the clip's length.
Chunk* loadSound(const std::string& file, float& seconds);
Music* loadMusic(const std::string& file, float& seconds);
// Interleaved 16-bit stereo at `rate`, converted to the mixer's format.
Chunk* soundFromSamples(const std::vector<std::int16_t>& stereo, int rate);
void release(Chunk* chunk);
void release(Music* music);

// A channel of -1 means every channel.
bool play(int channel, Chunk* chunk, bool loop);
bool play(Music* music, bool loop);
void halt(int channel);
void haltMusic();
bool playing(int channel);
bool musicPlaying();
// 0..kMaxVolume; a volume of -1 only reads it.
int volume(int channel, int volume);
int musicVolume(int volume);
void setMusicPosition(double seconds);
void pause(bool paused);
// One channel held where it is, or carried on.
void pauseChannel(int channel, bool paused);

} // namespace eb::mixer
