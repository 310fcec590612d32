#pragma once
// A full shop of five balls, as scene content fills it, for round trips and
// benchmarks.
#include "game/shop/savefile/savefile.hpp"

namespace ebtest {

inline eb::savefile::SaveData fiveBalls() {
    eb::savefile::SaveData d;
    d.currentWeaponID = 3;
    d.shopList = {
        {"Ember", 1, "ball_ember_locked", "ball_ember", 0, true, false, false, false, false},
        {"Frost", 2, "ball_frost_locked", "ball_frost", 300, true, false, false, false, false},
        {"Spark", 3, "ball_spark_locked", "ball_spark", 600, true, false, false, false, false},
        {"Insta Ball", 4, "ball_insta_locked", "ball_insta", 0, false, true, true, false, false},
        {"Tube Ball", 5, "ball_tube_locked", "ball_tube", 50, false, true, false, false, true},
    };
    return d;
}

} // namespace ebtest
