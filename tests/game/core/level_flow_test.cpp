// One level attempt across the parts: the ball dies to an enemy, the game
// ends once, a continue brings a new ball that burns and is immune.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "platform/core/statics.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

// Plays a whole attempt with the ball's contact rule, the game manager, the score keeper and the
// fever bar working in one scene. Contacts are delivered by calling the ball's trigger handler,
// and everything that takes time is driven by running frames. The order matters: the first frame
// brings the ball, the death removes it, and the continue brings another that needs two frames to
// become immune. The second test covers the class-wide fields these parts share, which outlive
// their scene until they are reset.
TEST(LevelFlow, DeathGameOverContinueAndFeverImmunity) {
    Harness h;
    h.writeTemplate("Boom", {{"name", "Boom"}});
    h.writeTemplate("Fire", {{"name", "Fire"}});
    Json point = fx::object("FirePoint", Json::array(), {{"tag", "FireSpawnPoint"}});
    h.writeTemplate("Ball", fx::object("Ball",
                                       {{{"type", "DestroyByContact"},
                                         {"isPlayer", true},
                                         {"explosion", "Boom"},
                                         {"Tagz", {"Player", "Player"}}}},
                                       {{"tag", "Player"}, {"children", {point}}}));
    Json gm = {{"type", "GameManager"}, {"gameOver", "/Panel"}, {"CoinCounter", "/CoinCounter"}};
    Json keeper = {{"type", "StarPickup"}, {"BlueBall", "Ball"}, {"SpawnPosition", "/Spawn"}};
    Json scene =
        fx::scene({fx::object("GM", {gm}), fx::object("CoinCounter", {keeper, {{"type", "LoadData"}}}),
                   fx::object("Spawn", Json::array(), {{"position", {0, 2, 0}}}),
                   fx::object("Bar", {{{"type", "Image"}}, {{"type", "FeverBar"}, {"Fire", "Fire"}}}),
                   fx::object("Panel", Json::array(), {{"active", false}})});
    ASSERT_TRUE(h.load(scene, "Level 3")) << h.logText();
    h.frames(1);
    auto* enemy = fx::tagged(h, "Enemy", "Foe");
    // Looks the ball up at each call, because the ball touched after the continue is a different
    // object from the one that died.
    auto touchBall = [&] { h.get<DestroyByContact>("Ball")->onTriggerEnter(fx::touch(enemy)); };

    touchBall();
    // The score below shows that one touch is evaluated more than once, yet the game over is
    // logged a single time.
    EXPECT_EQ(h.logCount("The Game is Over"), 1);
    EXPECT_EQ(fx::count(h, "Boom"), 2);
    EXPECT_EQ(StarPickup::score, 4); // two evaluations x two "Player" entries x 1
    h.frames(1);
    EXPECT_EQ(h.find("Ball"), nullptr);
    EXPECT_EQ(h.find("Panel"), nullptr) << "the explosion is seen first";
    h.seconds(1);
    EXPECT_NE(h.find("Panel"), nullptr);

    // The operation is called by its name as text, so this also checks that the manager can be
    // reached under that name.
    eb::Engine::callOperation(*h.get<GameManager>("GM"), "Continue3");
    EXPECT_EQ(h.find("Panel"), nullptr);
    // The new ball is there at once, with no frame in between; only its immunity needs frames.
    ASSERT_NE(h.find("Ball"), nullptr);
    h.frames(2); // fever starts, then the new ball's rule copies the flag
    EXPECT_TRUE(FeverActivator::setFeveractive);
    EXPECT_NE(h.find("Fire"), nullptr);
    touchBall();
    h.frames(1);
    // The same enemy now changes nothing: the ball stays, no second game over is logged and the
    // score remains 4.
    EXPECT_NE(h.find("Ball"), nullptr);
    EXPECT_EQ(h.logCount("The Game is Over"), 1);
    EXPECT_EQ(StarPickup::score, 4);
}

TEST(LevelFlow, ProcessStartResetsEveryClassWideField) {
    Harness h;
    h.engine().createObject("Keeper")->add<StarPickup>(); // registers itself
    ASSERT_TRUE(StarPickup::instance);
    // Each field gets a value other than its reset value first, so that the reset is what the
    // checks below see.
    GameManager::gameHasEnded = GameManager::stopTimer = true;
    StarPickup::score = StarPickup::gem = 5;
    DestroyByContact2::FeverCount = 3;
    FeverActivator::setFeveractive = FeverBar::setFeveractive = true;
    eb::Statics::resetAll();
    EXPECT_FALSE(GameManager::gameHasEnded || GameManager::stopTimer);
    EXPECT_EQ(StarPickup::score + StarPickup::gem, 0);
    // The reference is cleared although the harness that owns the keeper's object is still alive.
    EXPECT_FALSE(StarPickup::instance);
    EXPECT_EQ(DestroyByContact2::FeverCount, 0);
    EXPECT_FALSE(FeverActivator::setFeveractive || FeverBar::setFeveractive);
}
