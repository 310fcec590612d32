#pragma once
// Pictures shipped with the game, loaded by a path below a resource root
// ("Sprites/Gem"). Pixels stay on the CPU side so that loading works headless;
// the renderer uploads a picture the first time it draws it.
#include "platform/render/picture.hpp"

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eb {

// Decoding is the platform backend's (decodePictureBytes): SDL_image on the
// desktop (PNG and JPEG; platform/sdl/pictures.cpp), libpng in headless builds
// (PNG only), the browser in the page.
// Reads a picture file; empty with `why` set on failure.
Picture decodePicture(const std::filesystem::path& file, const std::string& name, std::string& why);
// A picture from bytes that came from outside (an ad creative).
Picture decodePictureBytes(std::string_view bytes, const std::string& name, std::string& why);
// The widest or tallest picture decoded, content and creatives alike: larger
// than any screen, and its pixels (64 MiB) are the most one decode may take.
inline constexpr int kLargestOutsidePicture = 4096;

// The size a PNG or JPEG says it has, read from its header without decoding
// it; false with `why` set when the bytes are neither or the header is damaged.
bool pictureSize(std::string_view bytes, int& width, int& height, std::string& why);
// Whether the bytes are a PNG or JPEG no wider or taller than `largest`, from
// the header alone: what every backend asks before it hands bytes to a decoder.
bool pictureFits(std::string_view bytes, std::string& why, int largest = kLargestOutsidePicture);

// A picture decoded on a worker thread, so that the caller's thread goes on
// meanwhile. Only the pixels are made there: a GL upload stays with the renderer.
class PendingPicture {
public:
    PendingPicture() = default;
    bool valid() const { return result_.valid(); }
    // Whether get() has its answer without waiting.
    bool ready() const;
    // The picture, or empty with `why` set; waits for the worker if it is not done.
    Picture get(std::string& why) const;

    struct Result {
        Picture picture;
        std::string why;
    };

private:
    friend PendingPicture decodePictureLater(std::filesystem::path file, std::string name);
    std::shared_future<Result> result_;
};
PendingPicture decodePictureLater(std::filesystem::path file, std::string name);

class PictureStore {
public:
    explicit PictureStore(std::filesystem::path root = {});

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // "Sprites/Gem" or "Sprites/Gem.png". A picture that is missing, cannot
    // be decoded or points outside the root gives an empty Picture and one
    // warning per path.
    Picture load(std::string_view path);

    void clear() { cache_.clear(); }

private:
    std::filesystem::path root_;
    std::unordered_map<std::string, Picture> cache_;
    std::unordered_set<std::string> warned_;
};

} // namespace eb
