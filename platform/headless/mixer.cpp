// Headless builds have no sound device: the mixer never opens, so
// AudioSystem runs its silent clock and nothing below is reached with samples.
#include "platform/audio/mixer.hpp"

namespace eb::mixer {

bool open(int, bool, Opened&, std::string& why) {
    why = "this build has no sound device";
    return false;
}
void close() {}
std::string lastError() {
    return "this build has no sound device";
}
int allocateChannels(int) {
    return 0;
}
void setPostMix(void (*)(void*, unsigned char*, int), void*) {}
Chunk* loadSound(const std::string&, float&) {
    return nullptr;
}
Music* loadMusic(const std::string&, float&) {
    return nullptr;
}
Chunk* soundFromSamples(const std::vector<std::int16_t>&, int) {
    return nullptr;
}
void release(Chunk*) {}
void release(Music*) {}
bool play(int, Chunk*, bool) {
    return false;
}
bool play(Music*, bool) {
    return false;
}
void halt(int) {}
void haltMusic() {}
bool playing(int) {
    return false;
}
bool musicPlaying() {
    return false;
}
int volume(int, int) {
    return 0;
}
int musicVolume(int) {
    return 0;
}
void setMusicPosition(double) {}
void pause(bool) {}
void pauseChannel(int, bool) {}

} // namespace eb::mixer
