// The five balls sold in the shop, each a shaded sphere with its own surface,
// coloured and trimmed like the ball in play so the shop shows what you get.
#include "tools/sprites/drawings.hpp"

#include "tools/sprites/effects.hpp"

#include <algorithm>
#include <array>
#include <numbers>

namespace eb::sprites {

namespace {

constexpr double kPi = std::numbers::pi;

struct Placement {
    Vec2 centre{0.0, -0.05};
    double radius = 0.8;
};

// Calls visit(x, y, z) for the grid cell holding p and its 26 neighbours.
template <typename Visit> void nearbyCells(Vec3 p, Visit visit) {
    int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y)),
        cz = static_cast<int>(std::floor(p.z));
    for (int dz = -1; dz <= 1; dz++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                visit(cx + dx, cy + dy, cz + dz);
}

// Bright points scattered through space; the sphere's surface cuts through
// them at different depths, so they come out in many sizes.
double starField(Vec3 p, double scale, double chance, double size) {
    Vec3 q = p * scale;
    double best = 0.0;
    nearbyCells(q, [&](int x, int y, int z) {
        double h = hash3(x, y, z);
        if (h > chance) return;
        Vec3 d = q - Vec3{x + hash3(x + 7, y, z), y + hash3(x, y + 7, z), z + hash3(x, y, z + 7)};
        double glint = 1.0 - smoothstep(0.0, size, std::sqrt(dot(d, d)));
        best = std::max(best, glint * (0.55 + 0.45 * h / chance));
    });
    return best;
}

// Thin wandering lines where the noise crosses zero, like cracks in a crust.
double cracks(Vec3 p, double sharpness) {
    return std::pow(1.0 - std::abs(fbm3(p, 4)), sharpness);
}

// A raised trim round the ball, like the tori on the balls in play. `offset`
// is how far the point is from the trim's middle line.
struct Trim {
    double cover;   // 1 on the trim
    double shade;   // rounded across, brightest along the middle
    double contact; // thin shadow on the ball just beside it
};
Trim trim(double offset, double halfWidth) {
    double t = std::abs(offset) / halfWidth;
    double cover = 1.0 - smoothstep(0.9, 1.0, t);
    return {cover, 1.0 - 0.28 * t * t, (1.0 - cover) * (1.0 - smoothstep(1.0, 1.4, t))};
}

Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Surface ember(Vec3 n, Vec3 local) {
    double crust = smoothstep(0.0, 0.4, fbm3(local * 2.4 + Vec3{3, 1, 2}, 5));
    double crack = cracks(local * 2.0, 16.0);
    double core = std::pow(std::max(n.z, 0.0), 2.5);
    return {mix(rgb(0xff7a1c), rgb(0x6a1604), crust * 0.8),
            scaled(rgb(0xff8a20), 0.3 * core) + scaled(rgb(0xffe89a), crack * (1.0 - 0.5 * crust)),
            0.35,
            30,
            rgb(0xffb347),
            0.9};
}

Surface blue(Vec3, Vec3 local) {
    // The white band round the middle.
    Trim band = trim(local.y, 0.21);
    Color body = scaled(rgb(0x3a86ff), 1.0 - 0.45 * band.contact);
    return {mix(body, scaled(rgb(0xf1f5ff), band.shade), band.cover),
            mix(rgb(0x0b2c66), rgb(0x1a2a44), band.cover),
            0.9,
            70,
            rgb(0xb8d4ff),
            0.7};
}

Surface black(Vec3 n, Vec3 local) {
    // Two tall eyes on the face, where they sit in play, glowing like embers
    // through cracks in the shell. The face looks a little to the right so
    // the highlight misses the eyes.
    double eye = 0.0, aura = 0.0, heat = 0.0;
    const double look = 0.32, cl = std::cos(look), sl = std::sin(look);
    for (double side : {-1.0, 1.0}) {
        Vec3 ahead = normalize({side * 0.16, 0.12, 0.44});
        Vec3 at{cl * ahead.x + sl * ahead.z, ahead.y, cl * ahead.z - sl * ahead.x};
        double dx = (local.x - at.x) / 0.15, dy = (local.y - at.y) / 0.22;
        double d = local.z > 0.0 ? std::sqrt(dx * dx + dy * dy) : 9.0;
        eye = std::max(eye, 1.0 - smoothstep(0.88, 1.0, d));
        aura = std::max(aura, std::exp(-std::max(d - 1.0, 0.0) * 2.2));
        heat = std::max(heat, 1.0 - smoothstep(0.0, 0.8, d));
    }
    double crack = cracks(local * 1.7 + Vec3{4, 2, 7}, 28.0) * smoothstep(-0.1, 0.3, fbm3(local * 1.3, 3));
    Color glow = scaled(rgb(0xff4d1f), 0.35 * aura * (1.0 - eye)) + scaled(rgb(0xff4d1f), 1.1 * eye) +
                 scaled(rgb(0xffc27a), 0.9 * eye * heat) + scaled(rgb(0xff6a2a), 1.2 * crack * (1.0 - eye));
    return {
        scaled(rgb(0x1c1c24), 1.0 - eye), glow + scaled(rgb(0x050507), n.z), 1.0, 90, rgb(0xff6a3a), 0.55};
}

Surface rainbow(Vec3, Vec3 local) {
    // Rings that share one axis, as the three in play do, but the whole
    // rainbow; a white cap covers the pole where they would all meet.
    static const std::array<Color, 6> hues{rgb(0xff006e), rgb(0xfb5607), rgb(0xffbe0b),
                                           rgb(0x38c95a), rgb(0x3a86ff), rgb(0x8338ec)};
    const Vec3 axis = normalize({-0.62, 0.66, 0.42});
    const Vec3 u = normalize(cross(axis, {0, 0, 1})), v = cross(axis, u);
    double nearest = 9.0;
    std::size_t which = 0;
    for (std::size_t i = 0; i < hues.size(); i++) {
        double a = kPi * static_cast<double>(i) / static_cast<double>(hues.size());
        double offset = std::abs(dot(local, u * std::cos(a) + v * std::sin(a)));
        if (offset < nearest) {
            nearest = offset;
            which = i;
        }
    }
    Trim ring = trim(nearest, 0.1);
    Trim cap = trim(std::abs(dot(local, axis)) - 1.0, 0.055);
    Color white = rgb(0xfafafa);
    Color albedo = mix(scaled(white, 1.0 - 0.3 * ring.contact), scaled(hues[which], ring.shade), ring.cover);
    albedo = mix(scaled(albedo, 1.0 - 0.3 * cap.contact), scaled(white, cap.shade), cap.cover);
    return {albedo, rgb(0x202020), 0.8, 70, rgb(0xffffff), 0.5};
}

Surface purple(Vec3 n, Vec3 local) {
    // Swirling clouds and stars (warping the lookup swirls them), lit from
    // above by the golden halo.
    Vec3 w = local * 1.6 + Vec3{fbm3(local * 2.0, 3), fbm3(local * 2.0 + Vec3{5, 5, 5}, 3), 0.0} * 0.9;
    double pale = smoothstep(-0.05, 0.5, fbm3(w * 1.5, 5));
    double deep = smoothstep(0.0, 0.55, fbm3(w * 2.2 + Vec3{9, 2, 4}, 5));
    double stars = starField(local, 14.0, 0.35, 0.16) + 0.8 * starField(local, 5.0, 0.25, 0.09);
    double haloLight = std::pow(std::max(n.y, 0.0), 5.0);
    return {mix(rgb(0x8338ec), rgb(0x2c0c6a), 0.8 * deep),
            rgb(0x2a0b5c) + scaled(rgb(0xd08cff), 0.3 * pale) +
                scaled(rgb(0xfff0c8), std::min(stars, 1.2) * (0.4 + 0.6 * n.z)) +
                scaled(rgb(0xffd23f), 0.35 * haloLight),
            1.0,
            80,
            rgb(0xc9a0ff),
            0.8};
}

Surface red(Vec3 n, Vec3 local) {
    // The ember ball cooled to red: charred plates and dark cracks.
    double crust = smoothstep(0.05, 0.4, fbm3(local * 2.4 + Vec3{3, 1, 2}, 5));
    double crack = cracks(local * 2.0, 14.0);
    double edge = smoothstep(0.0, 0.15, crust) * (1.0 - smoothstep(0.3, 0.8, crust));
    double core = std::pow(std::max(n.z, 0.0), 2.5);
    Color albedo = mix(rgb(0xff3b1f), rgb(0x2b0a05), std::max(crust * 0.9, crack * 0.85));
    return {albedo,
            scaled(rgb(0x661000), 0.6 + 0.4 * core) + scaled(rgb(0xff8a3a), 0.5 * edge * (1.0 - crack)),
            0.5,
            40,
            rgb(0xffb347),
            0.8};
}

// Signed distance to the outline of an ellipse, true even for flat ones, and
// the outward direction there.
double ellipseLine(Vec2 p, Vec2 centre, Vec2 radii, Vec2* outward = nullptr) {
    Vec2 q{(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
    double len = std::max(length(q), 1e-6);
    Vec2 grad{q.x / (len * radii.x), q.y / (len * radii.y)};
    double g = std::max(length(grad), 1e-6);
    if (outward) *outward = grad * (1.0 / g);
    return (len - 1.0) / g;
}

// A golden ring floating over the ball, seen from a little above: its far
// half goes behind the ball and its near half in front.
struct Halo {
    Vec2 centre;
    Vec2 radii;
    double thick;

    double tube(Vec2 p) const { return std::abs(ellipseLine(p, centre, radii)) - thick; }

    void paint(Canvas& c, bool nearHalf) const {
        Sdf half = [&](Vec2 p) { return (p.y >= centre.y) == nearHalf ? tube(p) : 1.0; };
        fillShape(c, half, [&](Vec2 p) {
            // Round across, lit from the upper left like the ball.
            Vec2 out;
            double across = std::clamp(ellipseLine(p, centre, radii, &out) / thick, -1.0, 1.0);
            Vec3 normal{out.x * across, -out.y * across, std::sqrt(1.0 - across * across)};
            double light = clamp01(dot(normal, normalize({-0.5, 0.65, 0.6})));
            double shine = std::pow(std::max(0.0, dot(normal, normalize({-0.25, 0.5, 1.0}))), 24.0);
            Color k = ramp({rgb(0x8a5a00), rgb(0xffd23f), rgb(0xfff1b0)}, light);
            return k + Color{shine, shine, shine * 0.9, 0};
        });
    }
};

void ball(Canvas& c, const Material& material, Vec2 tilt, Color glowColour, double glowStrength,
          Placement at = {}) {
    // A soft contact shadow so the ball sits on the shelf.
    shadow(
        c,
        [](Vec2 p) {
            return sdEllipse(p, {0.0, 0.8}, {0.5, 0.08});
        },
        {0, 0}, 0.1, 0.35);
    if (glowStrength > 0.0)
        glow(
            c, [&](Vec2 p) { return sdCircle(p, at.centre, at.radius); }, glowColour, 0.16, glowStrength);
    paintBall(c, at.centre, at.radius, tilt, material);
}

} // namespace

void drawBallBlue(Canvas& c) {
    ball(c, blue, {-0.42, -0.28}, rgb(0x3a86ff), 0.3);
    sparkle(c, {-0.38, -0.46}, 0.22, 0.8);
}
void drawBallBlack(Canvas& c) {
    ball(c, black, {-0.3, 0.0}, rgb(0xff4d1f), 0.35);
}
void drawBallRainbow(Canvas& c) {
    ball(c, rainbow, {-0.3, 0.2}, rgb(0xffbe0b), 0.2);
}
void drawBallPurple(Canvas& c) {
    const Halo halo{{0.02, -0.68}, {0.47, 0.13}, 0.05};
    glow(
        c, [&](Vec2 p) { return halo.tube(p); }, rgb(0xffd23f), 0.14, 0.6);
    halo.paint(c, false);
    ball(c, purple, {0.5, 0.3}, rgb(0xa35cff), 0.35, {{0.0, 0.04}, 0.71});
    halo.paint(c, true);
    sparkle(c, {0.3, -0.25}, 0.14, 0.85);
    sparkle(c, {-0.4, -0.7}, 0.16, 0.9);
}
void drawBallRed(Canvas& c) {
    ball(c, red, {0.3, 0.2}, rgb(0xff3b1f), 0.4);
}

void lockOver(Canvas& c) {
    // Mostly grey and dim, keeping a hint of colour so the rows still differ.
    c.recolour([](Color k) {
        double grey = 0.3 * k.r + 0.59 * k.g + 0.11 * k.b;
        return scaled(mix(k, Color{grey, grey, grey, k.a}, 0.82), 0.5);
    });
    paintLock(c, {0.5, 0.46}, 0.44);
}

void paintEmberBall(Canvas& c, Vec2 centre, double radius) {
    paintBall(c, centre, radius, {0.3, 0.2}, ember);
}

} // namespace eb::sprites
