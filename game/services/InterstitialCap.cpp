#include "game/services/InterstitialCap.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace GameServices::interstitialCap {

namespace {

// A setting that is not a number in range keeps the default, with a warning;
// a missing one is the default.
template <class T> T number(const char* key, T def, T least, T most) {
    const eb::Json& all = eb::engine().settings();
    auto it = all.find(key);
    if (it == all.end()) return def;
    std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !(v >= least && v <= most)) {
        eb::log::warning(std::string("settings.json: \"") + key + "\" is " + text + ", not a number from " +
                         std::to_string(least) + " to " + std::to_string(most) + "; using " +
                         std::to_string(def));
        return def;
    }
    return v;
}

int bumped(int v) {
    return v == INT_MAX ? v : v + 1;
}

} // namespace

Rules rules() {
    Rules r;
    r.graceSeconds = number("interstitialGraceSeconds", r.graceSeconds, 0.0f, 1e7f);
    r.graceGameOvers = number("interstitialGraceGameOvers", r.graceGameOvers, 0, 1000000);
    r.everyGameOvers = number("interstitialEveryGameOvers", r.everyGameOvers, 1, 1000000);
    return r;
}

void addPlayTime(float seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    auto& prefs = eb::prefs();
    float played = prefs.getFloat(kPlaySeconds);
    // Past a day of play the count stops growing; it is only ever compared with the grace time.
    if (played < 86400.0f) prefs.setFloat(kPlaySeconds, played + seconds);
}

bool countGameOver() {
    auto& prefs = eb::prefs();
    const Rules r = rules();
    const int overs = bumped(prefs.getInt(kGameOvers));
    const int since = bumped(prefs.getInt(kSinceShown, INT_MAX - 1));
    prefs.setInt(kGameOvers, overs);
    prefs.setInt(kSinceShown, since);
    if (overs <= r.graceGameOvers || prefs.getFloat(kPlaySeconds) < r.graceSeconds) return false;
    return since >= r.everyGameOvers;
}

void shown() {
    eb::prefs().setInt(kSinceShown, 0);
}

} // namespace GameServices::interstitialCap
