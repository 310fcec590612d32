// The desktop's mixer: SDL_mixer on SDL's audio device.
#include "platform/audio/mixer.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace eb::mixer {

static_assert(kMaxVolume == MIX_MAX_VOLUME);

namespace {

Mix_Chunk* raw(Chunk* c) {
    return reinterpret_cast<Mix_Chunk*>(c);
}
Mix_Music* raw(Music* m) {
    return reinterpret_cast<Mix_Music*>(m);
}

bool openDevice(int frequency, std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    // Float output: the sum of many sounds can exceed full scale until the limiter has it.
    if (Mix_OpenAudio(frequency, AUDIO_F32SYS, 2, 1024) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// The mixer converts a clip in a buffer sized for the largest step of the
// conversion (up to 16 times the file's samples for 44.1 kHz mono 16-bit into
// 48 kHz float stereo) and keeps all of it: only what was made stays.
void fitSamples(Mix_Chunk& chunk) {
    if (chunk.alen == 0 || !chunk.allocated) return;
    if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk.abuf, chunk.alen))) chunk.abuf = fitted;
}

// A WAV converted to the mixer's format in pieces, straight into a buffer of
// the result's size: no room for the largest step is ever needed.
Mix_Chunk* loadWav(const std::string& file) {
    SDL_AudioSpec in;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &in, &samples, &length)) return nullptr;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    const int inFrame = SDL_AUDIO_BITSIZE(in.format) / 8 * in.channels,
              outFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    SDL_AudioStream* stream =
        inFrame > 0 && outFrame > 0 && in.freq > 0
            ? SDL_NewAudioStream(in.format, in.channels, in.freq, format, static_cast<Uint8>(channels), rate)
            : nullptr;
    const auto frames = static_cast<std::uint64_t>(length / static_cast<Uint32>(inFrame > 0 ? inFrame : 1));
    const std::size_t want = static_cast<std::size_t>(frames * static_cast<std::uint64_t>(rate) /
                                                      static_cast<std::uint64_t>(std::max(in.freq, 1))) *
                             static_cast<std::size_t>(outFrame);
    auto* out = stream && want > 0 ? static_cast<Uint8*>(SDL_malloc(want)) : nullptr;
    std::size_t used = 0;
    auto drain = [&] {
        while (used < want) {
            int got = SDL_AudioStreamGet(stream, out + used,
                                         static_cast<int>(std::min<std::size_t>(want - used, 1 << 16)));
            if (got <= 0) return got == 0;
            used += static_cast<std::size_t>(got);
        }
        return true;
    };
    constexpr Uint32 kPiece = 16384;
    bool ok = out != nullptr;
    for (Uint32 at = 0; ok && at < length; at += kPiece)
        ok = SDL_AudioStreamPut(stream, samples + at, static_cast<int>(std::min(kPiece, length - at))) == 0 &&
             drain();
    // Silence after the end pushes out what the resampler holds back; the
    // result is cut at the clip's own length.
    std::vector<Uint8> quiet(kPiece, in.silence);
    for (int i = 0; ok && used < want && i < 4; ++i)
        ok = SDL_AudioStreamPut(stream, quiet.data(), static_cast<int>(quiet.size())) == 0 && drain();
    if (ok && used < want) ok = SDL_AudioStreamFlush(stream) == 0 && drain();
    if (stream) SDL_FreeAudioStream(stream);
    SDL_FreeWAV(samples);
    auto* chunk = ok && used == want ? static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk))) : nullptr;
    if (!chunk) {
        SDL_free(out);
        return nullptr;
    }
    chunk->allocated = 1;
    chunk->abuf = out;
    chunk->alen = static_cast<Uint32>(used);
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

} // namespace

bool open(int frequency, bool silent, Opened& out, std::string& why) {
    // The dummy driver keeps the mixer and its timing alive without any output.
    if (silent) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    bool ok = openDevice(frequency, why);
    if (silent) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    std::string name = driver ? driver : "";
    out.device = name != "dummy" && name != "disk";
    Mix_Init(MIX_INIT_OGG);
    Uint16 format = 0;
    Mix_QuerySpec(&out.rate, &format, &out.channels);
    out.floatOutput = format == AUDIO_F32SYS;
    return true;
}

void close() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string lastError() {
    return Mix_GetError();
}

int allocateChannels(int count) {
    return Mix_AllocateChannels(count);
}

void setPostMix(void (*process)(void*, unsigned char*, int), void* self) {
    Mix_SetPostMix(process, self);
}

Chunk* loadSound(const std::string& file, float& seconds) {
    Mix_Chunk* chunk = loadWav(file);
    if (!chunk) {
        // Another format (an Ogg asked for whole): the mixer's own loader.
        chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) return nullptr;
        fitSamples(*chunk);
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    int frame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    if (frame > 0 && freq > 0) seconds = static_cast<float>(chunk->alen) / static_cast<float>(frame * freq);
    return reinterpret_cast<Chunk*>(chunk);
}

Music* loadMusic(const std::string& file, float& seconds) {
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (music) seconds = static_cast<float>(std::max(Mix_MusicDuration(music), 0.0));
    return reinterpret_cast<Music*>(music);
}

Chunk* soundFromSamples(const std::vector<std::int16_t>& stereo, int rate) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, rate, format, static_cast<Uint8>(channels), freq) < 0)
        return nullptr;
    const auto bytes = stereo.size() * sizeof(std::int16_t);
    cvt.len = static_cast<int>(bytes);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1))));
    if (!cvt.buf) return nullptr;
    std::memcpy(cvt.buf, stereo.data(), bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        SDL_free(cvt.buf);
        return nullptr;
    }
    // Freed with the chunk, as the mixer frees its own.
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (!chunk) {
        SDL_free(cvt.buf);
        return nullptr;
    }
    chunk->allocated = 1;
    chunk->abuf = cvt.buf;
    chunk->alen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
    fitSamples(*chunk);
    chunk->volume = MIX_MAX_VOLUME;
    return reinterpret_cast<Chunk*>(chunk);
}

void release(Chunk* chunk) {
    if (chunk) Mix_FreeChunk(raw(chunk));
}

void release(Music* music) {
    if (music) Mix_FreeMusic(raw(music));
}

bool play(int channel, Chunk* chunk, bool loop) {
    return Mix_PlayChannel(channel, raw(chunk), loop ? -1 : 0) >= 0;
}

bool play(Music* music, bool loop) {
    return Mix_PlayMusic(raw(music), loop ? -1 : 1) == 0;
}

void halt(int channel) {
    Mix_HaltChannel(channel);
}

void haltMusic() {
    Mix_HaltMusic();
}

bool playing(int channel) {
    return Mix_Playing(channel) != 0;
}

bool musicPlaying() {
    return Mix_PlayingMusic() != 0;
}

int volume(int channel, int volume) {
    return Mix_Volume(channel, volume);
}

int musicVolume(int volume) {
    return Mix_VolumeMusic(volume);
}

void setMusicPosition(double seconds) {
    Mix_SetMusicPosition(seconds);
}

void pause(bool paused) {
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

void pauseChannel(int channel, bool paused) {
    if (paused)
        Mix_Pause(channel);
    else
        Mix_Resume(channel);
}

} // namespace eb::mixer
