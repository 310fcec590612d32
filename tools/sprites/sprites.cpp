#include "tools/sprites/sprites.hpp"

#include "tools/sprites/drawings.hpp"

namespace eb::sprites {

const std::vector<Sprite>& allSprites() {
    static const std::vector<Sprite> sprites{
        {"Sprites/Balls/ball1.png", 256, drawBallEmber},  {"Sprites/Balls/ball2.png", 256, drawBallIce},
        {"Sprites/Balls/ball3.png", 256, drawBallToxic},  {"Sprites/Balls/ball4.png", 256, drawBallGalaxy},
        {"Sprites/Balls/ball5.png", 256, drawBallGold},   {"Sprites/UI/gem.png", 128, drawGem},
        {"Sprites/UI/pause.png", 128, drawPause},         {"Sprites/UI/play.png", 128, drawPlay},
        {"Sprites/UI/button_round.png", 128, drawButton}, {"Sprites/UI/panel.png", 128, drawPanel},
        {"Sprites/UI/fever.png", 128, drawFever},         {"Sprites/UI/lock.png", 128, drawLock},
        {"Sprites/UI/star.png", 128, drawStar},           {"Sprites/icon.png", 512, drawAppIcon},
    };
    return sprites;
}

} // namespace eb::sprites
