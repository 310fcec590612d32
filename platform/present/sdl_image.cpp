#include "platform/present/sdl_image.hpp"

#include <mutex>

namespace eb {

const ImageApi* sdlImage(std::string& why) {
    static std::once_flag once;
    static ImageApi api;
    static std::string problem;
    std::call_once(once, [] {
        void* lib = lazy::open("libSDL2_image-2.0.so.0", problem);
        if (!lib) return;
        EB_IMG_FUNCTIONS(EB_LAZY_BIND)
        // Set up here, once, not in a race between decoding workers.
        if (problem.empty() && (api.IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) problem = SDL_GetError();
    });
    if (!problem.empty()) {
        why = "SDL_image: " + problem;
        return nullptr;
    }
    return &api;
}

} // namespace eb
