// The score keeper: play count, score and gem storing, high score, and the
// ball put into the level; the save-file read that precedes it.
#include "game/core/LoadData.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/shop/SaveLoad.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Loads levels around a score keeper and follows it from creation, where plays are counted and
// stored values read, through the first frame, where the ball appears, to later frames, where
// labels, gems and the best score are updated. Preferences belong to the harness and so carry over
// from one load to the next within a test, which is how later plays are simulated. The score, the
// gems, the registered keeper and the save service are class-wide, so tests set or clear them
// explicitly.
const char* kBalls[] = {"BlueBall", "BlackBall", "RainbowBall", "PurpleBall", "RedBall"}; // numbers 1..5

class StarPickupTest : public ::testing::Test {
protected:
    // Each template is named after its ball, so counting objects by name tells which ball was put
    // into the level.
    void SetUp() override {
        for (auto* b : kBalls)
            h.writeTemplate(b, {{"name", b}, {"tag", "Player"}});
    }
    // The service pointer is class-wide and would outlive the harness that owns the service.
    // Clearing it here also covers a test that stops early at a failed assertion.
    void TearDown() override { SaveLoad::saveLoad = nullptr; }

    // The keeper's five ball fields have the same names as their templates, so one loop fills
    // them. Entries in extra replace defaults or add fields such as currentWeaponID.
    Json keeper(Json extra = Json::object()) {
        Json k = {{"type", "StarPickup"},   {"SpawnPosition", "/Spawn"}, {"text", "/Score"},
                  {"finalScore", "/Final"}, {"highScore", "/High"},      {"gemText", "/Gems"}};
        for (auto* b : kBalls)
            k[b] = b;
        k.update(extra);
        return k;
    }
    // Replaces the running scene but keeps the preferences. Objects in more come after the fixed
    // ones, so the keeper on CoinCounter precedes any second one.
    bool loadLevel(Json keeperFields = Json::object(), Json more = Json::array()) {
        Json text = Json::array({{{"type", "Text"}}});
        Json objs = {fx::object("CoinCounter", {keeper(keeperFields), {{"type", "LoadData"}}}),
                     fx::object("Spawn", Json::array(), {{"position", {1, 2, 3}}, {"rotation", {0, 90, 0}}}),
                     fx::object("Score", text),
                     fx::object("Final", text),
                     fx::object("High", text),
                     fx::object("Gems", text)};
        for (auto& m : more)
            objs.push_back(m);
        return h.load(fx::scene(objs), "Level 1");
    }
    std::string label(const std::string& name) { return h.get<eb::Text>(name)->text; }
    // Counts over all five names, so a wrong or additional ball shows up as well as a missing one.
    int balls() {
        int n = 0;
        for (auto* b : kBalls)
            n += fx::count(h, b);
        return n;
    }
    Harness h;
};

} // namespace

TEST_F(StarPickupTest, FirstPlayThenLaterPlaysAreCounted) {
    ASSERT_TRUE(loadLevel()) << h.logText();
    EXPECT_EQ(h.logCount("This is the first Play"), 1);
    EXPECT_EQ(h.engine().prefs().getInt(keys::FirstRun), 1);
    auto* k = h.get<StarPickup>("CoinCounter");
    EXPECT_EQ(k->currentWeaponID, 1);
    EXPECT_EQ(k->playedAmount, 1);
    h.frames(1);
    EXPECT_EQ(fx::count(h, "BlueBall"), 1);

    // The second load finds the play count 1 left by the first and raises it to 2, which makes
    // this a later play.
    ASSERT_TRUE(loadLevel({{"currentWeaponID", 4}}));
    EXPECT_EQ(h.logCount("I HAVE PLAYED THIS BEFORE"), 1);
    EXPECT_EQ(h.engine().prefs().getInt(keys::FirstRun), 2);
    k = h.get<StarPickup>("CoinCounter");
    EXPECT_EQ(k->FirstRun, 2);
    EXPECT_EQ(k->currentWeaponID, 4) << "only the first play selects ball 1";
}

TEST_F(StarPickupTest, CreationRegistersResetsScoreAndLoadsGemsBeforeTheBallAppears) {
    StarPickup::score = 40;
    h.engine().prefs().setInt(keys::GemScore, 12);
    // With a count already stored this is not a first play, which would select ball 1 in place of
    // ball 2.
    h.engine().prefs().setInt(keys::FirstRun, 3);
    ASSERT_TRUE(loadLevel({{"currentWeaponID", 2}}));
    auto* k = h.get<StarPickup>("CoinCounter");
    EXPECT_EQ(StarPickup::instance.get(), k);
    EXPECT_EQ(StarPickup::score, 0);
    EXPECT_EQ(StarPickup::gem, 12);
    // The save file is read at creation too (no service here), the ball only at first frame.
    EXPECT_EQ(h.logCount("This is the Null Ref Error"), 1);
    EXPECT_EQ(balls(), 0);
    h.frames(1);
    auto* ball = h.find("BlackBall");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->position(), (eb::Vec3{1, 2, 3}));
    EXPECT_NEAR(ball->eulerAngles().y, 90, 1e-3);
    // The ball takes its position and rotation from the spawn point but does not become its child.
    EXPECT_EQ(ball->parent(), nullptr);
}

