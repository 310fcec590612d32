/*
 * Turns distance functions into layers of colour, each laid over what the canvas already holds, so
 * callers work from back to front: shadow, outline, fill, glint. Shape fills pass through
 * fillShape, which handles the edge, while soft effects such as shadows and glows compute their
 * own alpha. The ball painter shades a sphere from a caller's material, and the flame painter
 * nests outlines made by flamePoints. Nothing is kept between calls except the pixels on the
 * canvas.
 */
#include "tools/sprites/effects.hpp"

#include <algorithm>
#include <numbers>

namespace eb::sprites {

void fillShape(Canvas& c, const Sdf& shape, const Canvas::Shader& colour) {
    c.paint([&](Vec2 p) {
        double d = shape(p);
        // Skips the colour shader well outside the shape; nearer samples still need a colour for
        // the soft edge, so `colour` must cope with points up to 0.05 outside.
        if (d > 0.05) return Color{0, 0, 0, 0};
        Color k = colour(p);
        k.a *= c.fill(d);
        return k;
    });
}

// Fills the whole grown shape, not just the ring, so it has to be painted before the shape's own
// fill.
void outline(Canvas& c, const Sdf& shape, double width, Color colour) {
    fillShape(
        c, [&](Vec2 p) { return shape(p) - width; }, colour);
}

void shadow(Canvas& c, const Sdf& shape, Vec2 offset, double blur, double opacity) {
    c.paint([&](Vec2 p) {
        // Sampling at p - offset moves the shadow by +offset.
        double d = shape(p - offset);
        return Color{0.06, 0.02, 0.10, opacity * (1.0 - smoothstep(-blur, blur, d))};
    });
}

void glow(Canvas& c, const Sdf& shape, Color colour, double range, double strength, const Sdf& clip) {
    c.paint([&](Vec2 p) {
        // Inside the shape t stays 1. The cube makes the light drop quickly: halfway through
        // `range` it is down to 0.125 of `strength`.
        double t = 1.0 - clamp01(std::max(shape(p), 0.0) / range);
        double inside = clip ? c.fill(clip(p)) : 1.0;
        return withAlpha(colour, strength * t * t * t * inside);
    });
}

void sparkle(Canvas& c, Vec2 at, double size, double strength) {
    c.paint([&](Vec2 p) {
        Vec2 d = p - at;
        double ax = std::abs(d.x), ay = std::abs(d.y);
        double thin = size * 0.07;
        // Each ray is thin across its axis and tapers to nothing at `size` along it.
        double rays = std::exp(-ay / thin) * std::max(0.0, 1.0 - ax / size) +
                      std::exp(-ax / thin) * std::max(0.0, 1.0 - ay / size);
        double core = std::exp(-length(d) / (size * 0.15));
        return Color{1.0, 1.0, 0.96, strength * clamp01(rays + core)};
    });
}

double sdEllipse(Vec2 p, Vec2 centre, Vec2 radii) {
    Vec2 q{(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
    // Exact on the outline, but too short off the long axis: with radii 0.6 and 0.34, a point 0.1
    // past the long end gives about 0.057.
    return (length(q) - 1.0) * std::min(radii.x, radii.y);
}

namespace {
Vec3 turn(Vec3 v, Vec2 tilt) {
    double cx = std::cos(tilt.x), sx = std::sin(tilt.x);
    Vec3 a{v.x, cx * v.y - sx * v.z, sx * v.y + cx * v.z};
    double cz = std::cos(tilt.y), sz = std::sin(tilt.y);
    return {cz * a.x - sz * a.y, sz * a.x + cz * a.y, a.z};
}
} // namespace

void paintBall(Canvas& c, Vec2 centre, double radius, Vec2 tilt, const Material& material) {
    const Vec3 light = normalize({-0.5, 0.65, 0.6});
    const Vec3 half = normalize(light + Vec3{0, 0, 1});
    c.paint([&](Vec2 p) {
        double cover = c.fill(length(p - centre) - radius);
        if (cover <= 0.0) return Color{0, 0, 0, 0};
        Vec2 q = (p - centre) * (1.0 / radius);
        // Edge samples can lie just outside the unit circle, where the root would otherwise be of
        // a negative number.
        double nz = std::sqrt(std::max(0.0, 1.0 - dot(q, q)));
        // Canvas y runs down but the normal's y runs up, hence the sign.
        Vec3 n{q.x, -q.y, nz};
        Surface s = material(n, turn(n, tilt));
        // Wraps light past the terminator: a surface at right angles to the light still gets 0.3 /
        // 1.3 = 0.23.
        double diffuse = clamp01((dot(n, light) + 0.3) / 1.3);
        double facing = std::max(0.0, dot(n, half));
        // A sharp highlight plus a broad sheen, as on lacquer.
        double highlight = s.specular * (std::pow(facing, s.shininess) + 0.12 * std::pow(facing, 6.0));
        double fresnel = std::pow(1.0 - nz, 3.0) * s.rimStrength;
        double bounce = clamp01(-n.y) * 0.18; // light thrown back up from the ground
        double lit = 0.16 + 0.9 * diffuse + bounce;
        Color out = scaled(s.albedo, lit) + s.emission + scaled(s.rim, fresnel) +
                    Color{highlight, highlight, highlight, 0};
        // Coverage replaces whatever alpha the material's albedo carried.
        out.a = cover;
        return out;
    });
}

std::vector<Vec2> flamePoints(Vec2 base, double height, double width, double lean) {
    // A teardrop curve: pointed at t = 0, round at t = pi.
    std::vector<Vec2> points;
    const int n = 160;
    for (int i = 0; i < n; i++) {
        double t = 2.0 * std::numbers::pi * i / n;
        double x = std::sin(t) * std::pow(std::sin(t / 2.0), 2.2);
        double y = -std::cos(t);             // -1 at the tip, 1 at the bottom
        double up = (1.0 - y) / 2.0;         // 0 at the bottom, 1 at the tip
        x += lean * up * up;                 // the tip licks sideways
        x += 0.06 * std::sin(up * 7.0) * up; // and flickers
        points.push_back({base.x + x * width, base.y - height * up});
    }
    return points;
}

void paintFlame(Canvas& c, Vec2 base, double height, double width, double lean, double outlineWidth) {
    auto outer = flamePoints(base, height, width, lean);
    auto left =
        flamePoints({base.x - width * 0.42, base.y - height * 0.04}, height * 0.55, width * 0.45, -0.55);
    auto right =
        flamePoints({base.x + width * 0.45, base.y - height * 0.03}, height * 0.62, width * 0.45, 0.6);
    auto mid = flamePoints({base.x, base.y - height * 0.02}, height * 0.72, width * 0.66, lean * 0.7);
    auto core = flamePoints({base.x, base.y - height * 0.04}, height * 0.45, width * 0.4, lean * 0.4);

    Sdf whole = [&](Vec2 p) {
        return std::min({sdPolygon(p, outer), sdPolygon(p, left), sdPolygon(p, right)});
    };
    auto vertical = [&](Vec2 p) { return clamp01((base.y - p.y) / height); }; // 0 bottom, 1 tip
    if (outlineWidth > 0.0) outline(c, whole, outlineWidth, rgb(0x7a1600));
    fillShape(c, whole, [&](Vec2 p) {
        return ramp({rgb(0xd92800), rgb(0xff5a00), rgb(0xffa000)}, vertical(p));
    });
    fillShape(
        c, [&](Vec2 p) { return sdPolygon(p, mid); },
        [&](Vec2 p) {
            // The middle tongue ends at 0.02 + 0.72 = 0.74 of the full height, so 1.3 stretches
            // the ramp to about 0.96 at its tip.
            return ramp({rgb(0xff9a00), rgb(0xffc400), rgb(0xffe066)}, vertical(p) * 1.3);
        });
    fillShape(
        c, [&](Vec2 p) { return sdPolygon(p, core); },
        [&](Vec2 p) {
            return ramp({rgb(0xfffbe8), rgb(0xfff0a8), rgb(0xffd862)}, vertical(p) * 1.8);
        });
}

} // namespace eb::sprites
