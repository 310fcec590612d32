#include "platform/sdl/sdl_image.hpp"

namespace eb {

namespace {

lazy::Library<ImageApi> library("libSDL2_image-2.0.so.0",
                                [](void* lib, const char* soname, ImageApi& api, std::string& problem) {
                                    EB_IMG_FUNCTIONS(EB_LAZY_BIND)
                                    // Set up here, once, not in a race between decoding workers.
                                    if (problem.empty() && (api.IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
                                        problem = SDL_GetError();
                                });

} // namespace

const ImageApi* sdlImage(std::string& why) {
    const ImageApi* api = library.open(why);
    if (!api) why = "SDL_image: " + why;
    return api;
}

} // namespace eb
