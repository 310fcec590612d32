// The goal completes the level through the game manager, and the next-level
// button then leads on.
#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"
#include "game/flow/LevelComplete.hpp"
#include "game/flow/LoadScenes.hpp"
#include "platform/physics/physics.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

// Passes contacts to the goal and follows the result through the game manager to the next-level
// button. Visitors without the Player tag change nothing; the player's touch shows the panel,
// stores Level 2 as current and sets the static stopTimer. The button loads the stored level, so
// the touch has to come before the press.
TEST(LevelCompleteTest, OnlyTheBallCompletesAndEachEntryCompletesAgain) {
    Harness h;
    h.writeScene("Level 2", {{"objects", Json::array()}});
    h.engine().prefs().setString(keys::CurrentLevel, "Level 1");
    Json scene = {
        {"objects",
         {{{"name", "GameManager"},
           {"components",
            {{{"type", "GameManager"}, {"LevelCompleted", "/Panel"}, {"NextLevel", "Level 2"}}}}},
          {{"name", "Panel"},
           {"active", false},
           {"children", {{{"name", "Next"}, {"components", {{{"type", "LoadScenes"}, {"isLevel", true}}}}}}}},
          {{"name", "Goal"}, {"components", {{{"type", "LevelComplete"}}}}}}}};
    ASSERT_TRUE(h.load(scene, "Level 1"));
    h.frames(1);
    auto* goal = h.get<LevelComplete>("Goal");
    // The panel starts inactive and is taken by its place in the scene.
    eb::SceneObject* panel = h.engine().objects()[1].get();
    // Makes a new visitor for each call and skips physics.
    auto touch = [&](const std::string& tag) {
        auto* o = h.engine().createObject("Visitor");
        o->setTag(tag);
        eb::TriggerContact c;
        c.gameObject = o;
        goal->onTriggerEnter(c);
    };
    for (auto* tag : {"Enemy", "player", "Untagged"})
        touch(tag);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 1");
    EXPECT_FALSE(GameManager::stopTimer);

    touch("Player");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 2");
    EXPECT_TRUE(GameManager::stopTimer);
    // Hidden by hand so that the second touch has something to show again; completion has no
    // once-only guard.
    panel->setActive(false);
    touch("Player");
    EXPECT_TRUE(panel->activeSelf());

    // The next-level button reads the level stored by the completion.
    h.frames(1);
    panel->findChild("Next")->get<LoadScenes>()->LoadLevel();
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Level 2");
}
