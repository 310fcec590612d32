#include "platform/ui/picture.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/resources.hpp"
#include "platform/sdl/sdl_image.hpp"

#include <SDL.h>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace eb {

Picture makePicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
    auto p = std::make_shared<PictureData>();
    p->name = std::move(name);
    p->width = width;
    p->height = height;
    p->rgba = std::move(rgba);
    return p;
}

PictureStore::PictureStore(std::filesystem::path root) : root_(std::move(root)) {}

void PictureStore::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    cache_.clear();
    warned_.clear();
}

Picture pictureFromSurface(SDL_Surface* loaded, const std::string& name, std::string& why, int largest) {
    if (!loaded) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        why = SDL_GetError();
        return nullptr;
    }
    if (largest > 0 && (rgba->w > largest || rgba->h > largest)) {
        why = "picture of " + std::to_string(rgba->w) + "x" + std::to_string(rgba->h) + " is larger than " +
              std::to_string(largest) + "x" + std::to_string(largest);
        SDL_FreeSurface(rgba);
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    const auto row = static_cast<std::size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(pixels.data() + row * y, static_cast<const std::uint8_t*>(rgba->pixels) + rgba->pitch * y,
                    row);
    Picture p = makePicture(name, rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return p;
}

Picture decodePicture(const std::filesystem::path& file, const std::string& name, std::string& why) {
    if (!checkFileSize(file, fileLimit::kPicture, why)) return nullptr;
    const ImageApi* img = sdlImage(why);
    if (!img) return nullptr;
    return pictureFromSurface(img->IMG_Load(file.string().c_str()), name, why);
}

Picture PictureStore::load(std::string_view path) {
    std::string key(path);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    // Misses are remembered too, so a widget asking every frame costs no disk look-up.
    auto warnOnce = [&](const std::string& text) {
        if (warned_.insert(key).second) log::warning(text);
        cache_.emplace(key, nullptr);
        return Picture{};
    };
    std::string why;
    auto file = resolveResource(root_, key, {".png"}, why);
    if (!file) return warnOnce("Picture \"" + key + "\" " + why);

    Picture p = decodePicture(*file, key, why);
    if (!p) return warnOnce("Picture \"" + key + "\" could not be read from " + file->string() + ": " + why);
    cache_.emplace(std::move(key), p);
    return p;
}

PendingPicture decodePictureLater(std::filesystem::path file, std::string name) {
    PendingPicture pending;
    pending.result_ = std::async(std::launch::async, [file = std::move(file), name = std::move(name)] {
                          PendingPicture::Result r;
                          r.picture = decodePicture(file, name, r.why);
                          return r;
                      }).share();
    return pending;
}

bool PendingPicture::ready() const {
    return valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Picture PendingPicture::get(std::string& why) const {
    if (!valid()) {
        why = "nothing is being decoded";
        return nullptr;
    }
    const Result& r = result_.get();
    if (!r.picture) why = r.why;
    return r.picture;
}

} // namespace eb