TEST_F(StarPickupTest, BallNumbersPickTheirTemplates) {
    // Without a stored play the first case would be a first play, which selects ball 1 by itself
    // and would hide what the number does.
    h.engine().prefs().setInt(keys::FirstRun, 1);
    // A number no ball has (a damaged save file, a later version's sixth ball)
    // still puts ball 1 into the level, with a warning, and keeps the number.
    const std::pair<int, const char*> cases[] = {{1, "BlueBall"},   {2, "BlackBall"}, {3, "RainbowBall"},
                                                 {4, "PurpleBall"}, {5, "RedBall"},   {0, "BlueBall"},
                                                 {-1, "BlueBall"},  {6, "BlueBall"},  {99, "BlueBall"}};
    for (auto [id, name] : cases) {
        ASSERT_TRUE(loadLevel({{"currentWeaponID", id}}));
        h.frames(1);
        EXPECT_EQ(balls(), 1) << id;
        EXPECT_EQ(fx::count(h, name), 1) << id;
        EXPECT_EQ(StarPickup::instance->currentWeaponID, id);
        // The warning contains the number, so the lines logged by earlier cases in this loop do
        // not match.
        bool unknown = id < 1 || id > 5;
        EXPECT_EQ(
            h.logged("The selected ball " + std::to_string(id) + " is not one of 1 to 5; ball 1 is played"),
            unknown)
            << id;
    }
}

TEST_F(StarPickupTest, ADuplicateKeeperCountsAPlayButAddsNoBall) {
    h.engine().prefs().setInt(keys::FirstRun, 5);
    ASSERT_TRUE(
        loadLevel({{"currentWeaponID", 1}}, {fx::object("Second", {keeper({{"currentWeaponID", 1}})})}));
    // Both keepers count a play, 5 + 1 + 1 = 7, but the first one stays registered and only it
    // adds a ball.
    EXPECT_EQ(h.engine().prefs().getInt(keys::FirstRun), 7);
    EXPECT_EQ(StarPickup::instance.get(), h.get<StarPickup>("CoinCounter"));
    h.frames(2);
    EXPECT_EQ(balls(), 1);
    EXPECT_EQ(h.find("Second"), nullptr);
}

TEST_F(StarPickupTest, HighScoreLabelSwitchesOnlyWhenTheStoredBestIsBeaten) {
    h.engine().prefs().setInt(keys::HighScore, 10);
    ASSERT_TRUE(loadLevel());
    h.frames(1);
    EXPECT_EQ(label("High"), "HighScore: 10");
    // Equalling the best of 10 is not enough; the label and the stored value change at 11.
    StarPickup::score = 10;
    h.frames(1);
    EXPECT_EQ(label("High"), "HighScore: 10");
    EXPECT_EQ(label("Score"), "10");
    EXPECT_EQ(label("Final"), "10");
    StarPickup::score = 11;
    h.frames(1);
    // This text is spelled with a small s, unlike the starting label, and the comparison is exact.
    EXPECT_EQ(label("High"), "Highscore: 11");
    EXPECT_EQ(h.engine().prefs().getInt(keys::HighScore), 11);
}

TEST_F(StarPickupTest, GemsAreStoredEveryFrameEvenIfTheLevelIsThenLost) {
    h.engine().prefs().setInt(keys::GemScore, 3);
    ASSERT_TRUE(loadLevel());
    h.frames(1);
    // 3 stored gems plus 5 give 8, which the next frame writes to the preferences without the
    // level being completed.
    StarPickup::gem += 5;
    h.frames(1);
    EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), 8);
    EXPECT_EQ(label("Gems"), "8");
}

TEST_F(StarPickupTest, ASaveServiceWithoutCatalogueIsReportedAndTheCallGoesOn) {
    // A level without a shop: reading the save file stops at the missing catalogue.
    ASSERT_TRUE(
        eb::savefile::writeSaveFile(h.dataDir() / "shop.kelm", {}, eb::savefile::kDefaultLibraryName));
    auto* service = h.engine().createObject("Service");
    SaveLoad::saveLoad = service->add<SaveLoad>();
    // The load must succeed although reading the save file fails: the failure ends as one log
    // line.
    ASSERT_TRUE(loadLevel());
    EXPECT_EQ(h.logCount("This is the Null Ref Error"), 1);
    // Saving is not forgiven: its caller hears of it, and nothing is written.
    EXPECT_THROW(h.get<LoadData>("CoinCounter")->SaveInfo(), MissingObjectError);
    // The failed save adds no line of its own, so the count stays at the one from the load.
    EXPECT_EQ(h.logCount("This is the Null Ref Error"), 1);
    SaveLoad::saveLoad = nullptr;
    EXPECT_THROW(h.get<LoadData>("CoinCounter")->SaveInfo(), MissingObjectError);
}

TEST_F(StarPickupTest, PlayerSpawnOnlyServesBallTwo) {
    h.engine().prefs().setInt(keys::FirstRun, 1);
    for (int id : {2, 3}) {
        Json spawner = {
            {"type", "PlayerSpawn"}, {"playerOne", "RedBall"}, {"SpawnPosition", "/Spawn"}, {"weaponID", id}};
        // The number 0 makes the keeper fall back to BlueBall, so a RedBall can only come from the
        // spawner.
        ASSERT_TRUE(loadLevel({{"currentWeaponID", 0}}, {fx::object("Fixed", {spawner})}));
        h.frames(1);
        EXPECT_EQ(fx::count(h, "RedBall"), id == 2 ? 1 : 0) << id;
    }
}
