/*
 * Converts hue, saturation and value to RGB by splitting the hue circle into six sectors; alpha
 * passes through.
 */
#include "platform/render/math.hpp"

namespace eb {

Color hsv(float hue, float saturation, float value, float alpha) {
    // Removing the floor wraps any hue: -0.25 becomes 0.75, then 4.5, so sector 4 with f 0.5.
    float h = (hue - std::floor(hue)) * 6.0f;
    int sector = static_cast<int>(h) % 6;
    float f = h - std::floor(h);
    float p = value * (1 - saturation), q = value * (1 - saturation * f),
          t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {value, t, p, alpha};
    case 1:
        return {q, value, p, alpha};
    case 2:
        return {p, value, t, alpha};
    case 3:
        return {p, q, value, alpha};
    case 4:
        return {t, p, value, alpha};
    default:
        return {value, p, q, alpha};
    }
}

} // namespace eb
