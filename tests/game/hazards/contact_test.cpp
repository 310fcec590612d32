// Contact rules: the ball, enemies and breakables (DestroyByContact) and
// reward objects (DestroyByContact2), driven through their trigger hooks.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Loads a scene of DestroyByContact carriers and calls their trigger hooks by hand, so each test
// decides which side of a contact is told and in which order. No physics step is needed for a hit.
class ContactTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.writeTemplate("Boom", {{"name", "Boom"}});
        h.writeTemplate("Cele", {{"name", "Cele"}});
    }
    // Objects carrying DestroyByContact with the given fields, plus a game manager.
    void load(std::vector<std::pair<std::string, Json>> carriers) {
        Json objs = {
            fx::object("GM", {{{"type", "GameManager"}, {"gameOver", "/Panel"}, {"gameOverDelay", 0}}}),
            fx::object("Panel", Json::array(), {{"active", false}})};
        for (auto& [name, fields] : carriers) {
            Json c = {{"type", "DestroyByContact"}, {"explosion", "Boom"}};
            c.update(fields);
            // The tag belongs to the scene object, not to the component, so it is taken out of the
            // fields and handed to the object; without one the object is Untagged.
            std::string tag = c.value("tag", "Untagged");
            c.erase("tag");
            objs.push_back(fx::object(name, {c}, {{"tag", tag}}));
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(h.load(fx::scene(objs))) << h.logText();
        // The rules copy the fever flag once a frame, so this frame gives them a defined copy
        // before the first contact.
        h.frames(1);
    }
    DestroyByContact* rule(const std::string& name) { return h.get<DestroyByContact>(name); }
    // True from the moment removal is requested, so a test can look right after the hook without
    // running a frame.
    bool dying(const std::string& name) { return fx::pendingOrGone(h, name) > 0; }
    Harness h;
};

// Leaves ScoreValue and AddGameOver at their defaults: one point per "Player" entry, and a death
// that ends the game.
const Json kBall = {{"tag", "Player"}, {"isPlayer", true}, {"Tagz", {"Player"}}};
// The value 3 differs from the ball's 1, so the score tells which of the two rules paid.
const Json kEnemy = {{"tag", "Enemy"}, {"isEnemy", true}, {"Tagz", {"Player"}}, {"ScoreValue", 3}};

} // namespace

TEST_F(ContactTest, AnEnemyKillsTheBallOutsideFever) {
    load({{"Ball", kBall}, {"Foe", kEnemy}});
    // Each side gets its own call. Only the ball's rule may act here: had the enemy died as well,
    // the score would be 1 + 3 = 4.
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    rule("Foe")->onTriggerEnter(fx::touch(h.find("Ball")));
    EXPECT_TRUE(dying("Ball"));
    EXPECT_FALSE(dying("Foe"));
    EXPECT_EQ(fx::count(h, "Boom"), 1);
    EXPECT_TRUE(GameManager::gameHasEnded);
    EXPECT_TRUE(h.find("Panel"));
    EXPECT_EQ(StarPickup::score, 1); // the ball's own "Player" entry scores its value
    h.frames(1);
    EXPECT_EQ(h.find("Ball"), nullptr);
}

TEST_F(ContactTest, DuringFeverTheBallIsImmuneAndDestroysEnemies) {
    load({{"Ball", kBall}, {"Foe", kEnemy}});
    FeverActivator::setFeveractive = true;
    h.frames(1);
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    rule("Foe")->onTriggerEnter(fx::touch(h.find("Ball")));
    EXPECT_FALSE(dying("Ball"));
    EXPECT_TRUE(dying("Foe"));
    EXPECT_EQ(StarPickup::score, 3);
    EXPECT_TRUE(GameManager::gameHasEnded) << "an enemy left with AddGameOver ends the game when it dies";
}

TEST_F(ContactTest, TheFeverCopyLagsTheFlagByAFrame) {
    load({{"Ball", kBall}, {"Foe", kEnemy}});
    // Fever starts in this frame, after the rules copied the flag: still judged as off.
    FeverActivator::setFeveractive = true;
    rule("Foe")->onTriggerEnter(fx::touch(h.find("Ball")));
    EXPECT_FALSE(dying("Foe"));
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    EXPECT_TRUE(dying("Ball"));

    // The flag is static and still true from the first half, so the frame inside load copies it as
    // on. The second half depends on that leftover.
    load({{"Ball", kBall}, {"Foe", kEnemy}});
    // Fever ends in this frame: the ball is still judged immune.
    FeverActivator::setFeveractive = false;
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    EXPECT_FALSE(dying("Ball"));
    h.frames(1);
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    EXPECT_TRUE(dying("Ball"));
}

TEST_F(ContactTest, EachTagzEntryRepeatsTheWholeEvaluation) {
    Json breakable = {{"tag", "Crate"},
                      {"isDestructible", true},
                      {"Tagz", {"Player", "Player"}},
                      {"ScoreValue", 5},
                      {"AddGameOver", false}};
    // Three entries mean three evaluations, although "x" and "y" match nothing. None is "Player",
    // so this death adds no points and the score stays at 20.
    Json ball = {{"tag", "Player"}, {"isPlayer", true}, {"Tagz", {"Enemy", "x", "y"}}};
    load({{"Crate", breakable}, {"Ball", ball}, {"Foe", kEnemy}});
    auto* player = h.find("Ball");

    rule("Crate")->onTriggerEnter(fx::touch(player));
    EXPECT_TRUE(dying("Crate"));
    EXPECT_EQ(fx::count(h, "Boom"), 2);
    EXPECT_EQ(StarPickup::score, 20); // two evaluations x two "Player" entries x 5
    EXPECT_FALSE(GameManager::gameHasEnded);

    // Three entries: three explosions and three game-over calls, of which one counts.
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Foe")));
    EXPECT_EQ(fx::count(h, "Boom"), 5);
    EXPECT_EQ(h.logCount("The Game is Over"), 1);
    EXPECT_EQ(StarPickup::score, 20);
}

