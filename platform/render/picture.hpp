#pragma once
// A picture's pixels as draw lists carry them. They stay on the CPU side so
// that loading works headless; the renderer uploads a picture the first time
// it draws it and then lets go of the pixels of one that never changes
// (version 0): the driver holds the only copy needed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eb {

struct PictureData {
    std::string name; // the path it was asked by
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha, rows top to bottom; empty once uploaded
    // Bumped by whoever changes the pixels in place (a playing video); the
    // renderer then uploads them again into the same texture.
    std::uint64_t version = 0;
};
// Empty means "no picture": a UI image then draws as a plain rectangle.
using Picture = std::shared_ptr<const PictureData>;

Picture makePicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
// The renderer's half of the above: frees the pixels of a picture the driver
// now holds, unless they change in place.
void releasePixels(const Picture& picture);

} // namespace eb
