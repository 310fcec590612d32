#pragma once
// Every picture the game ships, each drawn by a function.
#include "tools/sprites/canvas.hpp"

#include <string>
#include <vector>

namespace eb::sprites {

struct Sprite {
    std::string path; // relative to content/
    int size;         // square, in pixels
    void (*draw)(Canvas&);
};

const std::vector<Sprite>& allSprites();

} // namespace eb::sprites
