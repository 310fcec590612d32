/*
 * Builds keyframed curves from a key list or from JSON and evaluates them as cubic Hermite
 * segments. The constructor sorts its keys while the JSON reader refuses keys out of order, so
 * both leave them in non-decreasing time, which the binary search in evaluate depends on. Straight
 * slopes are worked out once, when the curve is built, and evaluate then reads only stored
 * tangents. Two keys may share a time, which makes the curve jump there.
 */
#include "platform/motion/fade_curve.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace eb {

namespace {

// Straight slopes for the keys flagged in `straight`: the slope of the segment
// on each side (a key's in-slope is its left segment's, its out-slope its right one's).
void straighten(std::vector<CurveKey>& keys, const std::vector<bool>& straightIn,
                const std::vector<bool>& straightOut) {
    // An end key has no neighbour on its outer side and gets slope 0 there. Between keys (0, 1)
    // and (2, 5) the slope is (5 - 1) / 2 = 2.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto slope = [&](std::size_t a, std::size_t b) {
            float dt = keys[b].time - keys[a].time;
            // Keys at the same time span no segment; 0 avoids dividing by zero.
            return dt > 0 ? (keys[b].value - keys[a].value) / dt : 0.0f;
        };
        if (straightIn[i]) keys[i].inTangent = i > 0 ? slope(i - 1, i) : 0.0f;
        if (straightOut[i]) keys[i].outTangent = i + 1 < keys.size() ? slope(i, i + 1) : 0.0f;
    }
}

// The type test must come first, since get<double> throws on anything it cannot convert, such as a
// string.
bool finite(const nlohmann::json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

} // namespace

FadeCurve::FadeCurve(std::vector<CurveKey> keys, bool linearTangents) : keys_(std::move(keys)) {
    // Stable, so keys with equal times keep the caller's order, which decides the values before
    // and after the jump.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    if (linearTangents) {
        std::vector<bool> all(keys_.size(), true);
        straighten(keys_, all, all);
    }
}

FadeCurve FadeCurve::linear(float t0, float v0, float t1, float v1) {
    return FadeCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}, true);
}

std::optional<FadeCurve> FadeCurve::fromJson(const nlohmann::json& j, std::string_view where,
                                             std::string& error) {
    auto fail = [&](std::size_t index, const std::string& what) {
        error = std::string(where) + ": key " + std::to_string(index) + ": " + what;
        return std::nullopt;
    };
    if (!j.is_array()) {
        error = std::string(where) + ": a fade curve is an array of keys";
        return std::nullopt;
    }
    std::vector<CurveKey> keys;
    std::vector<bool> straightIn, straightOut;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const auto& k = j[i];
        CurveKey key;
        // A slope stays flagged as straight until the key supplies its own; straighten overwrites
        // the flagged ones only.
        bool sin = true, sout = true;
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 4)
                return fail(i, "expected [time, value] or [time, value, inTangent, outTangent]");
            for (const auto& v : k)
                if (!finite(v)) return fail(i, "every entry must be a finite number");
            key.time = k[0].get<float>();
            key.value = k[1].get<float>();
            if (k.size() == 4) {
                key.inTangent = k[2].get<float>();
                key.outTangent = k[3].get<float>();
                sin = sout = false;
            }
        } else if (k.is_object()) {
            // Checked before the fields are read, so a misspelt "in" is reported instead of
            // quietly becoming a straight slope.
            for (const auto& [name, v] : k.items()) {
                if (name != "time" && name != "value" && name != "in" && name != "out")
                    return fail(i, "unknown field \"" + name + "\" (expected time, value, in, out)");
                if (!finite(v)) return fail(i, "\"" + name + "\" must be a finite number");
            }
            if (!k.contains("time") || !k.contains("value")) return fail(i, "needs \"time\" and \"value\"");
            key.time = k["time"].get<float>();
            key.value = k["value"].get<float>();
            if (k.contains("in")) {
                key.inTangent = k["in"].get<float>();
                sin = false;
            }
            if (k.contains("out")) {
                key.outTangent = k["out"].get<float>();
                sout = false;
            }
        } else {
            return fail(i, "expected an array or an object");
        }
        // Equal times pass, to allow a jump.
        if (!keys.empty() && key.time < keys.back().time) return fail(i, "times must not decrease");
        keys.push_back(key);
        straightIn.push_back(sin);
        straightOut.push_back(sout);
    }
    // Has to wait for the whole list, because a key's out-slope depends on the key after it.
    straighten(keys, straightIn, straightOut);
    FadeCurve c;
    c.keys_ = std::move(keys);
    return c;
}

float FadeCurve::evaluate(float time) const {
    if (keys_.empty()) return 0;
    // NaN compares false with everything, so the search below would return end() and be
    // dereferenced.
    if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // First key strictly later than time. The two checks above guarantee that it exists and has a
    // key before it; at a shared time, the last of the equal keys becomes a.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& b = *hi;
    const CurveKey& a = *(hi - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // Keys (0, 0) and (2, 4) with slopes 2 at time 0.5 give s = 0.25, h01 = 0.15625 and h10 + h11
    // = 0.09375, so 0.625 + 0.375 = 1, on the straight line.
    float s = (time - a.time) / dt, s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

} // namespace eb
