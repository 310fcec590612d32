// Stars on the level-complete panel stand for what the player did in the level.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/level/LevelStars.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// One row of the table: what the player does in a run, then what the panel must show for it. `lit`
// holds stars 1 to 3 in that order.
struct StarRun {
    int gems;
    bool continued;
    std::vector<bool> lit;
    const char* says; // the panel's line under the stars
};

// Plays one run in a fresh harness and returns which stars lit up. If the scene is unusable it
// records a failure and returns an empty list, which can't equal a row's three entries.
std::vector<bool> play(const StarRun& run) {
    Harness h;
    StarPickup::gem = 40; // gems from earlier levels do not count
    auto star = [](int i) {
        return Json{{"name", "Star " + std::to_string(i)}, {"components", {{{"type", "Image"}}}}};
    };
    Json scene = {{"objects",
                   {{{"name", "GM"},
                     {"components",
                      {{{"type", "GameManager"}},
                       {{"type", "LevelStars"},
                        {"panel", "/Panel"},
                        {"stars", {"/Panel/Star 1", "/Panel/Star 2", "/Panel/Star 3"}},
                        {"gemsForStar", 6},
                        {"summary", "/Panel/Summary"},
                        {"reason", "/Panel/Reason"}}}}},
                    {{"name", "Panel"},
                     {"active", false},
                     {"children",
                      {star(1),
                       star(2),
                       star(3),
                       {{"name", "Summary"}, {"components", {{{"type", "Text"}}}}},
                       {{"name", "Reason"}, {"components", {{{"type", "Text"}}}}}}}}}}};
    if (!h.load(scene)) {
        ADD_FAILURE() << h.logText();
        return {};
    }
    // These frames run while the count is still 40, before the run's own gems are added, so the
    // two can be told apart.
    h.frames(2);
    auto* gm = h.get<GameManager>("GM");
    auto* stars = h.get<LevelStars>("GM");
    if (!gm || !stars) {
        ADD_FAILURE() << "scene incomplete";
        return {};
    }
    // The flag is up for one frame only and down again when the panel shows, so the third star
    // depends on the continue being remembered.
    if (run.continued) {
        gm->isContinue = true;
        h.frames(1);
        gm->isContinue = false; // the continue's fever is over long before the goal
    }
    // Added on top of the 40: a run of 5 gems ends at 45, yet the summary must read +5 and the
    // second star must stay dark.
    StarPickup::gem += run.gems;
    h.frames(3);
    EXPECT_EQ(stars->earned, 0) << "nothing is judged before the panel shows";
    h.findAny("Panel")->setActive(true);
    h.frames(1);
    std::vector<bool> lit;
    for (int i = 1; i <= 3; ++i) {
        auto* img = h.get<eb::Image>("Star " + std::to_string(i));
        if (!img) {
            ADD_FAILURE() << "no Star " << i;
            return {};
        }
        lit.push_back(img->color == stars->litColor);
    }
    EXPECT_EQ(h.get<eb::Text>("Reason")->text, run.says);
    EXPECT_EQ(h.get<eb::Text>("Summary")->text, "SCORE 0      GEMS +" + std::to_string(run.gems));
    // Gems picked up once the panel shows do not change the verdict.
    StarPickup::gem += 100;
    h.frames(1);
    // Star 2 is the one that hangs on gems. In the run with 5, a late recount would see 105, pass
    // the 6 needed and light it.
    EXPECT_EQ(h.get<eb::Image>("Star 2")->color == stars->litColor, lit[1]);
    return lit;
}

} // namespace

TEST(LevelStarsTest, EachStarLightsForItsOwnDeed) {
    const char* noContinue = "3rd star: finish without a continue";
    // 6 gems just meet the threshold and 5 just miss it; the last row fails both deeds, so both
    // reasons share the line.
    for (const StarRun& r : std::vector<StarRun>{
             {6, false, {true, true, true}, "All three stars!"},
             {5, false, {true, false, true}, "2nd star: 6 gems in one run (this one 5)"},
             {9, true, {true, true, false}, noContinue},
             {0,
              true,
              {true, false, false},
              "2nd star: 6 gems in one run (this one 0)   3rd star: finish without a continue"}})
        EXPECT_EQ(play(r), r.lit) << r.gems << " gems, continued " << r.continued;
}
