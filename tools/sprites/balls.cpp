// The five balls sold in the shop, each a shaded sphere with its own surface.
#include "tools/sprites/drawings.hpp"

#include "tools/sprites/effects.hpp"

#include <algorithm>
#include <numbers>

namespace eb::sprites {

namespace {

constexpr double kPi = std::numbers::pi;
const Vec2 kCentre{0.0, -0.05};
constexpr double kRadius = 0.8;

// Calls visit(x, y, z) for the grid cell holding p and its 26 neighbours.
template <typename Visit> void nearbyCells(Vec3 p, Visit visit) {
    int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y)),
        cz = static_cast<int>(std::floor(p.z));
    for (int dz = -1; dz <= 1; dz++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                visit(cx + dx, cy + dy, cz + dz);
}

// A random point inside a grid cell; `salt` picks a different one.
Vec3 pointIn(int x, int y, int z, int salt) {
    return {x + hash3(x + salt, y, z), y + hash3(x, y + salt, z), z + hash3(x, y, z + salt)};
}

// Distances to the nearest and second-nearest jittered grid point, and a
// random number for the nearest cell: a cellular pattern on the surface.
struct Cells {
    double f1 = 9.0, f2 = 9.0, id = 0.0;
};
Cells cells(Vec3 p) {
    Cells out;
    nearbyCells(p, [&](int x, int y, int z) {
        Vec3 d = p - pointIn(x, y, z, 31);
        double dist = std::sqrt(dot(d, d));
        if (dist < out.f1) {
            out.f2 = out.f1;
            out.f1 = dist;
            out.id = hash3(x, y, z + 101);
        } else if (dist < out.f2) {
            out.f2 = dist;
        }
    });
    return out;
}

// Bright points scattered through space; the sphere's surface cuts through
// them at different depths, so they come out in many sizes.
double starField(Vec3 p, double scale, double chance, double size) {
    Vec3 q = p * scale;
    double best = 0.0;
    nearbyCells(q, [&](int x, int y, int z) {
        double h = hash3(x, y, z);
        if (h > chance) return;
        Vec3 d = q - pointIn(x, y, z, 7);
        double glint = 1.0 - smoothstep(0.0, size, std::sqrt(dot(d, d)));
        best = std::max(best, glint * (0.55 + 0.45 * h / chance));
    });
    return best;
}

Surface ember(Vec3 n, Vec3 local) {
    double crust = smoothstep(0.0, 0.4, fbm3(local * 2.4 + Vec3{3, 1, 2}, 5));
    double crack = std::pow(1.0 - std::abs(fbm3(local * 2.0, 4)), 16.0);
    double core = std::pow(std::max(n.z, 0.0), 2.5);
    return {mix(rgb(0xff7a1c), rgb(0x6a1604), crust * 0.8),
            scaled(rgb(0xff8a20), 0.3 * core) + scaled(rgb(0xffe89a), crack * (1.0 - 0.5 * crust)),
            0.35,
            30,
            rgb(0xffb347),
            0.9};
}

Surface ice(Vec3 n, Vec3 local) {
    Cells v = cells(local * 2.2);
    double crack = 1.0 - smoothstep(0.0, 0.05, v.f2 - v.f1);
    double frost = 0.5 + 0.5 * fbm3(local * 7.0, 4);
    return {mix(rgb(0x1670d8), rgb(0xbcecff), clamp01(0.1 + 0.3 * v.id + 0.35 * frost + 0.25 * n.z)),
            scaled(rgb(0xeafcff), crack * 0.3) + scaled(rgb(0x20a0ff), 0.3 * (1.0 - n.z)),
            1.0,
            90,
            rgb(0xeaf9ff),
            1.1};
}

Surface toxic(Vec3 n, Vec3 local) {
    // Hazard stripes: neon on near-black, with glowing bubbles in the dark bands.
    double band = std::sin(local.y * kPi * 3.5);
    double light = smoothstep(-0.12, 0.12, band);
    double bubbles = 1.0 - smoothstep(0.0, 0.04, cells(local * 6.0).f1 - 0.13);
    return {mix(rgb(0x0c2a12), rgb(0x6cff2a), light),
            scaled(rgb(0x40ff20), 0.3 * light * (0.5 + 0.5 * n.z)) +
                scaled(rgb(0x7dff4a), 0.8 * bubbles * (1.0 - light)),
            0.8,
            60,
            rgb(0xc6ff7a),
            0.6};
}

Surface galaxy(Vec3 n, Vec3 local) {
    // Warping the lookup swirls the clouds.
    Vec3 w = local * 1.6 + Vec3{fbm3(local * 2.0, 3), fbm3(local * 2.0 + Vec3{5, 5, 5}, 3), 0.0} * 0.9;
    double pink = smoothstep(-0.05, 0.5, fbm3(w * 1.5, 5));
    double blue = smoothstep(0.0, 0.55, fbm3(w * 2.2 + Vec3{9, 2, 4}, 5));
    double stars = starField(local, 14.0, 0.35, 0.16) + 0.8 * starField(local, 5.0, 0.25, 0.09);
    return {rgb(0x1d0d40),
            scaled(rgb(0xc43cff), 0.75 * pink) + scaled(rgb(0x3a6cff), 0.6 * blue) +
                scaled(rgb(0xfff6ff), std::min(stars, 1.2) * (0.4 + 0.6 * n.z)),
            1.0,
            80,
            rgb(0x9f7bff),
            0.9};
}

Surface gold(Vec3 n, Vec3) {
    // Polished metal shows its surroundings: bright sky, dark horizon, warm
    // floor, and one long studio light.
    Vec3 r{2.0 * n.z * n.x, 2.0 * n.z * n.y, 2.0 * n.z * n.z - 1.0};
    Color env = mix(rgb(0x8a5200), rgb(0xfff3c4), smoothstep(-0.2, 0.7, r.y));
    env = mix(env, rgb(0x3a1c00), 0.65 * (1.0 - smoothstep(0.0, 0.22, std::abs(r.y + 0.1))));
    double window = (1.0 - smoothstep(0.22, 0.3, std::abs(r.x + 0.45))) *
                    (1.0 - smoothstep(0.15, 0.23, std::abs(r.y - 0.5)));
    env = env + scaled(rgb(0xffffff), 0.55 * window);
    return {scaled(rgb(0xffc23a), 0.2), scaled(env * rgb(0xffc84a), 0.95), 1.2, 140, rgb(0xffe08a), 0.35};
}

void ball(Canvas& c, const Material& material, Vec2 tilt, Color glowColour, double glowStrength) {
    // A soft contact shadow so the ball sits on the shelf.
    shadow(
        c,
        [](Vec2 p) {
            return sdEllipse(p, {0.0, 0.8}, {0.5, 0.08});
        },
        {0, 0}, 0.1, 0.35);
    if (glowStrength > 0.0)
        glow(
            c, [](Vec2 p) { return sdCircle(p, kCentre, kRadius); }, glowColour, 0.16, glowStrength);
    paintBall(c, kCentre, kRadius, tilt, material);
}

} // namespace

void drawBallEmber(Canvas& c) {
    ball(c, ember, {0.3, 0.2}, rgb(0xff7a1c), 0.45);
}
void drawBallIce(Canvas& c) {
    ball(c, ice, {0.2, 0.5}, rgb(0x7fd4ff), 0.3);
}
void drawBallToxic(Canvas& c) {
    ball(c, toxic, {0.35, -0.45}, rgb(0x7dff2e), 0.3);
}
void drawBallGalaxy(Canvas& c) {
    ball(c, galaxy, {0.5, 0.3}, rgb(0xa35cff), 0.35);
    sparkle(c, {0.28, -0.32}, 0.16, 0.9);
    sparkle(c, {-0.42, 0.3}, 0.1, 0.7);
}
void drawBallGold(Canvas& c) {
    ball(c, gold, {0, 0}, rgb(0xffd45a), 0.25);
    sparkle(c, {-0.36, -0.47}, 0.34, 0.95);
    sparkle(c, {0.5, 0.28}, 0.12, 0.6);
}
void paintEmberBall(Canvas& c, Vec2 centre, double radius) {
    paintBall(c, centre, radius, {0.3, 0.2}, ember);
}

} // namespace eb::sprites
