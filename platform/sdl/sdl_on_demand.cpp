// SDL itself, opened on first use. The game defines the SDL functions it calls
// and forwards each to libSDL2 once a window, the sound device or a decoder
// needs it: Debian's SDL2 links some forty libraries (sound servers, X11,
// Wayland, systemd) that a headless run would otherwise map and never use.
//
// A new SDL call in the game fails to link until its line is added here; the
// compiler checks each line against SDL's own declaration. Tests and tools
// link libSDL2 directly, where these definitions are never needed.
#include "platform/sdl/lazy_library.hpp"

#include <SDL.h>

#include <string>
#include <string_view>
#include <type_traits>

#define EB_SDL_FUNCTIONS(X)                                                                                  \
    X(int, SDL_AudioStreamFlush, (SDL_AudioStream * stream), (stream))                                       \
    X(int, SDL_AudioStreamGet, (SDL_AudioStream * stream, void* buf, int len), (stream, buf, len))           \
    X(int, SDL_AudioStreamPut, (SDL_AudioStream * stream, const void* buf, int len), (stream, buf, len))     \
    X(int, SDL_BuildAudioCVT,                                                                                \
      (SDL_AudioCVT * cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate,                     \
       SDL_AudioFormat dst_format, Uint8 dst_channels, int dst_rate),                                        \
      (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))                         \
    X(int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt))                                                    \
    X(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface * src, Uint32 pixel_format, Uint32 flags),        \
      (src, pixel_format, flags))                                                                            \
    X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                                      \
      (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                            \
      (pixels, width, height, depth, pitch, format))                                                         \
    X(SDL_Thread*, SDL_CreateThread, (SDL_ThreadFunction fn, const char* name, void* data),                  \
      (fn, name, data))                                                                                      \
    X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),          \
      (title, x, y, w, h, flags))                                                                            \
    X(void, SDL_Delay, (Uint32 ms), (ms))                                                                    \
    X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                              \
    X(void, SDL_FreeAudioStream, (SDL_AudioStream * stream), (stream))                                       \
    X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))                                             \
    X(void, SDL_FreeWAV, (Uint8 * audio_buf), (audio_buf))                                                   \
    X(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))                                  \
    X(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context))                                        \
    X(void, SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))                   \
    X(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))                                              \
    X(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))              \
    X(void, SDL_GL_ResetAttributes, (), ())                                                                  \
    X(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value))                                 \
    X(int, SDL_GL_SetSwapInterval, (int interval), (interval))                                               \
    X(void, SDL_GL_SwapWindow, (SDL_Window * window), (window))                                              \
    X(void, SDL_GameControllerClose, (SDL_GameController * gamecontroller), (gamecontroller))                \
    X(SDL_bool, SDL_GameControllerGetAttached, (SDL_GameController * gamecontroller), (gamecontroller))      \
    X(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * gamecontroller), (gamecontroller)) \
    X(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))                   \
    X(int, SDL_GameControllerRumble,                                                                         \
      (SDL_GameController * gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,       \
       Uint32 duration_ms),                                                                                  \
      (gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms))                            \
    X(char*, SDL_GetBasePath, (), ())                                                                        \
    X(const char*, SDL_GetCurrentAudioDriver, (), ())                                                        \
    X(const char*, SDL_GetCurrentVideoDriver, (), ())                                                        \
    X(const char*, SDL_GetError, (), ())                                                                     \
    X(Uint64, SDL_GetPerformanceCounter, (), ())                                                             \
    X(Uint64, SDL_GetPerformanceFrequency, (), ())                                                           \
    X(int, SDL_GetWindowDisplayMode, (SDL_Window * window, SDL_DisplayMode * mode), (window, mode))          \
    X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))                                           \
    X(Uint32, SDL_GetWindowID, (SDL_Window * window), (window))                                              \
    X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))                        \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                       \
    X(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))                                \
    X(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick))                         \
    X(SDL_AudioSpec*, SDL_LoadWAV_RW,                                                                        \
      (SDL_RWops * src, int freesrc, SDL_AudioSpec* format, Uint8** audio_buf, Uint32* audio_len),           \
      (src, freesrc, format, audio_buf, audio_len))                                                          \
    X(SDL_AudioStream*, SDL_NewAudioStream,                                                                  \
      (const SDL_AudioFormat src_format, const Uint8 src_channels, const int src_rate,                       \
       const SDL_AudioFormat dst_format, const Uint8 dst_channels, const int dst_rate),                      \
      (src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))                              \
    X(int, SDL_NumJoysticks, (), ())                                                                         \
    X(int, SDL_OpenURL, (const char* url), (url))                                                            \
    X(int, SDL_PollEvent, (SDL_Event * event), (event))                                                      \
    X(void, SDL_QuitSubSystem, (Uint32 flags), (flags))                                                      \
    X(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size))                              \
    X(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))                        \
    X(SDL_bool, SDL_ResetHint, (const char* name), (name))                                                   \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                           \
    X(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),   \
      (name, value, priority))                                                                               \
    X(int, SDL_SetThreadPriority, (SDL_ThreadPriority priority), (priority))                                 \
    X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))                    \
    X(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon))                    \
    X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))                         \
    X(void, SDL_WaitThread, (SDL_Thread * thread, int* status), (thread, status))                            \
    X(void, SDL_free, (void* mem), (mem))                                                                    \
    X(void*, SDL_malloc, (size_t size), (size))                                                              \
    X(void*, SDL_realloc, (void* mem, size_t size), (mem, size))

