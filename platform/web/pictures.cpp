// Pictures decoded by the browser (PNG and JPEG) on the page's decoding
// worker (platform/web/js/media.js), which writes the pixels straight into
// the picture. The size is read from the header first, as on the desktop.
#include "platform/ui/picture.hpp"

#include <atomic>
#include <cstdint>
#include <emscripten/threading.h>

extern "C" int eb_web_picture_decode(const char* bytes, int len, std::int32_t* state, std::uint8_t* pixels,
                                     int width, int height);

namespace eb {

namespace {

// What the worker leaves in the state word.
enum Decode : std::int32_t {
    Waiting = 0,
    Writing = 1,
    Done = 2,
    Undecodable = 3,
    WrongSize = 4,
    NoCanvas = 5,
    GivenUp = 6
};

// Longer than any picture takes: a worker that never answers must not hold the game for ever.
constexpr double kWaitMs = 10000;

} // namespace

Picture decodePictureBytes(std::string_view bytes, const std::string& name, std::string& why) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        why = "no picture data";
        return nullptr;
    }
    int w = 0, h = 0;
    if (!pictureFits(bytes, why) || !pictureSize(bytes, w, h, why)) return nullptr;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    // On the heap: a worker that answers after the wait was given up still
    // looks at this word, so it outlives the call then.
    auto* state = new std::atomic<std::int32_t>(Waiting);
    static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));
    auto* word = reinterpret_cast<std::int32_t*>(state);
    if (!eb_web_picture_decode(bytes.data(), static_cast<int>(bytes.size()), word, pixels.data(), w, h)) {
        delete state;
        why = "the page's picture decoder did not start";
        return nullptr;
    }
    const double until = emscripten_get_now() + kWaitMs;
    std::int32_t s = Waiting;
    while ((s = state->load()) == Waiting || s == Writing) {
        const double left = until - emscripten_get_now();
        if (left <= 0 && s == Waiting) {
            std::int32_t expected = Waiting;
            if (state->compare_exchange_strong(expected, GivenUp)) {
                why = "the browser took too long to decode it";
                return nullptr; // `state` stays for the worker to find
            }
            continue;
        }
        emscripten_futex_wait(word, static_cast<std::uint32_t>(s), std::max(left, 1.0));
    }
    delete state;
    switch (s) {
    case Done:
        return makePicture(name, w, h, std::move(pixels));
    case WrongSize:
        why = "its pixels are not the size its header gives";
        break;
    case NoCanvas:
        why = "this browser cannot decode pictures off the page";
        break;
    default:
        why = "the browser could not decode it";
    }
    return nullptr;
}

} // namespace eb
