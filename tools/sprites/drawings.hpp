#pragma once
// One function per picture; each paints a whole canvas.
#include "tools/sprites/canvas.hpp"

namespace eb::sprites {

// Shop balls (balls.cpp), coloured as they look in play.
void drawBallBlue(Canvas& c);
void drawBallBlack(Canvas& c);
void drawBallRainbow(Canvas& c);
void drawBallPurple(Canvas& c);
void drawBallRed(Canvas& c);
// Greys out what is on the canvas and puts the padlock on its lower right:
// a ball not yet owned.
void lockOver(Canvas& c);
// The classic ball anywhere on a canvas, for the app icon.
void paintEmberBall(Canvas& c, Vec2 centre, double radius);

// Interface icons and the app icon (icons.cpp).
void drawGem(Canvas& c);
void drawPause(Canvas& c);
void drawGear(Canvas& c);
void drawPlay(Canvas& c);
void drawButton(Canvas& c);
void drawPanel(Canvas& c);
void drawFever(Canvas& c);
void drawLock(Canvas& c);
// The padlock of drawLock, `scale` times its size, centred on `at`.
void paintLock(Canvas& c, Vec2 at, double scale);
void drawStar(Canvas& c);
void drawAppIcon(Canvas& c);

} // namespace eb::sprites
