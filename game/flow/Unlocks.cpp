/*
 * Carries menu state from scene to scene as numbers in the preferences store. One component writes
 * the first-run values, another opens the level selection, and a third reads both flags and shows
 * the matching objects.
 */
#include "game/flow/Unlocks.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

void SetLevelButton0::awake() {
    NoTimes = eb::prefs().getInt(keys::NoTimes);
    eb::log::info(std::to_string(NoTimes));
}

void SetLevelButton0::start() {
    // awake() has already read the stored count. A value other than 0 means the set-up was done
    // before, and the 1 written below makes that so for later launches.
    if (NoTimes != 0) return;
    auto& prefs = eb::prefs();
    prefs.setInt(keys::LevelSelectActive, 0);
    prefs.setInt(keys::HowToPlay, 1);
    prefs.setInt(keys::NoTimes, 1);
}

void SetLevelButton0::reflect(eb::TypeBuilder<SetLevelButton0>& t) {
    t.field("NoTimes", &SetLevelButton0::NoTimes);
}

void SetLevelButtonPref::awake() {
    eb::prefs().setInt(keys::LevelSelectActive, 1);
}

void SetButtonActive::start() {
    auto& prefs = eb::prefs();
    // Exactly 1: any other value leaves the content's choice alone.
    if (prefs.getInt(keys::LevelSelectActive) == 1 && LevelsButton) LevelsButton->setActive(true);
    if (prefs.getInt(keys::HowToPlay) == 1) {
        if (HowToPlay) HowToPlay->setActive(true);
        // Clearing the request makes the panel appear once for each set-up, not at every visit to
        // a menu.
        prefs.setInt(keys::HowToPlay, 0);
    }
}

void SetButtonActive::reflect(eb::TypeBuilder<SetButtonActive>& t) {
    t.field("LevelsButton", &SetButtonActive::LevelsButton).field("HowToPlay", &SetButtonActive::HowToPlay);
}
