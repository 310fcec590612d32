// Game over, continue, restart and completion of a level attempt, and the
// seeding of the stored current level.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Builds a small level in a test harness, calls the game manager's methods on it directly and
// checks the objects shown, the log and the stored current level. The creation tests load a
// manager alone, because seeding happens during the load. The others share a fixture whose first
// frame lets the score keeper put a ball into the level. The game-over flag, the stop-timer flag,
// the score and the fever count are class-wide, so they outlive a scene reload, and the restart
// test relies on that.
Json levelScene(Json managerFields = Json::object()) {
    Json gm = {{"type", "GameManager"},         {"gameOver", "/GameOverPanel"},
               {"LevelProgress", "/Progress"},  {"Wind", "/Wind"},
               {"confetti", "/Confetti"},       {"LevelCompleted", "/Complete"},
               {"CoinCounter", "/CoinCounter"}, {"NextLevel", "Level 8"}};
    gm.update(managerFields);
    Json keeper = {{"type", "StarPickup"}, {"BlueBall", "Ball1"}, {"SpawnPosition", "/Spawn"}};
    // The panels start inactive, so a later true from shown() can only come from the manager
    // switching them on.
    Json hidden = {{"active", false}};
    return fx::scene({fx::object("GM", {gm}), fx::object("CoinCounter", {keeper, {{"type", "LoadData"}}}),
                      fx::object("Spawn", Json::array(), {{"position", {2, 3, 4}}}),
                      fx::object("GameOverPanel", Json::array(), hidden), fx::object("Progress"),
                      fx::object("Wind"), fx::object("Confetti", Json::array(), hidden),
                      fx::object("Complete", Json::array(), hidden)});
}

// Holds a running "Level 7" whose manager leads on to "Level 8".
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.writeTemplate("Ball1", {{"name", "Ball1"}, {"tag", "Player"}});
        ASSERT_TRUE(h.load(levelScene(), "Level 7")) << h.logText();
        h.frames(1);
        gm = h.get<GameManager>("GM");
        ASSERT_NE(gm, nullptr);
    }
    // Looks the object up with findAny, which also returns inactive ones. A missing object counts
    // as not shown.
    bool shown(const std::string& name) {
        auto* o = h.findAny(name);
        return o && o->activeSelf();
    }
    Harness h;
    // Points into the loaded scene, so it must not be used once a reload has replaced that scene.
    GameManager* gm = nullptr;
};

} // namespace

TEST(GameManagerCreation, FirstInstallSeedsTheCurrentLevelFromTheMenuFlags) {
    struct Case {
        Json flags;
        const char* stored;
    };
    const Case cases[] = {
        {Json::object(), "Level 1"},
        {{{"isMainMenu1", true}}, "W1 Intro Anim"},
        {{{"isMainMenu2", true}}, "World 2 Intro"},
        {{{"isMainMenu3", true}}, "World 3 Intro"},
        {{{"isMainMenu4", true}}, "World 4 Intro"},
        {{{"isMainMenu2", true}, {"isMainMenu4", true}}, "World 2 Intro"}, // the first flag set wins
    };
    for (auto& c : cases) {
        // A new harness for each case keeps the level stored by the case before from counting as
        // an existing one.
        Harness h;
        Json gm = {{"type", "GameManager"}};
        gm.update(c.flags);
        ASSERT_TRUE(h.load(fx::scene({fx::object("GM", {gm})})));
        EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), c.stored) << c.flags.dump();
        EXPECT_EQ(h.get<GameManager>("GM")->CurrentLevel, "") << "nothing is read on the seeding start";
    }
}

TEST(GameManagerCreation, AnExistingCurrentLevelIsReadAndNotOverwritten) {
    Harness h;
    h.engine().prefs().setString(keys::CurrentLevel, "Level 12");
    Json gm = {{"type", "GameManager"}, {"isMainMenu3", true}};
    ASSERT_TRUE(h.load(fx::scene({fx::object("GM", {gm})})));
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 12");
    EXPECT_EQ(h.get<GameManager>("GM")->CurrentLevel, "Level 12");
    // The menu flag still decides nuLevel; a stored level only prevents the flag's scene from
    // being written to the preferences.
    EXPECT_EQ(h.get<GameManager>("GM")->nuLevel, "World 3 Intro");
}

