#pragma once
// A tiny software painter: shapes are signed distance functions, every layer
// is a function from a point to a colour, and each pixel averages a grid of
// samples so that edges come out anti-aliased.
//
// Coordinates: the canvas spans [-1, 1] on both axes, x to the right and y
// downwards, whatever its size in pixels.
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace eb::sprites {

struct Vec2 {
    double x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double k) {
    return {a.x * k, a.y * k};
}
inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline double length(Vec2 a) {
    return std::sqrt(dot(a, a));
}
inline Vec2 rotate(Vec2 p, double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 normalize(Vec3 a) {
    return a * (1.0 / std::sqrt(dot(a, a)));
}

// Straight (not premultiplied) colour with alpha, components in [0, 1].
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
};
// Light adds up and tints multiply; both keep the left side's alpha.
inline Color operator+(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a};
}
inline Color operator*(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a};
}

Color rgb(int hex, double alpha = 1.0); // 0xRRGGBB
Color mix(Color a, Color b, double t);
Color scaled(Color c, double k); // brightness, alpha kept
Color withAlpha(Color c, double a);
// A smooth ramp through evenly spaced stops; t in [0, 1].
Color ramp(std::initializer_list<Color> stops, double t);

double clamp01(double v);
double smoothstep(double e0, double e1, double v);

// Signed distances: negative inside.
double sdCircle(Vec2 p, Vec2 centre, double radius);
double sdRoundBox(Vec2 p, Vec2 centre, Vec2 halfSize, double radius);
double sdSegment(Vec2 p, Vec2 a, Vec2 b); // unsigned distance to the segment
double sdPolygon(Vec2 p, const std::vector<Vec2>& points);
std::vector<Vec2> starPoints(Vec2 centre, double outer, double inner, int tips, double turn);

// Smooth 3D value noise in [-1, 1] and its fractal sum.
double noise3(Vec3 p);
double fbm3(Vec3 p, int octaves);
// Hash of an integer cell to [0, 1).
double hash3(int x, int y, int z);

class Canvas {
public:
    using Shader = std::function<Color(Vec2)>;

    explicit Canvas(int size, int samples = 4);

    int size() const { return size_; }
    // How wide one sample is in canvas units: the softest an edge needs to be.
    double sampleWidth() const { return 2.0 / (size_ * samples_); }
    // Coverage of a shape at a sample from its signed distance, softened by `soft` extra units.
    double fill(double distance, double soft = 0.0) const;

    // Composites `shader` over what is there.
    void paint(const Shader& shader);
    // Recolours every pixel; `recolour` sees and returns straight colour.
    void recolour(const std::function<Color(Color)>& recolour);

    std::vector<std::uint8_t> rgba8() const;

private:
    int size_;
    int samples_;
    std::vector<Color> premultiplied_;
};

} // namespace eb::sprites
