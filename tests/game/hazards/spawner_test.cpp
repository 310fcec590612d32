// Spawn timing and placement, enemy travel, and what removes enemies.
#include "game/hazards/Spawner.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

class SpawnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Three templates with distinct names and one shared tag: spawned() counts by name,
        // enemies() collects by tag.
        for (auto* n : {"EnemyA", "EnemyB", "EnemyC"})
            h.writeTemplate(n, {{"name", n}, {"tag", "Enemy"}});
    }
    Spawner* load(Json fields, Json placement = Json::object()) {
        Json s = {{"type", "Spawner"}, {"enemies", {"EnemyA", "EnemyB", "EnemyC"}}};
        s.update(fields);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(h.load(fx::scene({fx::object("Spawner", {s}, placement)}))) << h.logText();
        return h.get<Spawner>("Spawner");
    }
    int spawned() { return fx::count(h, "EnemyA") + fx::count(h, "EnemyB") + fx::count(h, "EnemyC"); }
    // The engine owns these objects, so the pointers must be used before the next load.
    std::vector<eb::SceneObject*> enemies() {
        std::vector<eb::SceneObject*> v;
        for (auto& o : h.engine().objects())
            if (o->tag() == "Enemy" && !o->removed()) v.push_back(o.get());
        return v;
    }
    Harness h;
};

} // namespace

TEST_F(SpawnerTest, FirstSpawnAfterTheStartWaitThenAtAFixedPeriod) {
    // Spawns fall at 2.0, 2.5, 3.0 and 3.5 s. The checks look at about 1.9, 2.1, 2.3, 2.6 and 3.6
    // s and so find 0, 1, 1, 2 and 4.
    load({{"startWait", 2}, {"spawnLeastWait", 0.5}, {"spawnMostWait", 0.5}});
    h.frames(1); // first frame: the routine starts
    h.seconds(1.9f);
    EXPECT_EQ(spawned(), 0);
    h.seconds(0.2f);
    EXPECT_EQ(spawned(), 1);
    h.seconds(0.2f);
    EXPECT_EQ(spawned(), 1);
    h.seconds(0.3f);
    EXPECT_EQ(spawned(), 2);
    h.seconds(1.0f);
    EXPECT_EQ(spawned(), 4);
}

TEST_F(SpawnerTest, PausesAreDrawnBetweenTheBounds) {
    auto* s = load({{"spawnLeastWait", 0.2}, {"spawnMostWait", 0.6}});
    for (int i = 0; i < 200; ++i) {
        h.frames(1);
        ASSERT_GE(s->spawnWait, 0.2f);
        ASSERT_LE(s->spawnWait, 0.6f);
    }
    // 200 frames is 3.3 s: between 3.3 / 0.6 and 3.3 / 0.2 spawns, plus the one at start.
    EXPECT_GE(spawned(), 6);
    // 3.3 / 0.2 is 16.7, plus the first one 17.7, rounded up to 18; at the other end 3.3 / 0.6 + 1
    // = 6.5 is rounded down to 6.
    EXPECT_LE(spawned(), 18);
}

TEST_F(SpawnerTest, SpawnPointIsOneUnitAboveInsideTheRectangleWithTheSpawnersRotation) {
    // The 7 has no effect: height is the spawner's own 1 plus 1. With 0 for x and z the rectangle
    // shrinks to the point (5, 2, -2).
    load({{"spawnValues", {0, 7, 0}}, {"spawnLeastWait", 0.1}, {"spawnMostWait", 0.1}},
         {{"position", {5, 1, -2}}, {"rotation", {0, 90, 0}}});
    h.seconds(1);
    ASSERT_GT(spawned(), 3);
    for (auto* e : enemies()) {
        EXPECT_EQ(e->position(), (eb::Vec3{5, 2, -2}));
        EXPECT_NEAR(e->eulerAngles().y, 90, 1e-3);
        EXPECT_EQ(e->parent(), nullptr);
    }

    load({{"spawnValues", {2, 0, 3}}, {"spawnLeastWait", 0.05}, {"spawnMostWait", 0.05}});
    h.seconds(3);
    bool spreadX = false, spreadZ = false;
    for (auto* e : enemies()) {
        auto p = e->position();
        EXPECT_LE(std::abs(p.x), 2.0f);
        EXPECT_LE(std::abs(p.z), 3.0f);
        EXPECT_EQ(p.y, 1.0f);
        // Some spawn must land in the outer half of each axis; a spawner stuck at the centre would
        // pass the bounds above.
        spreadX |= std::abs(p.x) > 1.0f;
        spreadZ |= std::abs(p.z) > 1.5f;
    }
    EXPECT_TRUE(spreadX && spreadZ);
}

