/*
 * Paints a square image by asking a shader for a colour at several points in each pixel and laying
 * the average over what is already there, so later paint calls cover earlier ones. The distance,
 * noise and colour helpers are building blocks for such shaders. Coordinates run from -1 to 1 with
 * y downwards. Pixels stay premultiplied by alpha until rgba8 divides it out.
 */
#include "tools/sprites/canvas.hpp"

#include <algorithm>
#include <thread>

namespace eb::sprites {

Color rgb(int hex, double alpha) {
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

Color mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color scaled(Color c, double k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

Color withAlpha(Color c, double a) {
    return {c.r, c.g, c.b, a};
}

// Stops are evenly spaced and there must be at least two. With three, t = 0.75 gives x = 1.5,
// halfway between the second and third; the cap on i lets t = 1 land on the last stop.
Color ramp(std::initializer_list<Color> stops, double t) {
    const Color* s = stops.begin();
    const auto n = static_cast<double>(stops.size() - 1);
    double x = clamp01(t) * n;
    auto i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
    return mix(s[i], s[i + 1], smoothstep(0.0, 1.0, x - static_cast<double>(i)));
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

double smoothstep(double e0, double e1, double v) {
    double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

double sdCircle(Vec2 p, Vec2 centre, double radius) {
    return length(p - centre) - radius;
}

// Shrinks the box by the radius, measures to that, then takes the radius off again, which rounds
// the corners. Negative inside.
double sdRoundBox(Vec2 p, Vec2 centre, Vec2 halfSize, double radius) {
    Vec2 q{std::abs(p.x - centre.x) - halfSize.x + radius, std::abs(p.y - centre.y) - halfSize.y + radius};
    Vec2 outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
}

double sdSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    // Clamping makes points beyond either end measure to that end. a and b must differ, since
    // their squared distance is the divisor.
    double h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h);
}

double sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    // Distances stay squared until the return, so there is one square root per call. Needs at
    // least one point, and no two neighbours may coincide.
    double d = dot(p - v[0], p - v[0]);
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        // Even-odd crossing test for the sign.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -std::sqrt(d) : std::sqrt(d);
}

std::vector<Vec2> starPoints(Vec2 centre, double outer, double inner, int tips, double turn) {
    std::vector<Vec2> points;
    for (int i = 0; i < tips * 2; i++) {
        // Tips and notches alternate, starting straight up when turn is 0; five tips put a point
        // every 36 degrees.
        double angle = turn + 3.14159265358979 * i / tips;
        double r = i % 2 == 0 ? outer : inner;
        points.push_back({centre.x + r * std::sin(angle), centre.y - r * std::cos(angle)});
    }
    return points;
}

double hash3(int x, int y, int z) {
    // Unsigned arithmetic wraps on overflow, so negative coordinates hash the same way everywhere.
    auto h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
             static_cast<std::uint32_t>(z) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / 16777216.0;
}

double noise3(Vec3 p) {
    // floor, not a plain cast, so that -0.3 falls in cell -1 with fraction 0.7 and cells stay even
    // across zero.
    int ix = static_cast<int>(std::floor(p.x)), iy = static_cast<int>(std::floor(p.y)),
        iz = static_cast<int>(std::floor(p.z));
    double fx = p.x - ix, fy = p.y - iy, fz = p.z - iz;
    // Flat at 0 and 1, so neighbouring cells join without a crease.
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    double u = fade(fx), v = fade(fy), w = fade(fz);
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    auto h = [&](int dx, int dy, int dz) { return hash3(ix + dx, iy + dy, iz + dz); };
    double x00 = lerp(h(0, 0, 0), h(1, 0, 0), u), x10 = lerp(h(0, 1, 0), h(1, 1, 0), u);
    double x01 = lerp(h(0, 0, 1), h(1, 0, 1), u), x11 = lerp(h(0, 1, 1), h(1, 1, 1), u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w) * 2.0 - 1.0;
}

double fbm3(Vec3 p, int octaves) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * noise3(p);
        norm += amp;
        p = p * 2.03 + Vec3{17.1, 3.7, 9.2};
        amp *= 0.5;
    }
    // Dividing by the summed weights keeps the result in -1 to 1 for any number of octaves from 1
    // up.
    return sum / norm;
}

Canvas::Canvas(int size, int samples)
    : size_(size), samples_(samples),
      premultiplied_(static_cast<std::size_t>(size) * size, Color{0, 0, 0, 0}) {}

double Canvas::fill(double distance, double soft) const {
    // 0.5 on the edge, reaching 1 and 0 half a width to either side.
    double width = sampleWidth() + soft;
    return clamp01(0.5 - distance / width);
}

void Canvas::paint(const Shader& shader) {
    const double pixel = 2.0 / size_;
    const double step = pixel / samples_;
    const double weight = 1.0 / (samples_ * samples_);
    auto paintRow = [&](int py) {
        for (int px = 0; px < size_; px++) {
            Color sum{0, 0, 0, 0};
            for (int sy = 0; sy < samples_; sy++) {
                for (int sx = 0; sx < samples_; sx++) {
                    Vec2 p{-1.0 + px * pixel + (sx + 0.5) * step, -1.0 + py * pixel + (sy + 0.5) * step};
                    Color c = shader(p);
                    // Weighting by alpha before summing keeps transparent subsamples from tinting
                    // the edge.
                    double a = clamp01(c.a);
                    sum.r += c.r * a;
                    sum.g += c.g * a;
                    sum.b += c.b * a;
                    sum.a += a;
                }
            }
            Color& d = premultiplied_[static_cast<std::size_t>(py) * size_ + px];
            double a = sum.a * weight;
            d.r = sum.r * weight + d.r * (1.0 - a);
            d.g = sum.g * weight + d.g * (1.0 - a);
            d.b = sum.b * weight + d.b * (1.0 - a);
            d.a = a + d.a * (1.0 - a);
        }
    };
    // Pixels do not depend on each other, so rows are shared out between threads.
    const int threads = static_cast<int>(std::max(1u, std::min(std::thread::hardware_concurrency(), 16u)));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            // Interleaved rows: each pixel belongs to one thread, so no lock is needed. The shader
            // runs on several threads at once and must not change shared state.
            for (int py = t; py < size_; py += threads)
                paintRow(py);
        });
    for (auto& thread : pool)
        thread.join();
}

void Canvas::recolour(const std::function<Color(Color)>& recolour) {
    for (Color& d : premultiplied_) {
        // Empty pixels have no colour to recover and would divide by zero.
        if (d.a <= 0.0) continue;
        Color s = recolour({d.r / d.a, d.g / d.a, d.b / d.a, d.a});
        d = {s.r * s.a, s.g * s.a, s.b * s.a, s.a};
    }
}

std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out;
    out.reserve(premultiplied_.size() * 4);
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); };
    for (const Color& c : premultiplied_) {
        double a = clamp01(c.a);
        double k = a > 0.0 ? 1.0 / a : 0.0; // PNG wants straight alpha
        out.push_back(byte(c.r * k));
        out.push_back(byte(c.g * k));
        out.push_back(byte(c.b * k));
        out.push_back(byte(a));
    }
    return out;
}

} // namespace eb::sprites
