/*
 * Watches a level for a continue, then colours three star images once, when the panel is first
 * active in the scene.
 */
#include "game/level/LevelStars.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"

void LevelStars::start() {
    // The gem count is shared and may not start at zero: 40 here and 55 at the end means 15
    // collected.
    gemsAtStart_ = StarPickup::gem;
}

void LevelStars::update() {
    auto* gm = eb::engine().findObjectOfType<GameManager>();
    // Remembered before the early return below, so a continue made while the panel is hidden still
    // counts.
    if (gm && gm->isContinue) continued_ = true;
    if (shown_ || !panel || !panel->activeInHierarchy()) return;
    shown_ = true;
    // The second star is for gems and the third for no continue: each lights for its own deed.
    bool lit[3] = {true, StarPickup::gem - gemsAtStart_ >= gemsForStar, !continued_};
    earned = lit[0] + lit[1] + lit[2];
    for (std::size_t i = 0; i < stars.size() && i < 3; ++i)
        if (stars[i]) stars[i]->color = lit[i] ? litColor : dimColor;
}

void LevelStars::reflect(eb::TypeBuilder<LevelStars>& t) {
    t.field("panel", &LevelStars::panel)
        .field("stars", &LevelStars::stars)
        .field("gemsForStar", &LevelStars::gemsForStar)
        .field("litColor", &LevelStars::litColor)
        .field("dimColor", &LevelStars::dimColor);
}