namespace {

// The real SDL's entry points, one member per line of the list. Members start null and are filled
// by the bind step in sdl(); forwarders call them without a check of their own, because sdl()
// hands the table out only when every name was found.
struct SdlApi {
// Just the name matters here, the type coming from SDL's header. For SDL_Delay this gives a member
// SDL_Delay of type decltype(&::SDL_Delay); the leading :: reaches the global function rather than
// the member of the same name.
#define EB_SDL_POINTER(ret, name, params, args) EB_LAZY_POINTER(name)
    EB_SDL_FUNCTIONS(EB_SDL_POINTER)
#undef EB_SDL_POINTER
};

std::string& problem() {
    static std::string why;
    return why;
}

// The table of real functions, or null when the library or any listed name is missing. The first
// call, from whichever thread, does the opening and binding while others wait; later calls just
// return the stored pointer.
const SdlApi* sdl() {
    // Inside the function: a call made while the program's statics are still
    // being built finds it ready.
    static eb::lazy::Library<SdlApi> library(
        "libSDL2-2.0.so.0", [](void* lib, const char* soname, SdlApi& api, std::string& problem) {
// EB_LAZY_BIND picks up `lib`, `soname`, `api` and `problem` by name, so the lambda's parameters
// must keep those names. Here `problem` is the Library's own string, hiding the function problem()
// above.
#define EB_SDL_BIND(ret, name, params, args) EB_LAZY_BIND(name)
            // Each lookup goes through the handle of libSDL2, so it finds the library's function
            // and not the forwarder of the same name in the game, which would call itself for
            // ever. One missing name makes open() refuse the whole table, so a function added to
            // the list must exist in every libSDL2 the game is to run with. No SDL function in the
            // list may be called in this lambda: it would re-enter sdl() while `api` below is
            // still being initialised.
            EB_SDL_FUNCTIONS(EB_SDL_BIND)
#undef EB_SDL_BIND
        });
    // Kept in a static so that open() runs once and problem() is written at most once, before any
    // caller gets an answer. Calling open() each time would assign the text again after a failure,
    // while another thread may still be reading the pointer SDL_GetError gave it. A failure is
    // final for the run: nothing tries the library again.
    static const SdlApi* api = library.open(problem());
    return api;
}

// What a call answers without the library: SDL's own failure values, so a
// window or sound device that cannot open falls back as it does for any
// other reason (SDL_GetError then tells why).
template <class R> R unavailable(std::string_view name) {
    // The branches are chosen at compile time, since a body with `return -1` would not compile for
    // a pointer type. const char* is tested before other pointers because SDL_GetError must give
    // text, while the driver names give null; SDL_GetBasePath returns plain char* and so gets null
    // from the next branch. With both the counter and its frequency at 1, elapsed time is (1 - 1)
    // / 1 = 0. Uint32 and SDL_bool end at R{}, meaning 0 and SDL_FALSE, and a void call simply
    // does nothing.
    if constexpr (std::is_same_v<R, const char*>)
        return name == "SDL_GetError" ? problem().c_str() : nullptr;
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (std::is_same_v<R, int>)
        return -1;
    else if constexpr (std::is_same_v<R, Uint64>)
        return 1; // a clock that stands still divides by nothing
    else if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace

// Defines the function under SDL's own name; SDL.h has already declared it extern "C", so the
// definition keeps that linkage. `args` brings its parentheses, making the call `api->SDL_Delay
// (ms)`. Returning the result of a void call is legal C++, so one body serves every return type.
// No parameter in the list may be named `api`, as it would clash with the local.
#define EB_SDL_FORWARD(ret, name, params, args)                                                              \
    ret name params {                                                                                        \
        const SdlApi* api = sdl();                                                                           \
        if (!api) return unavailable<ret>(#name);                                                            \
        return api->name args;                                                                               \
    }
// Outside the unnamed namespace, so that the linker resolves the game's SDL calls to these.
// Without the library, the mixer's openDevice gets -1 from SDL_InitSubSystem, takes its failure
// path, and its SDL_GetError call returns the text kept in problem().
EB_SDL_FUNCTIONS(EB_SDL_FORWARD)
#undef EB_SDL_FORWARD
