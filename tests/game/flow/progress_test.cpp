// How far the player has got: the level select, the world gates, and a
// current level that names no scene of the game.
#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"
#include "game/core/progress.hpp"
#include "game/flow/LoadAfterTime.hpp"
#include "game/flow/LoadScenes.hpp"
#include "game/flow/Menus.hpp"
#include "platform/scene/components.hpp"
#include "tests/game/core/fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// The scenes hold no objects. They exist so that their names count as scenes of the game and can
// be loaded.
void writeEmpty(Harness& h, std::initializer_list<const char*> names) {
    for (auto* n : names)
        h.writeScene(n, fx::scene(Json::array()));
}

// "L<n>", built so that GCC 12's -Wrestrict has nothing to guess at.
std::string cell(int level) {
    std::string name = "L";
    name += std::to_string(level);
    return name;
}

// The Lock child starts inactive, so an active one after the first frame shows that LevelButton
// turned it on.
Json levelButton(int level) {
    return fx::object(cell(level),
                      {{{"type", "Button"}}, {{"type", "LevelButton"}, {"level", level}, {"Lock", "Lock"}}},
                      {{"children", {fx::object("Lock", Json::array(), {{"active", false}})}}});
}

} // namespace

// The steps share one store and run in order, so each expected value depends on those before it.
// "World 2 Intro" raises the level to 11, after which "Level 3" leaves it at 11, and so does
// "MainMenuW1", which names no level. "Level 40 Anim" counts as 40.
TEST(ProgressTest, CompletionsAndIntrosRaiseTheFurthestLevelAndNeverLowerIt) {
    Harness h;
    EXPECT_EQ(progress::levelReached(), 1) << "level 1 is open on a fresh install";
    const std::pair<const char*, int> steps[] = {
        {"Level 2", 2},     {"World 2 Intro", 11}, {"Level 3", 11}, // replaying an early level
        {"MainMenuW1", 11}, {"Level 12", 12},      {"Level 40 Anim", 40}, {"Level 40 Anim Death Scene", 40},
    };
    for (auto& [scene, reached] : steps) {
        progress::reach(scene);
        EXPECT_EQ(progress::levelReached(), reached) << scene;
    }
    // A hand-edited store stays in range.
    h.engine().prefs().setInt(keys::LevelReached, 500);
    // The value was written straight to the store, past reach(), so the limits must hold on
    // reading: 500 reads as 40 and -3 as 1.
    EXPECT_EQ(progress::levelReached(), 40);
    h.engine().prefs().setInt(keys::LevelReached, -3);
    EXPECT_EQ(progress::levelReached(), 1);
}

// Two routes raise the same stored level: GameManager through its NextLevel, and the end of an
// intro through its world flag, where world2 stands for level 11.
TEST(ProgressTest, LevelCompletionAndIntroEndBothOpenLevels) {
    Harness h;
    writeEmpty(h, {"Level 1", "Level 11"});
    ASSERT_TRUE(h.load(fx::scene(
        {fx::object("GM", {{{"type", "GameManager"}, {"NextLevel", "Level 3"}}}),
         fx::object("End", {{{"type", "LoadAfterTime"}, {"world2", true}, {"levelToLoad", "Level 11"}}})})));
    // "Level 3" has no scene in this test, yet it is opened: progress goes by the name alone.
    h.get<GameManager>("GM")->LevelComplete();
    EXPECT_EQ(progress::levelReached(), 3);
    h.get<LoadAfterTime>("End")->afterAnim();
    h.frames(2);
    EXPECT_EQ(progress::levelReached(), 11);
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 11");
}

// Four buttons cover the three outcomes with level 2 reached: 1 and 2 are open, 3 has a scene but
// is locked, and 4 has no scene and loses its button.
TEST(LevelSelectTest, OpenUpToTheFurthestLevelLockedBeyondHiddenWhenTheGameLacksTheLevel) {
    Harness h;
    writeEmpty(h, {"Level 1", "Level 2", "Level 3"});
    h.engine().prefs().setInt(keys::LevelReached, 2);
    // Level 1 is stored at first so that finding "Level 2" at the end proves that Play wrote it.
    h.engine().prefs().setString(keys::CurrentLevel, "Level 1");
    ASSERT_TRUE(h.load(fx::scene({levelButton(1), levelButton(2), levelButton(3), levelButton(4)})));
    h.frames(1);
    for (int n : {1, 2}) {
        EXPECT_TRUE(h.get<eb::Button>(cell(n))->interactable) << n;
        EXPECT_FALSE(h.find(cell(n))->findChild("Lock")->activeSelf()) << n;
    }
    EXPECT_FALSE(h.get<eb::Button>("L3")->interactable);
    EXPECT_TRUE(h.find("L3")->findChild("Lock")->activeSelf());
    EXPECT_EQ(h.find("L4"), nullptr) << "no scene \"Level 4\": no button";

    // Play is called directly, past the button's interactable flag, so LevelButton itself has to
    // refuse a locked level.
    h.get<LevelButton>("L3")->Play();
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Test") << "a locked level does not load";
    h.get<LevelButton>("L2")->Play();
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Level 2");
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 2") << "played levels are resumed";
}

