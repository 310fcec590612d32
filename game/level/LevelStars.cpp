/*
 * Rates the run once, on the first frame the panel is active in the hierarchy, and fills in the
 * stars and texts. Until then each update watches for a continue. Gems come from a running total
 * shared beyond this object, so start() notes its value and the rating uses the difference.
 */
#include "game/level/LevelStars.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"

#include <string>

void LevelStars::start() {
    gemsAtStart_ = StarPickup::gem;
}

void LevelStars::update() {
    auto* gm = eb::engine().findObjectOfType<GameManager>();
    // Latched ahead of the early return, so a continue still counts if isContinue has gone false
    // by the time the panel shows.
    if (gm && gm->isContinue) continued_ = true;
    if (shown_ || !panel || !panel->activeInHierarchy()) return;
    shown_ = true;
    // The second star is for gems and the third for no continue: each lights for its own deed.
    bool lit[3] = {true, StarPickup::gem - gemsAtStart_ >= gemsForStar, !continued_};
    // Each bool adds 0 or 1: with gemsForStar 10, a run of 12 gems with a continue earns 1 + 1 + 0
    // = 2.
    earned = lit[0] + lit[1] + lit[2];
    for (std::size_t i = 0; i < stars.size() && i < 3; ++i)
        if (stars[i]) stars[i]->color = lit[i] ? litColor : dimColor;
    const int gems = StarPickup::gem - gemsAtStart_;
    if (summary)
        summary->text = "SCORE " + std::to_string(StarPickup::score) + "      GEMS +" + std::to_string(gems);
    // A dim star says what would have lit it.
    if (reason) {
        std::string why;
        if (!lit[1])
            why = "2nd star: " + std::to_string(gemsForStar) + " gems in one run (this one " +
                  std::to_string(gems) + ")";
        // The gap is added only when the gem reason already stands before it.
        if (!lit[2]) why += std::string(why.empty() ? "" : "   ") + "3rd star: finish without a continue";
        reason->text = why.empty() ? "All three stars!" : why;
    }
}

void LevelStars::reflect(eb::TypeBuilder<LevelStars>& t) {
    t.field("panel", &LevelStars::panel)
        .field("stars", &LevelStars::stars)
        .field("gemsForStar", &LevelStars::gemsForStar)
        .field("summary", &LevelStars::summary)
        .field("reason", &LevelStars::reason)
        .field("litColor", &LevelStars::litColor)
        .field("dimColor", &LevelStars::dimColor);
}
