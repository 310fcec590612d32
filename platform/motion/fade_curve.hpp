#pragma once
// Keyframed curves (fades, pulses): keys with tangents, Hermite in between,
// held flat before the first key and after the last.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

struct CurveKey {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0; // slope, value per second
};

class FadeCurve {
public:
    FadeCurve() = default;
    // Keys are sorted by time. `linearTangents` sets every slope so the curve
    // runs straight from key to key.
    explicit FadeCurve(std::vector<CurveKey> keys, bool linearTangents = false);
    static FadeCurve linear(float t0, float v0, float t1, float v1);

    // Content form: an array of keys, each either [time, value] (straight
    // to its neighbours), [time, value, inTangent, outTangent], or
    // {"time":, "value":, "in":, "out":} where a missing slope is straight.
    // On a bad shape returns nullopt with `error` naming `where` and the key.
    static std::optional<FadeCurve> fromJson(const nlohmann::json& j, std::string_view where,
                                             std::string& error);

    // A curve asset below the content folder, for content references.
    static std::shared_ptr<FadeCurve> loadAsset(const std::string& path, std::string& error);

    float evaluate(float time) const;
    bool empty() const { return keys_.empty(); }
    float startTime() const { return keys_.empty() ? 0 : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0 : keys_.back().time; }
    const std::vector<CurveKey>& keys() const { return keys_; }

private:
    std::vector<CurveKey> keys_;
};

} // namespace eb
