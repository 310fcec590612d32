// Fever: the bar and the activator meters, fever start and end, the
// continue that starts fever at once, and the fever contact rule.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Length of one harness frame when no step is given.
constexpr float kDt = 1.0f / 60.0f;

// The fire point sits half a unit above the ball's position, so a ball at (3, 0, 0) burns at (3,
// 0.5, 0).
Json ballWithFirePoint(const std::string& name, eb::Vec3 at) {
    Json point =
        fx::object("FirePoint", Json::array(), {{"tag", "FireSpawnPoint"}, {"position", {0, 0.5, 0}}});
    return fx::object(name, Json::array(),
                      {{"tag", "Player"}, {"position", {at.x, at.y, at.z}}, {"children", {point}}});
}

// Tests write the fever points straight into the static FeverCount in place of collecting gems;
// the bar reads them in its frame update and raises or drops setFeveractive.
class FeverBarTest : public ::testing::Test {
protected:
    void SetUp() override { h.writeTemplate("Fire", {{"name", "Fire"}}); }
    void load(Json more = Json::array()) {
        // Red at the start, so that the black of a running fever and the white after it are both
        // visible changes.
        Json bar = fx::object(
            "Bar", {{{"type", "Image"}, {"color", {1, 0, 0}}}, {{"type", "FeverBar"}, {"Fire", "Fire"}}});
        Json objs = {fx::object("GM", {{{"type", "GameManager"}}}), bar};
        for (auto& m : more)
            objs.push_back(m);
        ASSERT_TRUE(h.load(fx::scene(objs))) << h.logText();
        h.frames(1);
        image = h.get<eb::Image>("Bar");
    }
    // Skips a fire that is already marked for removal, so null means that no fire is burning even
    // if the old object is still listed.
    eb::SceneObject* fire() {
        for (auto* o : h.findAll("Fire"))
            if (!o->pendingRemoval()) return o;
        return nullptr;
    }
    bool fever() const { return FeverActivator::setFeveractive; }
    Harness h;
    eb::Image* image = nullptr;
};

} // namespace

TEST_F(FeverBarTest, FillsPerPointThenBurnsForTwelveSeconds) {
    load({ballWithFirePoint("Ball", {3, 0, 0})});
    EXPECT_EQ(image->color, (eb::Color{1, 0, 0, 1})) << "the tint is left alone until the first fever";
    for (int p : {0, 1, 2, 3}) {
        DestroyByContact2::FeverCount = static_cast<float>(p);
        h.frames(1);
        EXPECT_NEAR(image->fillAmount(), 0.065f * p, 1e-6) << p;
    }
    DestroyByContact2::FeverCount = 3.5f; // between 3 and 4: nothing happens
    h.frames(1);
    // The bar keeps the 0.195 of 3 points; filling in proportion would give 0.065 x 3.5 = 0.2275.
    EXPECT_NEAR(image->fillAmount(), 0.195f, 1e-6);
    EXPECT_FALSE(fever());

    DestroyByContact2::FeverCount = 4;
    h.frames(1);
    EXPECT_TRUE(fever());
    EXPECT_EQ(image->color, (eb::Color{0, 0, 0, 1}));
    // The frame that starts the fever also burns its first step: 1 - (1/60)/12 is about 0.9986.
    EXPECT_NEAR(image->fillAmount(), 1 - kDt / 12, 1e-5);
    ASSERT_NE(fire(), nullptr);
    EXPECT_EQ(fire()->parent(), h.find("FirePoint"));
    EXPECT_EQ(fire()->position(), (eb::Vec3{3, 0.5, 0}));

    DestroyByContact2::FeverCount += 10; // more points do not extend the fever
    h.seconds(6);
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.01f);
    h.seconds(5.9f);
    EXPECT_TRUE(fever());
    EXPECT_EQ(fx::count(h, "Fire"), 1) << "one fire per fever";
    h.seconds(0.2f);
    EXPECT_FALSE(fever());
    // The 10 points added during the fever are lost too, or a new fever would start from them.
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 0);
    EXPECT_EQ(image->color, (eb::Color{1, 1, 1, 1}));
    EXPECT_EQ(fire(), nullptr);
    EXPECT_NEAR(image->fillAmount(), 0, 1e-6);
}

TEST_F(FeverBarTest, FeverRunsWithoutAFirePoint) {
    load();
    DestroyByContact2::FeverCount = 5;
    h.frames(1);
    EXPECT_TRUE(fever());
    EXPECT_EQ(fire(), nullptr);
    h.seconds(12.1f);
    EXPECT_FALSE(fever());
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 0);
}

