/*
 * Plain value types for building and applying transforms. Quat turns degrees into a rotation,
 * Mat4::trs combines it with a position and a scale, and the transform functions apply the result
 * to points or directions. Products of both quaternions and matrices act right to left. Rotations
 * are expected to be unit quaternions, as nothing here renormalises them after a long chain of
 * products.
 */
#pragma once
// Small vector maths for drawing and feedback. The world is left-handed:
// X right, Y up, Z forward; Euler angles are degrees applied Z, then X, then Y.
// Matrices are column-major, as OpenGL reads them.
#include <algorithm>
#include <array>
#include <cmath>

namespace eb {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;
};
constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
// Component by component, for scales and the like; dot() gives the sum.
constexpr Vec3 mul(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: X cross Y is +Z, Y cross X is -Z.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 v) {
    return std::sqrt(dot(v, v));
}
inline Vec3 normalize(Vec3 v) {
    float l = length(v);
    // A vector too short to have a usable direction gives zero instead of a division by almost
    // nothing.
    return l > 1e-12f ? v / l : Vec3{};
}
// t is not clamped: 0 gives a, 1 gives b, and 1.5 goes half the distance past b.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// Linear RGBA in 0..1 as the designer wrote it (sRGB-encoded like any picture).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};
constexpr Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
constexpr Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}
// Hue in turns (0..1), saturation and value in 0..1.
Color hsv(float hue, float saturation, float value, float alpha = 1.0f);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    // The axis may have any length except zero. Quaternions store half the angle: 90 degrees about
    // Y gives (0, 0.707, 0, 0.707).
    static Quat axisAngle(Vec3 axis, float degrees) {
        Vec3 n = normalize(axis);
        float h = degrees * kDegToRad * 0.5f, s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Degrees, applied Z first, then X, then Y.
    static Quat euler(Vec3 degrees) {
        // The rightmost factor acts first, hence the order Y * X * Z. For example, {0, 90, 0}
        // turns +Z to +X.
        return axisAngle({0, 1, 0}, degrees.y) * axisAngle({1, 0, 0}, degrees.x) *
               axisAngle({0, 0, 1}, degrees.z);
    }
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Equals q * v * conjugate(q) with fewer multiplications, but only for a unit quaternion. With
    // 90 degrees about Z and v = (1, 0, 0): t = (0, 1.41, 0), v + t * w = (1, 1, 0), and adding
    // cross(u, t) = (-1, 0, 0) gives (0, 1, 0).
    constexpr Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // The inverse rotation, as long as the quaternion has unit length.
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
};

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Columns lie one after another: the translation at(0, 3), at(1, 3), at(2, 3) is m[12], m[13],
    // m[14].
    constexpr float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    constexpr float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

    // The result applies o first, then this matrix.
    constexpr Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rw = 0; rw < 4; ++rw) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += at(rw, k) * o.at(k, c);
                r.at(rw, c) = s;
            }
        return r;
    }
    // Takes the bottom row to be 0, 0, 0, 1. There is no divide by w, so a perspective matrix
    // needs separate handling.
    constexpr Vec3 transformPoint(Vec3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    // Leaves out the translation, since a direction has no position; scale still changes its
    // length.
    constexpr Vec3 transformVector(Vec3 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }
    constexpr Vec3 translation() const { return {at(0, 3), at(1, 3), at(2, 3)}; }

    static constexpr Mat4 identity() { return {}; }
    static constexpr Mat4 translate(Vec3 t) {
        Mat4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static constexpr Mat4 scale(Vec3 s) {
        Mat4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        return r;
    }
    // Holds for unit quaternions only; any other length would mix a distortion into the rotation.
    static constexpr Mat4 rotate(Quat q) {
        Mat4 r;
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        r.at(0, 0) = 1 - 2 * (yy + zz);
        r.at(0, 1) = 2 * (xy - wz);
        r.at(0, 2) = 2 * (xz + wy);
        r.at(1, 0) = 2 * (xy + wz);
        r.at(1, 1) = 1 - 2 * (xx + zz);
        r.at(1, 2) = 2 * (yz - wx);
        r.at(2, 0) = 2 * (xz - wy);
        r.at(2, 1) = 2 * (yz + wx);
        r.at(2, 2) = 1 - 2 * (xx + yy);
        return r;
    }
    // Position, rotation, scale, as a scene object's transform composes them.
    static constexpr Mat4 trs(Vec3 t, Quat q, Vec3 s) { return translate(t) * rotate(q) * scale(s); }
};

} // namespace eb
