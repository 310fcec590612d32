/*
 * Loads the FFmpeg shared libraries by their versioned names and fills a table of function
 * pointers from them. The first call of ffmpeg() runs open() under a once flag; the result, good
 * or bad, stays in a static that later calls read, so a failed load is not tried again in the same
 * process.
 */
#include "platform/services/ffmpeg_library.hpp"

#include <dlfcn.h>
#include <mutex>

namespace eb::services {

namespace {

// Two steps, so that the argument is expanded before # makes it text: with a major version of 60,
// EB_STR gives "60", while EB_STR2 alone would give the macro's name.
#define EB_STR2(x) #x
#define EB_STR(x) EB_STR2(x)
// The major versions the headers are of: the ones whose interface this code was built against.
constexpr const char* kAvutil = "libavutil.so." EB_STR(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." EB_STR(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." EB_STR(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kSwresample = "libswresample.so." EB_STR(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." EB_STR(LIBSWSCALE_VERSION_MAJOR);

struct Loaded {
    FFmpeg api;
    std::string why;
    bool ok = false;
};

Loaded open() {
    Loaded l;
    // Kept open for the rest of the process: decoders may still run at exit.
    auto lib = [&](const char* soname) -> void* {
        void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (!h && l.why.empty()) l.why = dlerror();
        return h;
    };
    void* avutil = lib(kAvutil);
    void* avcodec = lib(kAvcodec);
    void* avformat = lib(kAvformat);
    void* swresample = lib(kSwresample);
    void* swscale = lib(kSwscale);
    // All five are tried first, but `why` keeps the first failure. Looking up names with a null
    // handle would search the wrong place.
    if (!l.why.empty()) return l;
#define EB_FFMPEG_LOOKUP(lib, name)                                                                          \
    l.api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                                     \
    if (!l.api.name && l.why.empty()) l.why = std::string(#lib " lacks " #name);
    EB_FFMPEG_FUNCTIONS(EB_FFMPEG_LOOKUP)
#undef EB_FFMPEG_LOOKUP
    l.ok = l.why.empty();
    return l;
}

} // namespace

const FFmpeg* ffmpeg(std::string& why) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = open(); });
    if (!loaded.ok) {
        why = "video decoding is not available (" + loaded.why + ")";
        return nullptr;
    }
    return &loaded.api;
}

} // namespace eb::services
