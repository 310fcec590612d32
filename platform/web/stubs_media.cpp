// Until the page's own media code lands: no sound, pictures, text or
// vibration, so the rest of the page can be built and played meanwhile.
#include "platform/audio/mixer.hpp"
#include "platform/render/font.hpp"
#include "platform/ui/picture.hpp"
#include "platform/web/media.hpp"

namespace eb {

// Answers the game's calls for pictures, text, vibration and sound without doing any of them, and
// keeps no state. Calls that can fail return null, false or zero, and fill in `why` where they are
// given one. mixer.cpp and pictures.cpp define some of the same functions, so one program cannot
// link those beside this.
Picture decodePicture(const std::filesystem::path&, const std::string&, std::string& why) {
    why = "this page decodes no pictures yet";
    return nullptr;
}

Picture decodePictureBytes(std::string_view, const std::string&, std::string& why) {
    why = "this page decodes no pictures yet";
    return nullptr;
}

namespace web {
void vibrate(HapticImpact) {}
} // namespace web

namespace font {
bool start(std::string& why) {
    why = "this page rasterises no text yet";
    return false;
}
void stop() {}
// No Face is ever made, so the functions below that take one ignore it.
Face* open(const std::vector<char>&, int, std::string& why) {
    why = "this page rasterises no text yet";
    return nullptr;
}
void close(Face*) {}
Vec2 measure(Face&, const std::string&, int) {
    return {0, 0};
}
std::size_t fitting(Face&, const std::string&, int) {
    return 0;
}
bool rasterise(Face&, const std::string&, int, HAlign, int, Coverage&, std::string& why) {
    why = "this page rasterises no text yet";
    return false;
}
} // namespace font

} // namespace eb

namespace eb::mixer {

// `Opened` is left as the caller passed it.
bool open(int, bool, Opened&, std::string& why) {
    why = "this page has no sound yet";
    return false;
}
void close() {}
// The loaders below have no `why`, so their reason is found here, the same on each call.
std::string lastError() {
    return "this page has no sound yet";
}
int allocateChannels(int) {
    return 0;
}
void setPostMix(void (*)(void*, unsigned char*, int), void*) {}
// `seconds` is not written; only the null tells the caller there is no sound.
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
