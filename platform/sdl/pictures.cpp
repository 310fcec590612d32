// Pictures decoded by SDL_image: PNG for the game's own, whatever a creative comes in.
#include "platform/ui/picture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <mutex>

namespace eb {

namespace {

// Set up once, not in a race between decoding workers.
bool imageReady(std::string& why) {
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
            problem = std::string("SDL_image: ") + SDL_GetError();
    });
    if (!problem.empty()) why = problem;
    return problem.empty();
}

// A decoded surface (null: the decoder failed, SDL_GetError says why) as an
// RGBA picture; the surface is freed. `largest` > 0 refuses pictures with a
// wider or taller side. Pixels go straight into the picture: a full-screen
// creative is never held three times over while it is converted.
Picture pictureFromSurface(SDL_Surface* loaded, const std::string& name, std::string& why, int largest) {
    if (!loaded) {
        why = SDL_GetError();
        return nullptr;
    }
    if (largest > 0 && (loaded->w > largest || loaded->h > largest)) {
        why = "picture of " + std::to_string(loaded->w) + "x" + std::to_string(loaded->h) +
              " is larger than " + std::to_string(largest) + "x" + std::to_string(largest);
        SDL_FreeSurface(loaded);
        return nullptr;
    }
    // Palette pictures and those with a transparent colour go through a
    // surface of their own (which turns that colour into alpha); SDL converts
    // the rest in one step.
    SDL_Surface* source = loaded;
    if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format) || SDL_HasColorKey(loaded)) {
        source = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!source) {
            why = SDL_GetError();
            return nullptr;
        }
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(source->w) * source->h * 4);
    const bool ok =
        SDL_ConvertPixels(source->w, source->h, source->format->format, source->pixels, source->pitch,
                          SDL_PIXELFORMAT_RGBA32, pixels.data(), source->w * 4) == 0;
    if (!ok) why = SDL_GetError();
    Picture p = ok ? makePicture(name, source->w, source->h, std::move(pixels)) : nullptr;
    SDL_FreeSurface(source);
    return p;
}

} // namespace

Picture decodePictureBytes(std::string_view bytes, const std::string& name, std::string& why) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        why = "no picture data";
        return nullptr;
    }
    // The decoder never sees a picture whose pixels would not fit.
    if (!pictureFits(bytes, why) || !imageReady(why)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // Creatives come from outside: a picture larger than any screen is refused, not uploaded.
    return pictureFromSurface(rw ? IMG_Load_RW(rw, 1) : nullptr, name, why, kLargestOutsidePicture);
}

} // namespace eb
