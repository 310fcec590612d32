/*
 * Turns a float into decimal text by working on its digits as characters. snprintf gives seven
 * significant digits, which are split at the decimal point, rounded by carrying through the
 * string, then padded and signed.
 */
#include "game/level/number_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace level {

std::string formatFixed(float value, int decimals, int minIntDigits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    decimals = decimals < 0 ? 0 : decimals;

    // 7 significant digits d.dddddd and the exponent of the first one.
    char buf[32];
    // The layout is fixed: one digit, a point, six digits, then 'e' at index 8 and the signed
    // exponent from index 9.
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 6);
    int exponent = std::atoi(buf + 9);

    // Plain decimal: integer digits and fraction digits.
    std::string whole, frac;
    if (exponent >= 0) {
        auto n = static_cast<std::size_t>(exponent) + 1;
        if (n >= digits.size()) {
            // 12345678 has the digits 1234568 and needs eight places, so it becomes 12345680.
            whole = digits + std::string(n - digits.size(), '0');
        } else {
            whole = digits.substr(0, n);
            frac = digits.substr(n);
        }
    } else {
        whole = "0";
        // 0.05 has exponent -2, so one zero goes before its digits.
        frac = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }

    auto keep = static_cast<std::size_t>(decimals);
    bool roundUp = frac.size() > keep && frac[keep] >= '5';
    frac.resize(keep, '0');
    std::string all = whole + frac;
    // For 9.996 at two decimals, "999" rounds up: the nines turn to zeros, a 1 goes in front, and
    // "1000" splits into 10.00.
    if (roundUp) {
        std::size_t i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(all.begin(), '1');
        else
            ++all[i - 1];
    }
    whole = all.substr(0, all.size() - keep);
    frac = all.substr(all.size() - keep);

    auto firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "" : whole.substr(firstNonZero);
    auto minWhole = static_cast<std::size_t>(minIntDigits < 0 ? 0 : minIntDigits);
    if (whole.size() < minWhole) whole.insert(0, minWhole - whole.size(), '0');

    // Tested after rounding, so -0.004 at two decimals gives no minus sign.
    bool zero = all.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += whole;
    if (keep > 0) out += "." + frac;
    return out;
}

} // namespace level
