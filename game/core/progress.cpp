/*
 * Derives what is open from one stored number, which reach only raises.
 */
#include "game/core/progress.hpp"

#include "game/core/names.hpp"
#include "platform/core/engine.hpp"

#include <algorithm>

namespace progress {

int levelReached() {
    // Clamped on reading, so a stored 0 counts as 1 and 99 as 40.
    return std::clamp(eb::prefs().getInt(keys::LevelReached, 1), 1, scenes::kFinalBossLevel);
}

bool levelOpen(int number) {
    // The lower bound also closes unknown worlds, whose first level is 0.
    return number >= 1 && number <= levelReached();
}

bool worldOpen(int world) {
    return levelOpen(scenes::firstLevelOfWorld(world));
}

void reach(std::string_view scene) {
    int n = scenes::levelNumber(scene);
    for (std::size_t i = 0; i < scenes::Intro.size() && n == 0; ++i)
        if (scene == scenes::Intro[i]) n = scenes::firstLevelOfWorld(static_cast<int>(i) + 1);
    // Never backwards: replaying an early level keeps the later ones open.
    if (n > levelReached()) eb::prefs().setInt(keys::LevelReached, n);
}

} // namespace progress
