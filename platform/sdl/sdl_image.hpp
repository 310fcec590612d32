#pragma once

#include "platform/sdl/lazy_library.hpp"
#include "platform/ui/picture.hpp"

#include <SDL_image.h>
#include <string>

namespace eb {

#define EB_IMG_FUNCTIONS(X)                                                                                  \
    X(IMG_Init)                                                                                              \
    X(IMG_Load)                                                                                              \
    X(IMG_Load_RW)                                                                                           \
    X(IMG_SavePNG)

struct ImageApi {
    EB_IMG_FUNCTIONS(EB_LAZY_POINTER)
};

// SDL_image, opened and set up for PNG the first time a picture is read or
// written (safe from any thread); null with `why` set when it cannot be.
const ImageApi* sdlImage(std::string& why);

// A decoded surface (null: the decoder failed, SDL_GetError says why) as an
// RGBA picture; the surface is freed. `largest` > 0 refuses pictures with a
// wider or taller side.
Picture pictureFromSurface(SDL_Surface* loaded, const std::string& name, std::string& why, int largest = 0);

} // namespace eb
