#include "platform/ui/picture.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/resources.hpp"

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace eb {

PictureStore::PictureStore(std::filesystem::path root) : root_(std::move(root)) {}

void PictureStore::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    cache_.clear();
    warned_.clear();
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
