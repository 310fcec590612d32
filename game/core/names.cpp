/*
 * Converts between scene names, level numbers and worlds. worldOfLevel does the strict parsing
 * that levelNumber and worldOfScene build on, and 0 or an empty string marks no match.
 */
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
    // Ten levels to a world: 10 gives 1, 11 gives 2, and 31 to 39 give 4.
    return n <= 10 ? 1 : n <= 20 ? 2 : n <= 30 ? 3 : 4;
}

int levelNumber(std::string_view scene) {
    if (scene == FinalBoss) return kFinalBossLevel;
    if (worldOfLevel(scene) == 0) return 0;
    // stoi cannot fail here, as worldOfLevel has already accepted the digits after the
    // six-character prefix.
    return std::stoi(std::string(scene.substr(6)));
}

std::string levelName(int number) {
    if (number == kFinalBossLevel) return std::string(FinalBoss);
    if (number < 1 || number > kLastPlayableLevel) return {};
    return "Level " + std::to_string(number);
}

int firstLevelOfWorld(int world) {
    return world < 1 || world > 4 ? 0 : (world - 1) * 10 + 1;
}

int worldOfScene(std::string_view scene) {
    if (int w = worldOfLevel(scene)) return w;
    // Needs its own test, because worldOfLevel rejects the text after the number.
    if (scene == FinalBoss) return 4;
    for (std::size_t i = 0; i < 4; ++i)
        if (scene == MainMenu[i] || scene == LevelSelect[i] || scene == WorldMenu[i] || scene == Intro[i])
            return static_cast<int>(i) + 1;
    return 0;
}
} // namespace scenes
