#include "platform/render/picture.hpp"

namespace eb {

Picture makePicture(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
    auto p = std::make_shared<PictureData>();
    p->name = std::move(name);
    p->width = width;
    p->height = height;
    p->rgba = std::move(rgba);
    return p;
}

void releasePixels(const Picture& picture) {
    if (!picture || picture->version != 0) return;
    // Every PictureData is made mutable (makePicture, a video's frame); the
    // const is for the draw lists that pass it around.
    std::vector<std::uint8_t>().swap(const_cast<PictureData&>(*picture).rgba);
}

} // namespace eb