TEST_F(FeverBarTest, AContinueStartsFeverAtOnceWithFireOnTheNewBall) {
    // The template's object is named NewBall, so both the ball the keeper spawns at the start and
    // the one after the continue are found under that name.
    h.writeTemplate("Ball", ballWithFirePoint("NewBall", {0, 0, 0}));
    Json keeper = {{"type", "StarPickup"}, {"BlueBall", "Ball"}, {"SpawnPosition", "/Spawn"}};
    Json coins = fx::object("CoinCounter", {keeper, {{"type", "LoadData"}}});
    Json spawn = fx::object("Spawn", Json::array(), {{"position", {0, 1, 0}}});
    load({coins, spawn});
    auto* gm = h.get<GameManager>("GM");
    gm->CoinCounter = h.find("CoinCounter");
    auto* first = h.find("NewBall");
    ASSERT_NE(first, nullptr);

    // The ball dies with 3 points; the continue's new ball starts burning at once.
    DestroyByContact2::FeverCount = 3;
    // Three points are below the 4 a fever needs, so the fever further down can come from the
    // continue alone.
    h.frames(1);
    h.engine().destroy(first);
    gm->GameOver();
    h.frames(1);
    gm->ContinueGame();
    h.frames(1);
    EXPECT_TRUE(fever());
    ASSERT_NE(fire(), nullptr);
    // From the fire up to the fire point and on to its ball. The first ball was removed in the
    // frame after the game over, so NewBall is the new one.
    EXPECT_EQ(fire()->parent()->parent(), h.find("NewBall"));
    EXPECT_TRUE(gm->isContinue);
    h.seconds(12.1f);
    EXPECT_FALSE(fever());
    EXPECT_FALSE(gm->isContinue);
}

TEST(FeverActivatorTest, ShrinksTheMeterShowsFireAndEndsFifteenSecondsLater) {
    Harness h;
    Json act = {{"type", "FeverActivator"}, {"Fire", "/FireObj"}, {"FeverMeter", "/Meter"}};
    ASSERT_TRUE(
        h.load(fx::scene({fx::object("Act", {act}), fx::object("FireObj", Json::array(), {{"active", false}}),
                          fx::object("Meter")})));
    // FireObj starts inactive, so it needs findAny; find sees active objects.
    eb::Ref<eb::SceneObject> fireObj = h.findAny("FireObj");
    h.frames(1);
    DestroyByContact2::FeverCount = 4;
    h.frames(1);
    EXPECT_TRUE(FeverActivator::setFeveractive);
    EXPECT_TRUE(fireObj->activeSelf());
    // The tween restarts every frame, so a first step that waited a frame
    // would leave the meter full for the whole fever.
    EXPECT_NEAR(h.find("Meter")->localScale().x, 1 - (1.0f / 60) / 4, 1e-5f) << "drains from the first frame";
    h.frames(1);
    // Each frame takes 1/240 of what is left, not of the full length, so the meter shrinks ever
    // more slowly: after about 122 frames some 0.6 remains, which lies between the bounds below.
    EXPECT_NEAR(h.find("Meter")->localScale().x, (1 - (1.0f / 60) / 4) * (1 - (1.0f / 60) / 4), 1e-5f);
    h.seconds(2);
    float x = h.find("Meter")->localScale().x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 0.9f);
    // 2 frames, 2 s and 12.9 s make about 14.93 s, just short of the 15; the next 0.2 s pass it.
    h.seconds(12.9f);
    EXPECT_TRUE(FeverActivator::setFeveractive);
    h.seconds(0.2f);
    EXPECT_FALSE(FeverActivator::setFeveractive);
    EXPECT_FALSE(fireObj->activeSelf());
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 0);

    // A second fever soon after is ended by the checks the first one left running.
    // Their 15 s run out one per frame from now on, so the new fever ends at once.
    h.seconds(1);
    DestroyByContact2::FeverCount = 4;
    h.seconds(0.1f);
    EXPECT_FALSE(FeverActivator::setFeveractive);
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 0);
}

TEST(FeverDestructionTest, ShowsItsOwnPanelWithoutEndingTheGame) {
    for (bool addGameOver : {true, false}) {
        Harness h;
        h.writeTemplate("Boom", {{"name", "Boom"}});
        Json rule = {{"type", "FeverDestruction"},   {"GameOver", "/Panel"}, {"explosion", "Boom"},
                     {"Tagz", {"Player", "Player"}}, {"ScoreValue", 2},      {"AddGameOver", addGameOver}};
        ASSERT_TRUE(
            h.load(fx::scene({fx::object("Rock", {rule}), fx::object("GM", {{{"type", "GameManager"}}}),
                              fx::object("Panel", Json::array(), {{"active", false}})})));
        auto* ball = fx::tagged(h, "Player");
        h.get<FeverDestruction>("Rock")->onTriggerEnter(fx::touch(ball));
        h.frames(1);
        EXPECT_EQ(h.find("Rock"), nullptr);
        EXPECT_EQ(fx::count(h, "Boom"), 2);
        EXPECT_EQ(StarPickup::score, 8); // two matches x two "Player" entries x 2
        EXPECT_EQ(h.find("Panel") != nullptr, addGameOver);
        // The panel comes from the rule's own GameOver field. The game manager is in the scene but
        // is not called, so the flag and its log line stay untouched.
        EXPECT_FALSE(GameManager::gameHasEnded);
        EXPECT_EQ(h.logCount("The Game is Over"), 0);
    }
}
