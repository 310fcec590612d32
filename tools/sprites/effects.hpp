#pragma once
// Building blocks that several pictures share: fills, shadows, glows, glints,
// shaded spheres and flames.
#include "tools/sprites/canvas.hpp"

#include <functional>
#include <vector>

namespace eb::sprites {

using Sdf = std::function<double(Vec2)>;

// Fills a shape with a colour that may vary across it.
void fillShape(Canvas& c, const Sdf& shape, const Canvas::Shader& colour);
inline void fillShape(Canvas& c, const Sdf& shape, Color colour) {
    fillShape(c, shape, [colour](Vec2) { return colour; });
}
// A ring of `width` round the outside of a shape, for a cartoon outline.
void outline(Canvas& c, const Sdf& shape, double width, Color colour);
// Soft shadow of a shape, moved by `offset`.
void shadow(Canvas& c, const Sdf& shape, Vec2 offset, double blur, double opacity);
// Light that fades to nothing `range` units outside the shape; kept inside `clip` when given.
void glow(Canvas& c, const Sdf& shape, Color colour, double range, double strength,
          const Sdf& clip = nullptr);
// A four-pointed glint, like light catching a polished edge.
void sparkle(Canvas& c, Vec2 at, double size, double strength);

double sdEllipse(Vec2 p, Vec2 centre, Vec2 radii); // approximate, good for soft shapes

// What a sphere's surface looks like at a point (fields in the order they are
// usually brace-initialised). `normal` is in view space
// (x right, y up, z towards the viewer); `local` is the same direction turned
// with the ball, for patterns.
struct Surface {
    Color albedo;
    Color emission{0, 0, 0, 0}; // added after lighting
    double specular = 0.6;
    double shininess = 40;
    Color rim{1, 1, 1, 1};
    double rimStrength = 0.3;
};
using Material = std::function<Surface(Vec3 normal, Vec3 local)>;

// Lit from the upper left. `tilt` turns the pattern (radians about x, then z).
void paintBall(Canvas& c, Vec2 centre, double radius, Vec2 tilt, const Material& material);

// Outline of a flame standing on `base` (its round bottom), tip up.
std::vector<Vec2> flamePoints(Vec2 base, double height, double width, double lean);
// Three nested tongues of fire, hot in the middle; a dark outline when `outlineWidth` > 0.
void paintFlame(Canvas& c, Vec2 base, double height, double width, double lean, double outlineWidth);

} // namespace eb::sprites
