// Interface icons and the app icon.
#include "tools/sprites/drawings.hpp"

#include "tools/sprites/effects.hpp"

#include <algorithm>
#include <array>
#include <numbers>

namespace eb::sprites {

namespace {

constexpr double kPi = std::numbers::pi;
const Vec2 kShadowOffset{0.0, 0.06};

// White glyphs with a soft shadow read on any background and can be tinted.
void glyph(Canvas& c, const Sdf& shape) {
    shadow(c, shape, kShadowOffset, 0.07, 0.4);
    // White at y = -0.6 shades to pale blue-grey at y = 0.6.
    fillShape(c, shape, [](Vec2 p) { return mix(rgb(0xffffff), rgb(0xdfe3f2), clamp01((p.y + 0.6) / 1.2)); });
}

} // namespace

void drawGem(Canvas& c) {
    // A brilliant seen from the front: three crown facets over four pavilion facets.
    const Vec2 a{-0.46, -0.58}, b{0.46, -0.58};                                               // table
    const Vec2 d{-0.86, -0.16}, e{-0.3, -0.16}, m{0.0, -0.16}, f{0.3, -0.16}, g{0.86, -0.16}; // girdle
    const Vec2 tip{0.0, 0.84};
    // The points must follow the perimeter in order; the inner girdle points are left out because
    // they lie on the straight line from d to g.
    const std::vector<Vec2> outlinePts{a, b, g, tip, d};
    struct Facet {
        std::vector<Vec2> points;
        double light;
    };
    const std::array<Facet, 7> facets{{{{a, d, e}, 0.78},
                                       {{a, b, f, e}, 0.86},
                                       {{b, f, g}, 0.55},
                                       {{d, e, tip}, 0.5},
                                       {{e, m, tip}, 0.72},
                                       {{m, f, tip}, 0.38},
                                       {{f, g, tip}, 0.22}}};
    const std::array<std::array<Vec2, 2>, 8> edges{
        {{a, e}, {b, f}, {d, g}, {e, tip}, {m, tip}, {f, tip}, {e, f}, {a, b}}};

    Sdf gem = [&](Vec2 p) { return sdPolygon(p, outlinePts); };
    shadow(c, gem, kShadowOffset, 0.06, 0.45);
    outline(c, gem, 0.05, rgb(0x0a2260));
    fillShape(c, gem, [&](Vec2 p) {
        // Edge samples just outside the gem fall in no facet and keep this value.
        double light = 0.3;
        for (const Facet& facet : facets)
            if (sdPolygon(p, facet.points) <= 0.0) {
                light = facet.light;
                break;
            }
        // The shift is about +0.09 at the table and -0.08 at the tip, small enough to keep `light`
        // within the [0, 1] that ramp takes.
        light += 0.12 * (0.2 - p.y) - 0.05 * p.x; // each facet brightens towards the light
        Color body = ramp({rgb(0x0b2f86), rgb(0x1478e0), rgb(0x2fd0f5), rgb(0xa8f6ff), rgb(0xffffff)}, light);
        double edge = 1e9;
        for (const auto& seg : edges)
            edge = std::min(edge, sdSegment(p, seg[0], seg[1]));
        // Blends in up to 55% of a pale tint on a facet edge, fading out 0.025 away from it.
        return mix(body, rgb(0xe6ffff), 0.55 * (1.0 - smoothstep(0.0, 0.025, edge)));
    });
    sparkle(c, {-0.3, -0.5}, 0.3, 0.95);
}

void drawPause(Canvas& c) {
    glyph(c, [](Vec2 p) {
        // The smaller of two distances is the union of the two bars, so one shadow and one fill
        // serve both.
        return std::min(sdRoundBox(p, {-0.25, 0}, {0.15, 0.52}, 0.07),
                        sdRoundBox(p, {0.25, 0}, {0.15, 0.52}, 0.07));
    });
}

void drawGear(Canvas& c) {
    // Eight teeth round a wheel with a hole: the settings button.
    glyph(c, [](Vec2 p) {
        double d = sdCircle(p, {0, 0}, 0.56);
        for (int i = 0; i < 8; ++i) {
            double a = i * kPi / 4, ca = std::cos(a), sa = std::sin(a);
            // Turns the sample back by the tooth's angle instead of turning the tooth, so a single
            // box on the x axis serves all eight. Its inner end reaches inside the 0.56 wheel,
            // which leaves no gap at the root.
            Vec2 q{p.x * ca + p.y * sa, -p.x * sa + p.y * ca};
            d = std::min(d, sdRoundBox(q, {0.62, 0}, {0.18, 0.16}, 0.05));
        }
        // The maximum with the negated circle cuts the hole out of wheel and teeth together.
        return std::max(d, -sdCircle(p, {0, 0}, 0.24));
    });
}

void drawPlay(Canvas& c) {
    // Shifted right so it looks centred: a triangle's visual middle is its centroid.
    const std::vector<Vec2> tri{{-0.28, -0.5}, {0.54, 0.0}, {-0.28, 0.5}};
    // Subtracting 0.08 grows the triangle by that much and rounds its corners, so the tip reaches
    // x = 0.62.
    glyph(c, [&](Vec2 p) { return sdPolygon(p, tri) - 0.08; });
}

void drawButton(Canvas& c) {
    // Raised slightly to leave room for the shadow: the disc ends at -0.03 + 0.9 = 0.87, and 0.06
    // of offset plus 0.06 of blur bring the shadow to 0.99, just inside the canvas.
    const Vec2 centre{0.0, -0.03};
    shadow(
        c, [&](Vec2 p) { return sdCircle(p, centre, 0.9); }, kShadowOffset, 0.06, 0.45);
    fillShape(
        c, [&](Vec2 p) { return sdCircle(p, centre, 0.9); }, rgb(0xa8360a));
    fillShape(
        c, [&](Vec2 p) { return sdCircle(p, centre, 0.83); },
        [](Vec2 p) {
            return ramp({rgb(0xffc15e), rgb(0xff8a2a), rgb(0xe8521a)}, (p.y + 0.8) / 1.6);
        });
    // Gloss across the upper half, fading out downwards.
    fillShape(
        c,
        [&](Vec2 p) {
            return sdEllipse(p, {0.0, -0.4}, {0.6, 0.34});
        },
        [](Vec2 p) {
            // Gone by y = -0.1, before the ellipse ends at -0.4 + 0.34 = -0.06, so the gloss shows
            // no lower edge.
            return Color{1, 1, 1, 0.5 * (1.0 - smoothstep(-0.72, -0.1, p.y))};
        });
    // A faint lip of light along the bottom edge.
    c.paint([&](Vec2 p) {
        // The absolute distance to a circle gives a thin ring; at 0.03 to either side of 0.79 it
        // stays within the 0.83 face.
        double ring = std::abs(sdCircle(p, centre, 0.79));
        double lower = smoothstep(0.2, 0.7, p.y);
        return Color{1.0, 0.85, 0.6, 0.35 * lower * (1.0 - smoothstep(0.0, 0.03, ring))};
    });
}

void drawPanel(Canvas& c) {
    // Nine-slice friendly: corners and border fit inside 32 px at 128 px, and
    // nothing varies along the stretched middle.
    Sdf box = [](Vec2 p) { return sdRoundBox(p, {0, 0}, {0.97, 0.97}, 0.38); };
    fillShape(c, box, rgb(0xffc066));
    // Adding to the distance shrinks the shape, which leaves 0.065 of the first fill showing as
    // the border.
    fillShape(
        c, [&](Vec2 p) { return box(p) + 0.065; }, rgb(0x1d1842, 0.94));
    c.paint([&](Vec2 p) { // inner highlight under the top border
        double d = std::abs(box(p) + 0.1);
        // Ends at y = -0.55, which is 0.45 units or 28.8 px from the top at 128 px, so the fade
        // stays within the 32 px slice.
        double top = 1.0 - smoothstep(-0.75, -0.55, p.y);
        return Color{1, 1, 1, 0.14 * top * (1.0 - smoothstep(0.0, 0.02, d))};
    });
}

void drawFever(Canvas& c) {
    // The flame's tip lands at 0.86 - 1.7 = -0.84, which leaves room for the 0.06 outline at both
    // ends.
    const Vec2 base{0.0, 0.86};
    glow(
        c, [&](Vec2 p) { return sdPolygon(p, flamePoints(base, 1.7, 0.95, 0.2)); }, rgb(0xff7a1c), 0.18, 0.0);
    glow(
        c,
        [&](Vec2 p) {
            return sdEllipse(p, {0.0, 0.3}, {0.6, 0.6});
        },
        rgb(0xff6a10), 0.35, 0.35);
    paintFlame(c, base, 1.7, 0.95, 0.2, 0.06);
}

void paintLock(Canvas& c, Vec2 at, double scale) {
    // Drawn in its own frame: `local` maps a canvas point into it, and
    // distances come back out multiplied by `scale`.
    auto local = [&](Vec2 p) { return (p - at) * (1.0 / scale); };
    const Vec2 arc{0.0, -0.2};
    const double radius = 0.37, thick = 0.09;
    auto shackleAt = [&](Vec2 q) {
        // Above `arc` the shackle is half a ring, below it two straight legs. They meet at the
        // same radius and thickness, and the legs' lower ends disappear behind the body, which is
        // painted later.
        if (q.y <= arc.y) return std::abs(length(q - arc) - radius) - thick;
        return std::min(sdSegment(q, {-radius, arc.y}, {-radius, arc.y + 0.3}),
                        sdSegment(q, {radius, arc.y}, {radius, arc.y + 0.3})) -
               thick;
    };
    auto bodyAt = [](Vec2 q) { return sdRoundBox(q, {0.0, 0.32}, {0.64, 0.5}, 0.16); };
    // Edge softening and fillShape's cutoff work in canvas units, so a distance left in local
    // units would make edges too hard or too soft at any scale but 1. `scale` must be above zero.
    Sdf shackle = [&](Vec2 p) { return shackleAt(local(p)) * scale; };
    Sdf body = [&](Vec2 p) { return bodyAt(local(p)) * scale; };
    Sdf both = [&](Vec2 p) { return std::min(shackle(p), body(p)); };
    // One shadow for the union; two separate ones would darken each other where they overlap.
    shadow(c, both, kShadowOffset * scale, 0.06 * scale, 0.45);
    outline(c, both, 0.045 * scale, rgb(0x3a1d05));
    fillShape(c, shackle, [&](Vec2 p) {
        // Across the tube: light on the upper-left side of the bar, as on round steel.
        Vec2 q = local(p);
        double across = q.y <= arc.y ? (length(q - arc) - radius) / thick : (std::abs(q.x) - radius) / thick;
        if (q.x > 0 && q.y > arc.y) across = -across;
        return ramp({rgb(0xffffff), rgb(0xc9cfdc), rgb(0x7c8598)}, 0.5 + 0.5 * across);
    });
    fillShape(c, body, [&](Vec2 p) {
        // The body runs from 0.32 - 0.5 = -0.18 to 0.82, so the ramp covers exactly its height.
        return ramp({rgb(0xffe27a), rgb(0xffb22e), rgb(0xd9780c)}, (local(p).y + 0.18) / 1.0);
    });
    // body() already returns canvas units, so the inset has to be scaled as well.
    fillShape(
        c, [&](Vec2 p) { return body(p) + 0.07 * scale; },
        [&](Vec2 p) {
            return ramp({rgb(0xffd65a), rgb(0xf29a1c)}, (local(p).y + 0.1) / 0.9);
        });
    const std::vector<Vec2> slot{{-0.05, 0.25}, {0.05, 0.25}, {0.09, 0.52}, {-0.09, 0.52}};
    fillShape(
        c,
        [&](Vec2 p) {
            Vec2 q = local(p);
            // The keyhole is measured in local units throughout, including the 0.02 of rounding,
            // and scaled once at the end.
            return std::min(sdCircle(q, {0.0, 0.22}, 0.12), sdPolygon(q, slot) - 0.02) * scale;
        },
        rgb(0x4a2200));
}

void drawLock(Canvas& c) {
    paintLock(c, {0.0, 0.0}, 1.0);
}

void drawStar(Canvas& c) {
    const Vec2 centre{0.0, 0.05};
    const auto points = starPoints(centre, 0.86, 0.38, 5, 0.0);
    Sdf star = [&](Vec2 p) { return sdPolygon(p, points) - 0.06; };
    shadow(c, star, kShadowOffset, 0.06, 0.45);
    outline(c, star, 0.045, rgb(0x8a4000));
    fillShape(c, star, [&](Vec2 p) {
        // Ten bevelled facets: each half-arm faces a slightly different way.
        double angle = std::atan2(p.x - centre.x, centre.y - p.y);
        // atan2 gives negative angles on the left half; wrapping them numbers the facets 0 to 9,
        // clockwise from the top.
        if (angle < 0) angle += 2.0 * kPi;
        double facet = std::floor(angle / (kPi / 5.0));
        double facing = (facet + 0.5) * kPi / 5.0;
        // 5.5 radians points to the upper left. Facet 8, centred on 8.5 * 36 = 306 degrees, gets
        // about 0.99 before the distance term, while facet 3 opposite gets about 0.11.
        double light = 0.55 + 0.45 * std::cos(facing - 5.5) - 0.1 * length(p - centre);
        return ramp({rgb(0xc96a00), rgb(0xffad1f), rgb(0xffe07a), rgb(0xfffbe8)}, light);
    });
    sparkle(c, {-0.28, -0.34}, 0.24, 0.85);
}

void drawAppIcon(Canvas& c) {
    Sdf tile = [](Vec2 p) { return sdRoundBox(p, {0, 0}, {0.94, 0.94}, 0.4); };
    const double horizon = -0.05;
    // Night sky warming to an ember glow at the horizon, over a dark floor.
    fillShape(c, tile, [&](Vec2 p) {
        if (p.y < horizon)
            return ramp({rgb(0x140a36), rgb(0x3c1468), rgb(0x8a2468), rgb(0xff6a4a)},
                        (p.y + 0.94) / (horizon + 0.94));
        return ramp({rgb(0x2a0f44), rgb(0x0e0620)}, (p.y - horizon) / 0.7);
    });
    c.paint([&](Vec2 p) { // the horizon line itself
        return Color{1.0, 0.75, 0.55, 0.8 * std::exp(-std::abs(p.y - horizon) / 0.012) * c.fill(tile(p))};
    });
    c.paint([&](Vec2 p) { // faint stars
        if (p.y > horizon - 0.25 || tile(p) > -0.05) return Color{0, 0, 0, 0};
        // Twelve cells per unit, 24 across the canvas, each holding at most one star.
        int cx = static_cast<int>(std::floor((p.x + 1.0) * 12)),
            cy = static_cast<int>(std::floor((p.y + 1.0) * 12));
        double h = hash3(cx, cy, 3);
        // The same hash decides whether a cell has a star and how large it is: the radius grows
        // from 0.008 at h = 0 to 0.020 at h = 0.35.
        if (h > 0.35) return Color{0, 0, 0, 0};
        // Placed within the middle 60% of the cell, away from the border where it would be cut
        // off, since a sample looks only at its own cell's star.
        Vec2 star{(cx + 0.2 + 0.6 * hash3(cx, cy, 4)) / 12.0 - 1.0,
                  (cy + 0.2 + 0.6 * hash3(cx, cy, 5)) / 12.0 - 1.0};
        double glint = 1.0 - smoothstep(0.0, 0.008 + 0.012 * h / 0.35, length(p - star));
        return Color{1, 0.95, 1, 0.85 * glint};
    });

    // The course, running to the horizon, tiled in perspective.
    auto halfWidth = [&](double y) { return 0.04 + (y - horizon) * 0.82; };
    // The maximum intersects three regions: below the horizon, between the two edges and inside
    // the tile.
    Sdf course = [&](Vec2 p) { return std::max({horizon - p.y, std::abs(p.x) - halfWidth(p.y), tile(p)}); };
    fillShape(c, course, [&](Vec2 p) {
        // Row lines fall where depth is a whole number: 0.42 below the horizon for 1, 0.195 for 2,
        // 0.12 for 3.
        double depth = 0.45 / (p.y - horizon + 0.03); // tile rows crowd towards the horizon
        double row = depth - std::floor(depth);
        // A row line is near when `row` is close to either 0 or 1.
        double seam = 1.0 - smoothstep(0.0, 0.1, std::min(row, 1.0 - row));
        double near = clamp01((p.y - horizon) / 0.9);
        Color floor = ramp({rgb(0x7a3a86), rgb(0x4a2270), rgb(0x2e1656)}, near);
        return mix(floor, rgb(0xffa050), 0.55 * seam * (1.0 - 0.6 * near));
    });
    c.paint([&](Vec2 p) { // glowing rails along both edges
        if (p.y < horizon) return Color{0, 0, 0, 0};
        double edge = std::abs(std::abs(p.x) - halfWidth(p.y));
        double width = 0.004 + 0.025 * (p.y - horizon);
        return Color{1.0, 0.78, 0.45, 0.95 * std::exp(-edge / width) * c.fill(tile(p))};
    });

    const Vec2 ball{0.0, 0.24};
    const double radius = 0.4;
    glow(
        c,
        [&](Vec2 p) {
            return sdCircle(p, {0.0, -0.05}, 0.4);
        },
        rgb(0xff5a1c), 0.55, 0.5, tile);
    glow(
        c,
        [&](Vec2 p) {
            return sdEllipse(p, {0.0, ball.y + radius + 0.02}, {0.42, 0.07});
        },
        rgb(0xffa040), 0.2, 0.8, tile);
    // Painted before the ball, which then hides the flame's root near its centre. The tip reaches
    // 0.22 - 1.02 = -0.80, still inside the tile.
    paintFlame(c, {ball.x, ball.y - 0.02}, 1.02, 0.9, 0.12, 0.022);
    paintEmberBall(c, ball, radius);
    // Embers drifting up.
    const std::array<Vec2, 6> embers{
        {{-0.55, -0.3}, {0.52, -0.42}, {-0.32, -0.66}, {0.3, -0.74}, {0.66, -0.12}, {-0.68, -0.02}}};
    for (std::size_t i = 0; i < embers.size(); i++) {
        // Radii cycle through 0.012, 0.018 and 0.024.
        double r = 0.012 + 0.006 * static_cast<double>(i % 3);
        Sdf dot = [&](Vec2 p) { return sdCircle(p, embers[i], r); };
        glow(c, dot, rgb(0xffa040), 0.06, 0.7, tile);
        fillShape(c, dot, rgb(0xfff0c0));
    }
}

} // namespace eb::sprites
