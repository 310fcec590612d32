/*
 * Waits, records the world being opened and then loads the next scene. The wait begins in awake()
 * for a splash and otherwise through afterAnim(); both start the routine by the name bound in
 * reflect(), so the two must match.
 */
#include "game/flow/LoadAfterTime.hpp"

#include "game/core/names.hpp"
#include "game/core/progress.hpp"

void LoadAfterTime::awake() {
    if (isSplash) startRoutine("Wait");
}

void LoadAfterTime::afterAnim() {
    startRoutine("Wait");
}

eb::Routine LoadAfterTime::Wait() {
    co_await eb::WaitSeconds{waitTime};
    // The first flag set names the world this intro opens.
    std::string_view first = world1   ? "Level 1"
                             : world2 ? "Level 11"
                             : world3 ? "Level 21"
                             : world4 ? "Level 31"
                             : Boss   ? scenes::FinalBoss
                                      : std::string_view{};
    // With no flag set the stored level stays as it was. With world2 and world3 both set, world2
    // wins and "Level 11" is stored.
    if (!first.empty()) {
        eb::prefs().setString(keys::CurrentLevel, std::string(first));
        progress::reach(first);
    }
    // Comes last, so the store is already updated when the next scene is requested.
    eb::engine().loadScene(levelToLoad);
}

void LoadAfterTime::reflect(eb::TypeBuilder<LoadAfterTime>& t) {
    t.field("levelToLoad", &LoadAfterTime::levelToLoad)
        .field("waitTime", &LoadAfterTime::waitTime)
        .field("world1", &LoadAfterTime::world1)
        .field("world2", &LoadAfterTime::world2)
        .field("world3", &LoadAfterTime::world3)
        .field("world4", &LoadAfterTime::world4)
        .field("Boss", &LoadAfterTime::Boss)
        .field("isSplash", &LoadAfterTime::isSplash)
        .op("afterAnim", &LoadAfterTime::afterAnim)
        .routine("Wait", &LoadAfterTime::Wait);
}
