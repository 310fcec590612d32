#pragma once
// One function per picture; each paints a whole canvas.
#include "tools/sprites/canvas.hpp"

namespace eb::sprites {

// Shop balls (balls.cpp).
void drawBallEmber(Canvas& c);
void drawBallIce(Canvas& c);
void drawBallToxic(Canvas& c);
void drawBallGalaxy(Canvas& c);
void drawBallGold(Canvas& c);
// The classic ball anywhere on a canvas, for the app icon.
void paintEmberBall(Canvas& c, Vec2 centre, double radius);

// Interface icons and the app icon (icons.cpp).
void drawGem(Canvas& c);
void drawPause(Canvas& c);
void drawPlay(Canvas& c);
void drawButton(Canvas& c);
void drawPanel(Canvas& c);
void drawFever(Canvas& c);
void drawLock(Canvas& c);
void drawStar(Canvas& c);
void drawAppIcon(Canvas& c);

} // namespace eb::sprites
