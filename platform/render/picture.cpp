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

} // namespace eb
