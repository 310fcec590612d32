#pragma once
// Pictures shipped with the game, loaded by a path below a resource root
// ("Sprites/Gem"). Pixels stay on the CPU side so that loading works headless;
// the renderer uploads a picture the first time it draws it.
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

struct PictureData {
    std::string name; // the path it was asked by
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, rows top to bottom
    // Bumped by whoever changes the pixels in place (a playing video); the
    // renderer then uploads them again into the same texture.
    std::uint64_t version = 0;
};
// Empty means "no picture": a UI image then draws as a plain rectangle.
using Picture = std::shared_ptr<const PictureData>;

Picture makePicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
// Reads a PNG (or another format SDL_image knows); empty with `why` set on failure.
Picture decodePicture(const std::filesystem::path& file, const std::string& name, std::string& why);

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
