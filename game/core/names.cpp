#include "game/core/names.hpp"

#include <charconv>

namespace scenes {
int worldOfLevel(std::string_view scene) {
    constexpr std::string_view prefix = "Level ";
    if (scene.substr(0, prefix.size()) != prefix) return 0;
    auto digits = scene.substr(prefix.size());
    int n = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Exact names only: "Level 07" or "Level 1 " are not levels.
    if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty() || digits[0] == '0')
        return 0;
    if (n < 1 || n > kLastPlayableLevel) return 0;
    return n <= 10 ? 1 : n <= 20 ? 2 : n <= 30 ? 3 : 4;
}
} // namespace scenes