// World 2 begins at level 11, which is just reached, so its gate stays. World 3 begins at level
// 21, so its gate is gone although its menu scene exists.
TEST(LevelSelectTest, WorldGatesOpenWithTheWorldsFirstLevel) {
    Harness h;
    writeEmpty(h, {"MainMenuW2", "MainMenuW3"});
    h.engine().prefs().setInt(keys::LevelReached, 11);
    auto gate = [](const char* name, int world, const char* scene) {
        return fx::object(name, {{{"type", "WorldGate"}, {"world", world}, {"scene", scene}}});
    };
    ASSERT_TRUE(h.load(fx::scene(
        {gate("To2", 2, "MainMenuW2"), gate("To3", 3, "MainMenuW3"), gate("To4", 4, "MainMenuW4")})));
    h.frames(1);
    EXPECT_NE(h.find("To2"), nullptr);
    EXPECT_EQ(h.find("To3"), nullptr) << "world 3 not reached";
    // This gate lacks both conditions: level 31 is not reached and "MainMenuW4" was not written.
    EXPECT_EQ(h.find("To4"), nullptr);
}

// A stored level that has a scene is loaded as it is. Otherwise the world is taken from the open
// menu's name and its first level is tried, then "Level 1". So "MainMenuW2" falls back to level
// 11, while "WorldMenuW3" would need level 21, which is missing, and "Start" belongs to no world.
TEST(PlayFallbackTest, ACurrentLevelTheGameLacksPlaysTheFirstLevelOfTheMenusWorld) {
    struct Case {
        const char* menu;
        const char* stored;
        const char* loads;
        bool warns;
    };
    const Case cases[] = {
        {"MainMenuW2", "Level 12", "Level 12", false},
        {"MainMenuW2", "Level 3", "Level 11", true}, // an older install's level
        {"MainMenuW2", "level 12", "Level 11", true},
        {"MainMenuW2", "", "Level 11", true},
        {"WorldMenuW3", "Level 99", "Level 1", true}, // world 3's first level is missing too
        {"Start", "Nowhere", "Level 1", true},
    };
    for (auto& c : cases) {
        Harness h;
        // With these three levels alone, "Level 3" and "Level 99" name no scene. "level 12" must
        // fail as well, because the case of the letters counts.
        writeEmpty(h, {"Level 1", "Level 11", "Level 12"});
        h.engine().prefs().setString(keys::CurrentLevel, c.stored);
        // The scene has to be stored and opened under the menu's name, since the fallback depends
        // on it.
        h.writeScene(c.menu, fx::scene({fx::object("Play", {{{"type", "LoadScenes"}, {"isLevel", true}}})}));
        ASSERT_TRUE(h.loadNamed(c.menu));
        h.frames(1);
        h.get<LoadScenes>("Play")->LoadLevel();
        h.frames(1);
        EXPECT_EQ(h.engine().sceneName(), c.loads) << c.menu << " " << c.stored;
        // Checked both ways: the warning must appear when the fallback was used and must be absent
        // when the stored level was good.
        EXPECT_EQ(h.logText().find("is not a scene of the game") != std::string::npos, c.warns) << c.stored;
    }
}

// Three presses in turn: the back key with the button inactive, another key with it active, then
// the back key with it active. Only the last may leave the scene.
TEST(BackKeyTest, TheBackKeyClicksAnActiveBackButtonOnly) {
    Harness h;
    writeEmpty(h, {"Start"});
    // The click is wired to LoadLevelMenu on the same object through the target ".", so reaching
    // "Start" shows that the key went through the button's onClick.
    Json back = fx::object(
        "Back", {{{"type", "Button"},
                  {"onClick", {{{"target", "."}, {"component", "LoadLevelMenu"}, {"op", "LoadLevel"}}}}},
                 {{"type", "LoadLevelMenu"}, {"levelToLoad", "Start"}}});
    ASSERT_TRUE(
        h.load(fx::scene({fx::object("Keys", {{{"type", "BackKey"}, {"backButton", "/Back"}}}), back})));
    h.frames(1);
    // The pointer is kept because the button is switched off next and has to be switched on again
    // through it.
    eb::SceneObject* button = h.find("Back");
    button->setActive(false);
    h.engine().input().keysPressed.push_back(eb::Input::kBackKey);
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    button->setActive(true);
    h.engine().input().keysPressed.push_back('a');
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    h.engine().input().keysPressed.push_back(eb::Input::kBackKey);
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Start");
}