TEST_F(SpawnerTest, OnlyTheFirstTwoTemplatesAreEverSpawned) {
    // A pause of 0.02 s ends on the second frame, so 3 s give about 90 spawns, enough for each of
    // the two templates to come up more than 10 times.
    load({{"spawnLeastWait", 0.02}, {"spawnMostWait", 0.02}});
    h.seconds(3);
    EXPECT_GT(fx::count(h, "EnemyA"), 10);
    EXPECT_GT(fx::count(h, "EnemyB"), 10);
    EXPECT_EQ(fx::count(h, "EnemyC"), 0);
}

TEST_F(SpawnerTest, StopEndsTheRoutineAfterTheCurrentWait) {
    auto* s = load({{"spawnLeastWait", 1}, {"spawnMostWait", 1}});
    h.frames(2); // a start wait of 0 still waits for the next frame
    EXPECT_EQ(spawned(), 1);
    h.seconds(0.5f);
    // Set in the middle of the 1 s pause: the routine wakes, sees it and ends without another
    // spawn.
    s->stop = true;
    h.seconds(3);
    EXPECT_EQ(spawned(), 1);
    EXPECT_EQ(h.engine().routineCount(), 0u);
}

TEST_F(SpawnerTest, AMissingSecondTemplateSkipsItsSpawnsWithOneWarning) {
    Json s = {
        {"type", "Spawner"}, {"enemies", {"EnemyA"}}, {"spawnLeastWait", 0.05}, {"spawnMostWait", 0.05}};
    ASSERT_TRUE(h.load(fx::scene({fx::object("Spawner", {s})})));
    // The second slot is still drawn although the list has one entry; those turns spawn nothing,
    // and the warning is not repeated.
    h.seconds(2);
    EXPECT_GT(fx::count(h, "EnemyA"), 5);
    EXPECT_EQ(h.logCount("Spawner on 'Spawner': enemies[1] is not set; that spawn is skipped"), 1);
}

TEST(EnemyMotion, TravelsAlongItsOwnAxesInGameTime) {
    Harness h;
    // After 1 s the own-axis offset is 2 along X from speed and 1 along Y from Yvalue, which speed
    // does not multiply.
    Json fast = {{"type", "Enemy"}, {"speed", 2}, {"Yvalue", 1}, {"ZValue", 0}};
    Json still = {{"type", "Enemy"}, {"speed", 0}};
    ASSERT_TRUE(h.load(fx::scene({fx::object("Turned", {fast}, {{"rotation", {0, 90, 0}}}),
                                  fx::object("Still", {still}, {{"position", {1, 1, 1}}})})));
    h.seconds(1.0f);
    auto p = h.find("Turned")->position(); // own X is world -Z after a quarter turn about Y
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.y, 1, 1e-3);
    EXPECT_NEAR(p.z, -2, 1e-3);
    EXPECT_EQ(h.find("Still")->position(), (eb::Vec3{1, 1, 1}));

    // A time scale of 0 stops the travel although frames still run.
    h.engine().time().timeScale = 0;
    h.frames(30);
    EXPECT_NEAR(h.find("Turned")->position().z, -2, 1e-3);
}

TEST(EnemyRemoval, KillZonesMatchTheirOwnTagExactly) {
    struct Case {
        const char* behaviour;
        const char* zoneTag;
        bool removed;
    };
    const Case cases[] = {
        {"enemyBounds", "KillZone", true},       {"enemyBounds", "KillZoneFloor", false},
        {"enemyBounds", "killzone", false},      {"enemyBoundsFloor", "KillZoneFloor", true},
        {"enemyBoundsFloor", "KillZone", false},
    };
    for (auto& c : cases) {
        Harness h;
        ASSERT_TRUE(h.load(fx::scene({fx::object("E", {{{"type", c.behaviour}}})})));
        auto* zone = fx::tagged(h, c.zoneTag);
        auto* e = h.find("E");
        // Calling the hook of every behaviour on the object spares the test from knowing the C++
        // type behind each name.
        for (auto* b : e->getAll<eb::Behaviour>())
            b->onTriggerEnter(fx::touch(zone));
        h.frames(1);
        EXPECT_EQ(h.find("E") == nullptr, c.removed) << c.behaviour << " / " << c.zoneTag;
    }
}

TEST(EnemyRemoval, LifetimeRunsOnFrameTime) {
    Harness h;
    ASSERT_TRUE(h.load(fx::scene({fx::object("Now", {{{"type", "destroyMe"}, {"deathtimer", 0}}}),
                                  fx::object("Later", {{{"type", "destroyMe"}, {"deathtimer", 1}}})})));
    h.frames(1);
    EXPECT_EQ(h.find("Now"), nullptr);
    h.seconds(0.9f);
    EXPECT_NE(h.find("Later"), nullptr);
    h.seconds(0.2f);
    EXPECT_EQ(h.find("Later"), nullptr);
}