TEST_F(ContactTest, BreakablesBreakWhetherOrNotFeverIsOn) {
    Json breakable = {
        {"tag", "Crate"}, {"isDestructible", true}, {"Tagz", {"Player"}}, {"AddGameOver", false}};
    for (bool fever : {false, true}) {
        load({{"Crate", breakable}, {"Ball", kBall}});
        FeverActivator::setFeveractive = fever;
        h.frames(1);
        rule("Crate")->onTriggerEnter(fx::touch(h.find("Ball")));
        EXPECT_TRUE(dying("Crate")) << fever;
    }
}

TEST_F(ContactTest, HitPointsCountDownToTheKillingHit) {
    Json tough = kEnemy;
    tough["EnemyHealth"] = 3;
    tough["bossKill"] = true; // no boss in this scene: the hit goes nowhere
    load({{"Foe", tough}, {"Ball", kBall}});
    // Outside fever the enemy takes no harm from the ball, so no hit would count down.
    FeverActivator::setFeveractive = true;
    h.frames(1);
    for (int i = 1; i <= 3; ++i) {
        // Checked before each hit, so the enemy must still stand after 0, 1 and 2 hits; the third
        // takes the last of its 3 points.
        EXPECT_FALSE(dying("Foe")) << i;
        rule("Foe")->onTriggerEnter(fx::touch(h.find("Ball")));
    }
    EXPECT_TRUE(dying("Foe"));
    EXPECT_EQ(fx::count(h, "Boom"), 1);
}

TEST_F(ContactTest, ContactsThatDoNotCountChangeNothing) {
    Json noTags = kBall;
    noTags["Tagz"] = Json::array();
    load({{"Ball", kBall}, {"Bare", noTags}});
    auto* lowercase = fx::tagged(h, "enemy");
    auto* enemy = fx::tagged(h, "Enemy", "Foe");
    rule("Ball")->onTriggerEnter(fx::touch(lowercase));
    // An empty Tagz list gives no evaluation at all, even against a real enemy.
    rule("Bare")->onTriggerEnter(fx::touch(enemy));
    rule("Ball")->onTriggerEnter(fx::touch(h.find("Ball"))); // the ball is not an enemy to itself
    EXPECT_FALSE(dying("Ball"));
    EXPECT_FALSE(dying("Bare"));
    EXPECT_EQ(fx::count(h, "Boom"), 0);
}

TEST_F(ContactTest, ExplosionsClearThemselvesAfterThreeSeconds) {
    load({{"Ball", kBall}});
    rule("Ball")->onTriggerEnter(fx::touch(fx::tagged(h, "Enemy")));
    // 2.9 s and then 3.1 s: the two checks enclose the limit of 3 s.
    h.seconds(2.9f);
    EXPECT_EQ(fx::count(h, "Boom"), 1);
    h.seconds(0.2f);
    EXPECT_EQ(fx::count(h, "Boom"), 0);
}

TEST(RewardContact, EachMatchingEntryRewardsPerPlayerEntry) {
    struct Case {
        Json tagz;
        const char* other;
        int health, touches;
        int effects, gems, fever;
    };
    // With m entries that match the other tag and p entries "Player", each rewarding touch gives m
    // effects, m x p x 2 gems and m x p fever points. For the second row m = p = 2: 2 effects, 8
    // gems, 4 points. A health of 2 makes the first touch pay nothing, so 3 touches reward twice.
    const Case cases[] = {
        {{"Player"}, "Player", 1, 4, 4, 8, 4},
        {{"Player", "Player"}, "Player", 1, 1, 2, 8, 4}, // two matches, each rewarding twice
        {{"Player", "Enemy"}, "Enemy", 1, 1, 1, 2, 1},   // the match is "Enemy"; the reward counts "Player"
        {{"Enemy"}, "Enemy", 1, 1, 1, 0, 0},
        {{"Player"}, "player", 1, 3, 0, 0, 0},
        {{"Player"}, "Player", 2, 1, 0, 0, 0},
        {{"Player"}, "Player", 2, 3, 2, 4, 2},
        {Json::array(), "Player", 1, 2, 0, 0, 0},
    };
    for (auto& c : cases) {
        Harness h;
        h.writeTemplate("Boom", {{"name", "Boom"}});
        h.writeTemplate("Cele", {{"name", "Cele"}});
        Json gem = {{"type", "DestroyByContact2"},
                    {"explosion", "Boom"},
                    {"celeText", "Cele"},
                    {"Tagz", c.tagz},
                    {"GemValue", 2},
                    {"playerHealth", c.health}};
        ASSERT_TRUE(h.load(fx::scene({fx::object("Gem", {gem})})));
        auto* other = fx::tagged(h, c.other);
        for (int i = 0; i < c.touches; ++i)
            h.get<DestroyByContact2>("Gem")->onTriggerEnter(fx::touch(other));
        std::string what = c.tagz.dump() + " / " + c.other;
        EXPECT_EQ(fx::count(h, "Boom"), c.effects) << what;
        EXPECT_EQ(fx::count(h, "Cele"), c.effects) << what;
        EXPECT_EQ(StarPickup::gem, c.gems) << what;
        EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, static_cast<float>(c.fever)) << what;
        // The frame would carry out a pending removal, so finding the gem afterwards proves none
        // was requested.
        h.frames(1);
        EXPECT_NE(h.find("Gem"), nullptr) << "a reward object never removes itself";
    }
}
