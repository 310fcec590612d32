/*
 * Pairs each output path and pixel size with the function that draws it. A locked ball reuses the
 * plain ball's function, so a change to that drawing shows in both pictures.
 */
#include "tools/sprites/sprites.hpp"

#include "tools/sprites/drawings.hpp"

namespace eb::sprites {

namespace {
// The drawing is a template argument because the table holds plain function pointers, which cannot
// carry captured state; locked<drawBallRed>, for example, is a function of its own.
template <void (*Draw)(Canvas&)> void locked(Canvas& c) {
    Draw(c);
    // Must follow Draw, which could otherwise paint over it.
    lockOver(c);
}
} // namespace

const std::vector<Sprite>& allSprites() {
    // Built once, on the first call, and kept until exit, so the returned reference stays valid
    // between calls.
    static const std::vector<Sprite> sprites{
        {"Sprites/Balls/ball1.png", 256, drawBallBlue},
        {"Sprites/Balls/ball2.png", 256, drawBallBlack},
        {"Sprites/Balls/ball3.png", 256, drawBallRainbow},
        {"Sprites/Balls/ball4.png", 256, drawBallPurple},
        {"Sprites/Balls/ball5.png", 256, drawBallRed},
        {"Sprites/Balls/ball1_locked.png", 256, locked<drawBallBlue>},
        {"Sprites/Balls/ball2_locked.png", 256, locked<drawBallBlack>},
        {"Sprites/Balls/ball3_locked.png", 256, locked<drawBallRainbow>},
        {"Sprites/Balls/ball4_locked.png", 256, locked<drawBallPurple>},
        {"Sprites/Balls/ball5_locked.png", 256, locked<drawBallRed>},
        {"Sprites/UI/gem.png", 128, drawGem},
        {"Sprites/UI/pause.png", 128, drawPause},
        {"Sprites/UI/gear.png", 128, drawGear},
        {"Sprites/UI/play.png", 128, drawPlay},
        {"Sprites/UI/button_round.png", 128, drawButton},
        {"Sprites/UI/panel.png", 128, drawPanel},
        {"Sprites/UI/fever.png", 128, drawFever},
        {"Sprites/UI/lock.png", 128, drawLock},
        {"Sprites/UI/star.png", 128, drawStar},
        {"Sprites/icon.png", 512, drawAppIcon},
    };
    return sprites;
}

} // namespace eb::sprites