TEST_F(GameManagerTest, GameOverTakesEffectOnceUntilContinued) {
    for (int i = 0; i < 3; ++i)
        gm->GameOver();
    EXPECT_EQ(h.logCount("The Game is Over"), 1);
    EXPECT_TRUE(GameManager::gameHasEnded);
    EXPECT_FALSE(shown("Wind"));
    EXPECT_FALSE(shown("Progress"));
    // The death is seen first; the panel follows a second later.
    h.frames(59);
    // 59 frames fall just short of the second and 61 are past it, so the panel has to appear
    // within the next two frames.
    EXPECT_FALSE(shown("GameOverPanel"));
    h.frames(2);
    EXPECT_TRUE(shown("GameOverPanel"));

    // The continue clears the flag that blocked the repeated calls, so the next game over counts
    // again and the log reaches 2.
    gm->ContinueGame();
    EXPECT_FALSE(GameManager::gameHasEnded);
    gm->GameOver();
    EXPECT_EQ(h.logCount("The Game is Over"), 2);
}

TEST_F(GameManagerTest, AContinueBeforeThePanelIsDueKeepsItHidden) {
    gm->GameOver();
    gm->ContinueGame();
    // Runs well past the second after which the pending panel would have appeared, which proves
    // that the continue called it off.
    h.seconds(2);
    EXPECT_FALSE(shown("GameOverPanel"));
}

TEST_F(GameManagerTest, ContinueSpawnsANewBallAtTheSpawnPointAndStartsFever) {
    ASSERT_EQ(fx::count(h, "Ball1"), 1);
    auto* oldBall = h.findAny("Ball1");
    oldBall->setPosition({50, 0, 0}); // died far down the course
    h.engine().destroy(oldBall);
    StarPickup::score = 17;
    // 9 is above the 6 that a continue sets, so the check below tells a plain assignment from a
    // top-up.
    DestroyByContact2::FeverCount = 9;
    gm->GameOver();
    h.frames(1);

    // The load has already logged the missing save service once; this call adds the second line
    // counted at the end.
    gm->ContinueGame();
    EXPECT_TRUE(gm->isContinue);
    EXPECT_FALSE(shown("GameOverPanel"));
    EXPECT_TRUE(shown("Wind"));
    EXPECT_TRUE(shown("Progress"));
    auto* ball = h.findAny("Ball1");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->position(), (eb::Vec3{2, 3, 4}));
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 6.0f); // reset even from above
    EXPECT_EQ(StarPickup::score, 17);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    // The save file is read again first; with no save service that is only a log line.
    EXPECT_EQ(h.logCount("This is the Null Ref Error"), 2);
}

TEST_F(GameManagerTest, ContinueWithoutAGameOverStillAddsABall) {
    gm->Continue3();
    // The ball from the first frame is still there, and the continue adds another without looking
    // for it: 1 + 1 = 2.
    EXPECT_EQ(fx::count(h, "Ball1"), 2);
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 6.0f);
}

TEST_F(GameManagerTest, RestartClearsTheGameOverAndReloadsTheRunningScene) {
    gm->GameOver();
    StarPickup::score = 5;
    DestroyByContact2::FeverCount = 2;
    // This reference turns false when the old manager is gone, while the raw pointer would keep
    // its stale address.
    eb::Ref<GameManager> before = gm;
    gm->Restart();
    EXPECT_FALSE(GameManager::gameHasEnded);
    h.frames(1);
    EXPECT_FALSE(before);
    EXPECT_EQ(h.engine().sceneName(), "Level 7");
    ASSERT_NE(h.get<GameManager>("GM"), nullptr);
    EXPECT_FALSE(shown("GameOverPanel"));
    EXPECT_EQ(StarPickup::score, 0); // the new score keeper resets it
    // Unlike the score, the fever count passes through a restart unchanged.
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 2.0f);
}

TEST_F(GameManagerTest, CompletionStoresTheNextLevelAndLogsOnTheNextFrame) {
    h.engine().prefs().setString(keys::CurrentLevel, "Level 7");
    gm->LevelComplete();
    EXPECT_TRUE(shown("Confetti"));
    EXPECT_TRUE(shown("Complete"));
    EXPECT_FALSE(shown("Wind"));
    EXPECT_TRUE(GameManager::stopTimer);
    // The preference is written within the call, while the manager's own CurrentLevel and the log
    // line wait for the next frame.
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 8");
    EXPECT_EQ(h.logCount("The Level is Completed"), 0);
    h.frames(1);
    EXPECT_EQ(gm->CurrentLevel, "Level 8");
    EXPECT_EQ(h.logCount("The Level is Completed"), 1);
    h.frames(2);
    EXPECT_EQ(h.logCount("The Level is Completed"), 1);

    // Re-entering the goal completes again.
    h.engine().prefs().setString(keys::CurrentLevel, "Level 3");
    // The stored value goes from "Level 3" straight to "Level 8": it is taken from NextLevel, not
    // counted up from what was stored.
    gm->LevelComplete();
    h.frames(1);
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 8");
    EXPECT_EQ(h.logCount("The Level is Completed"), 2);
}
