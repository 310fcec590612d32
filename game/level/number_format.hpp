#pragma once
// Number texts of the level display, formatted the way the game has always
// shown them: a float is first taken to 7 significant digits, then rounded
// half away from zero at the wanted decimal place.
#include <string>

namespace level {
// `decimals` digits after the point, at least `minIntDigits` before it
// (zero-padded). "{0:00.00}" is formatFixed(v, 2, 2), "f0" is formatFixed(v, 0, 1).
// A value that rounds to zero shows no minus sign.
std::string formatFixed(float value, int decimals, int minIntDigits);
} // namespace level
