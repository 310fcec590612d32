// The boss battles: the health bar worn down by fever hits, the boss time
// bar, and the timed scenes after the final boss.
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "game/hazards/Spawner.hpp"
#include "game/level/Boss.hpp"
#include "game/level/DeathConfetti.hpp"
#include "platform/render/components.hpp"
#include "platform/scene/facilities.hpp"
#include "platform/ui/components.hpp"
#include "tests/support/game_fixtures.hpp"

#include <fstream>
#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// 1/16 s adds up exactly in floats; the engine caps a frame at 0.1 s.
constexpr float kStep = 1.0f / 16;

// The Bar object carries the image, the sound and BossHealth together. loadBoss runs one frame and
// keeps pointers to them; hit() then deals its blows with no frame between, so a check right after
// it sees just what takeDamage does at once.
class BossHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.writeFile("Sounds/hit.wav", "x");
        // The death routine ends by loading this scene, so it has to exist before the boss can
        // die.
        h.writeScene(std::string(scenes::FinalBossDeath), fx::scene({fx::object("After")}));
    }
    // A boss with its bar, sound and the three objects hidden at death.
    void loadBoss(Json fields = Json::object(), Json extra = Json::array()) {
        Json boss = {{"type", "BossHealth"},
                     {"audioClip", "Sounds/hit.wav"},
                     {"Spawns", "/Spawns"},
                     {"LevelCompleted", "/Complete"},
                     {"fireVocals", "/Vocals"}};
        boss.update(fields);
        Json bar =
            fx::object("Bar", {{{"type", "Image"}, {"filled", true}}, {{"type", "AudioSource"}}, boss});
        Json objects = {bar, fx::object("Spawns"), fx::object("Complete"), fx::object("Vocals")};
        for (auto& o : extra)
            objects.push_back(o);
        // The scene carries the final boss's name because that name is what the scene change
        // stores as the current level.
        ASSERT_TRUE(h.load(fx::scene(objects), std::string(scenes::FinalBoss))) << h.logText();
        h.frames(1, kStep);
        health = h.get<BossHealth>("Bar");
        image = h.get<eb::Image>("Bar");
        sound = h.get<eb::AudioSource>("Bar");
        // Taken now, while it is active: death hides the object, and find would miss it
        // afterwards.
        spawns = h.find("Spawns");
    }
    void hit(int n) {
        for (int i = 0; i < n; ++i)
            health->takeDamage();
    }
    Harness h;
    BossHealth* health = nullptr;
    eb::Image* image = nullptr;
    eb::AudioSource* sound = nullptr;
    eb::Ref<eb::SceneObject> spawns;
};

} // namespace

TEST_F(BossHealthTest, TwelveHitsWithTheDefaultsAndTheBarFollows) {
    loadBoss();
    EXPECT_EQ(image->fillAmount(), 1.0f);
    hit(1);
    EXPECT_FLOAT_EQ(image->fillAmount(), 11.0f / 12);
    EXPECT_EQ(sound->played_, std::vector<std::string>{"Sounds/hit.wav"});
    hit(10);
    EXPECT_FALSE(h.logged("BOSS IS DEAD"));
    EXPECT_TRUE(spawns->activeSelf());
    hit(1);
    EXPECT_EQ(image->fillAmount(), 0.0f);
    EXPECT_EQ(h.logCount("BOSS IS DEAD"), 1);
    // Walks the engine's whole list, since find skips inactive objects and these three have just
    // been hidden.
    for (const char* name : {"Spawns", "Complete", "Vocals"})
        for (auto& o : h.engine().objects())
            if (o->name() == name) {
                EXPECT_FALSE(o->activeSelf()) << name;
            }
    EXPECT_EQ(h.engine().routineCount(), 1u);
}

TEST_F(BossHealthTest, HitsAfterDeathRepeatTheDeathAndStartAnotherSceneChange) {
    loadBoss();
    hit(13);
    // Health is not held at 0: 13 hits take 12 to -1, while the bar's fill stops at 0.
    EXPECT_FLOAT_EQ(health->CurrentFeverTime, -1);
    EXPECT_EQ(image->fillAmount(), 0.0f);
    EXPECT_EQ(sound->played_.size(), 13u);
    // Hits 12 and 13 each find no health left, so the death steps run twice and a second waiting
    // routine joins the first.
    EXPECT_EQ(h.logCount("BOSS IS DEAD"), 2);
    EXPECT_EQ(h.engine().routineCount(), 2u);
}

TEST_F(BossHealthTest, TheDeathSceneLoadsSecToWaitLaterAndStoresTheBossLevel) {
    loadBoss({{"secToWait", 2}});
    // A value from before the fight, so that the check can tell whether the pref was written at
    // death or with the scene change.
    h.engine().prefs().setString(keys::CurrentLevel, "Level 39");
    hit(12);
    h.frames(31, kStep); // 1.9375 s
    EXPECT_EQ(h.engine().sceneName(), scenes::FinalBoss);
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 39");
    // Frame 32 of 1/16 s completes the 2 s: now the scene changes, and the pref is written with
    // it.
    h.frames(1, kStep);
    EXPECT_EQ(h.engine().sceneName(), scenes::FinalBossDeath);
    EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), scenes::FinalBoss);
}

TEST_F(BossHealthTest, DamageDecidesHowManyHitsItTakes) {
    struct Case {
        float damage;
        int hits;
        int deaths;
    };
    // Against 12 points: 0 does not kill in 50 hits, 12 kills at once, 5 leaves 2 after two hits
    // and goes to -3 on the third, so death needs 0 or less, not exactly 0.
    for (const Case& c : {Case{0, 50, 0}, Case{12, 1, 1}, Case{5, 2, 0}, Case{5, 3, 1}}) {
        // Starts the log afresh, or the deaths of earlier cases would be counted too.
        eb::log::startCapture();
        loadBoss({{"bossDamage", c.damage}});
        hit(c.hits);
        EXPECT_EQ(h.logCount("BOSS IS DEAD"), c.deaths) << c.damage << " x " << c.hits;
    }
}

TEST_F(BossHealthTest, LoadBossDeathChangesTheSceneWithoutTheDeathSteps) {
    loadBoss();
    // Called directly, it skips secToWait as well: the next frame is already in the death scene.
    health->LoadBossDeath();
    EXPECT_TRUE(spawns->activeSelf());
    h.frames(1, kStep);
    EXPECT_EQ(h.engine().sceneName(), scenes::FinalBossDeath);
}

TEST_F(BossHealthTest, FeverHitsOnBossPartsReachTheBossWhetherOrNotThePartDies) {
    // Three points of health, so the same part takes two hits that leave it standing and one that
    // destroys it.
    Json part = fx::object("Part", {{{"type", "DestroyByContact"},
                                     {"isEnemy", true},
                                     {"bossKill", true},
                                     {"EnemyHealth", 3},
                                     {"AddGameOver", false},
                                     {"Tagz", {"Player"}}}});
    loadBoss(Json::object(), {part, fx::object("Ball", Json::array(), {{"tag", "Player"}})});
    eb::SceneObject* ballObj = h.find("Ball");
    eb::SceneObject* partObj = h.find("Part");
    auto* rule = partObj->get<DestroyByContact>();
    // Outside fever the part is harmless to the boss.
    rule->onTriggerEnter(fx::touch(ballObj));
    EXPECT_FLOAT_EQ(health->CurrentFeverTime, 12);
    FeverActivator::setFeveractive = true;
    h.frames(1, kStep);
    for (int i = 0; i < 3; ++i)
        rule->onTriggerEnter(fx::touch(ballObj));
    // 12 - 3: the boss loses a point for each of the three hits, the killing one included.
    EXPECT_FLOAT_EQ(health->CurrentFeverTime, 9);
    EXPECT_TRUE(partObj->pendingRemoval());
}

TEST(BossTimeBarTest, TheFrameAfterItFillsTheGoalComesAndTheBossGoesEveryFrame) {
    Harness h;
    Json bar = fx::object("Bar", {{{"type", "Image"}, {"filled", true}},
                                  {{"type", "BossTimeBar"},
                                   {"MaxTime", 1},
                                   {"Goal", "/Goal"},
                                   {"Spawners", "/Spawners"},
                                   {"Boss", "/Boss"},
                                   {"Continue", "/Continue"}}});
    // Goal is inactive, which find skips, so it goes first in the scene and is fetched as
    // objects()[0] below.
    ASSERT_TRUE(h.load(fx::scene({fx::object("Goal", Json::array(), {{"active", false}}),
                                  fx::object("Spawners"), fx::object("Boss"), fx::object("Continue"), bar})))
        << h.logText();
    eb::Ref<eb::SceneObject> goal = h.engine().objects()[0].get(), spawners = h.find("Spawners"),
                             boss = h.find("Boss"), offer = h.find("Continue");
    // 16 frames of 1/16 s fill the bar to its MaxTime of 1 s. The reaction waits for frame 17,
    // which finds it full.
    h.frames(16, kStep);
    EXPECT_EQ(h.get<eb::Image>("Bar")->fillAmount(), 1.0f);
    EXPECT_TRUE(boss->activeSelf());
    EXPECT_FALSE(goal->activeSelf());
    h.frames(1, kStep);
    EXPECT_TRUE(goal->activeSelf());
    EXPECT_FALSE(boss->activeSelf());
    EXPECT_FALSE(offer->activeSelf());
    // Spawners is destroyed, so its reference turns false; the boss and the offer are merely
    // hidden and keep theirs.
    EXPECT_FALSE(spawners);
    boss->setActive(true);
    offer->setActive(true);
    h.frames(1, kStep);
    EXPECT_FALSE(boss->activeSelf());
    EXPECT_FALSE(offer->activeSelf());
}

namespace {

// The harness writes the scenes that the timers lead to, since a scene change needs its target to
// exist. One step is 1/16 s, so a time of t seconds falls on frame 16 x t.
class TimedScenes : public ::testing::Test {
protected:
    void SetUp() override {
        h.writeScene(std::string(scenes::EndCredits), fx::scene({fx::object("Credits")}));
        h.writeScene("Next", fx::scene({fx::object("Next")}));
    }
    // Frames until the scene changes, or `limit`; the frame count that changed it.
    int framesUntilSceneChange(int limit) {
        // A copy, because the engine's own name changes with the scene.
        std::string start = h.engine().sceneName();
        for (int f = 1; f <= limit; ++f) {
            h.frames(1, kStep);
            if (h.engine().sceneName() != start) return f;
        }
        return -1;
    }
    Harness h;
};

} // namespace

TEST_F(TimedScenes, BossDeathExplodesOnceWhenItsClockRunsOut) {
    struct Case {
        const char* setting; // "IsVibrationOn", or null for absent
        int value;
        bool vibrates;
    };
    // The absent setting comes first: prefs last through all three rounds of this harness, so
    // after a setInt the key would no longer be absent. Absent and 0 vibrate, 1 does not.
    for (const Case& c :
         {Case{nullptr, 0, true}, Case{"IsVibrationOn", 0, true}, Case{"IsVibrationOn", 1, false}}) {
        eb::log::startCapture();
        h.writeTemplate("Blast", {{"name", "Blast"}});
        auto& e = h.engine();
        e.device().haptics.clear();
        if (c.setting) e.prefs().setInt(c.setting, c.value);
        Json boss =
            fx::object("Boss", {{{"type", "BossDeath"}, {"explosion", "Blast"}}}, {{"position", {3, 2, 1}}});
        ASSERT_TRUE(h.load(fx::scene({boss}))) << h.logText();
        // The camera shake is shared beyond this harness. Stopping everything and updating by 0 s
        // clears what earlier rounds or tests left, so that active() starts at 0.
        eb::cameraShake().stopAll(0);
        eb::cameraShake().update(0);
        eb::Ref<eb::SceneObject> bossObj = h.find("Boss");
        h.frames(159, kStep); // 10 s come on the 160th frame
        EXPECT_TRUE(bossObj);
        EXPECT_EQ(eb::cameraShake().active(), 0u);
        h.frames(1, kStep);
        EXPECT_FALSE(bossObj);
        EXPECT_EQ(h.logCount("Boss Has Exploded"), 1);
        EXPECT_EQ(eb::cameraShake().active(), 1u);
        auto* blast = h.find("Blast");
        ASSERT_NE(blast, nullptr);
        EXPECT_EQ(blast->position(), (eb::Vec3{3, 2, 1}));
        EXPECT_EQ(e.device().haptics, c.vibrates ? std::vector<eb::HapticImpact>{eb::HapticImpact::Heavy}
                                                 : std::vector<eb::HapticImpact>{});
        EXPECT_EQ(h.logCount("Is Vibrating"), c.vibrates ? 1 : 0);
        h.seconds(3, kStep);
        EXPECT_EQ(h.find("Blast"), nullptr) << "the explosion clears itself after 3 s";
    }
}

TEST_F(TimedScenes, ConfettiAtTenSecondsAndTheCreditsAtEighteenOnlyWithTheTimer) {
    for (bool isTimer : {true, false}) {
        auto& e = h.engine();
        e.device().haptics.clear();
        Json confetti = {{"type", "DeathConfetti"},
                         {"confetti", "/Confetti"},
                         {"fireworks", "/Fireworks"},
                         {"isTimer", isTimer}};
        Json hidden = {{"active", false}};
        ASSERT_TRUE(h.load(
            fx::scene({fx::object("Confetti", Json::array(), hidden),
                       fx::object("Fireworks", Json::array(), hidden), fx::object("Flow", {confetti})})))
            << h.logText();
        // Both start inactive, so they are taken by their place in the scene. The raw pointers are
        // good until the scene changes and are not read after that.
        eb::SceneObject* shown[] = {e.objects()[0].get(), e.objects()[1].get()};
        h.frames(159, kStep);
        EXPECT_FALSE(shown[0]->activeSelf());
        h.frames(1, kStep);
        EXPECT_TRUE(shown[0]->activeSelf());
        EXPECT_TRUE(shown[1]->activeSelf());
        EXPECT_EQ(e.device().haptics, std::vector<eb::HapticImpact>{eb::HapticImpact::Medium});
        // 160 frames have passed when this starts counting: 288 - 160 = 128. Without the timer 200
        // more frames change nothing.
        int changed = framesUntilSceneChange(200);
        EXPECT_EQ(changed, isTimer ? 128 : -1) << "18 s is the 288th frame";
        if (isTimer) {
            EXPECT_EQ(e.sceneName(), scenes::EndCredits);
        }
        EXPECT_EQ(e.device().haptics.size(), 1u) << "once";
    }
}

TEST_F(TimedScenes, BossTimerSceneLoadsItsSceneWhenFourteenSecondsAreReached) {
    Json timer = {{"type", "BossTimerScene"}, {"levelToLoad", "Next"}};
    ASSERT_TRUE(h.load(fx::scene({fx::object("Flow", {timer})})));
    h.frames(10, kStep);
    // An early call must neither load the scene nor move the clock.
    h.get<BossTimerScene>("Flow")->loadScene(); // early: nothing
    h.frames(1, kStep);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    EXPECT_EQ(framesUntilSceneChange(400), 224 - 11);
    EXPECT_EQ(h.engine().sceneName(), "Next");
}

TEST_F(TimedScenes, ATimerOfZeroNeverFires) {
    // A limit of 0 switches a timer off. Were it compared with the clock like other limits, it
    // would be reached in the first frame.
    Json confetti = {{"type", "DeathConfetti"},
                     {"deathTimer1", 0},
                     {"deathTimer2", 0},
                     {"isTimer", true},
                     {"confetti", "/Confetti"}};
    Json boss = {{"type", "BossDeath"}, {"deathTimer", 0}};
    ASSERT_TRUE(h.load(fx::scene(
        {fx::object("Confetti", Json::array(), {{"active", false}}), fx::object("Flow", {confetti, boss})})));
    EXPECT_EQ(framesUntilSceneChange(50), -1);
    EXPECT_FALSE(h.engine().objects()[0]->activeSelf());
    EXPECT_FALSE(h.logged("Boss Has Exploded"));
}

TEST(BossPacerTest, StaysAheadOfTheBallAtItsOwnHeightAndFindsANewBall) {
    Harness h;
    // The ball's x of 5 plus the lead of 20 gives 25; the boss keeps its own height 3.5 and depth
    // 1.
    Json boss = fx::object("Boss", {{{"type", "BossPacer"}, {"lead", 20}}}, {{"position", {0, 3.5, 1}}});
    ASSERT_TRUE(h.load(
        fx::scene({boss, fx::object("Ball", Json::array(), {{"tag", "Player"}, {"position", {5, 1, 0}}})})));
    h.frames(1);
    EXPECT_EQ(h.find("Boss")->position(), (eb::Vec3{25, 3.5, 1}));
    h.engine().destroy(h.find("Ball"));
    h.frames(1);
    EXPECT_EQ(h.find("Boss")->position().x, 25) << "no ball: it waits";
    h.engine().createObject("Ball")->setTag("Player");
    h.find("Ball")->setPosition({40, 0, 0});
    h.frames(1);
    EXPECT_EQ(h.find("Boss")->position().x, 60);
}

TEST_F(TimedScenes, AtHalfSecondFramesTheBossExplodesOnTheTwentieth) {
    // Frames that long are capped by the engine, so the hook is driven directly.
    ASSERT_TRUE(h.load(fx::scene({fx::object("Boss", {{{"type", "BossDeath"}}})})));
    h.frames(1, kStep);
    auto* death = h.get<BossDeath>("Boss");
    // The frame above has already put time on the clock; back at 0, twenty steps of 0.5 s make
    // exactly 10 s.
    death->ActiveTime = 0;
    h.engine().time().deltaTime = 0.5f;
    int exploded = 0;
    // Stops at the first explosion, and after 25 steps in any case, leaving exploded at 0 if none
    // came.
    for (int frame = 1; frame <= 25 && !exploded; ++frame) {
        death->update();
        if (h.logged("Boss Has Exploded")) exploded = frame;
    }
    EXPECT_EQ(exploded, 20);
    // The clock is past the limit from here on, so one more step would explode again if the boss
    // did not remember it.
    death->update();
    EXPECT_EQ(h.logCount("Boss Has Exploded"), 1);
}

namespace {
struct WorldBoss {
    const char* level;
    const char* name;
    const char* model;
    // Template names, in the launcher's order; attacksAfter uses them as name prefixes.
    std::vector<std::string> attacks;
};

// Where each attack of the boss is after `seconds` of an untouched run.
std::vector<std::pair<std::string, eb::Vec3>> attacksAfter(const WorldBoss& b, float seconds) {
    Harness h(ebtest::ContentFolder::game(), {}, 7);
    EXPECT_TRUE(h.loadNamed(b.level)) << h.logText();
    h.seconds(seconds);
    // Names and positions are copied out, because the objects go with the harness at the end of
    // the function.
    std::vector<std::pair<std::string, eb::Vec3>> seen;
    for (auto* o : h.engine().findAllWithTag("Enemy"))
        for (auto& a : b.attacks)
            if (o->name().starts_with(a)) seen.push_back({o->name(), o->position()});
    return seen;
}
} // namespace

TEST(WorldBosses, EachHasItsOwnNameLookAndAttacksThatReplayExactly) {
    const WorldBoss bosses[] = {
        {"Level 10", "THE MOLTEN GOLEM", "BossGolem", {"GolemBoulder", "GolemBoulderBig"}},
        {"Level 20", "THE FROST WYRM", "BossWyrm", {"FrostShard", "FrostSpire"}},
        {"Level 30", "THE MIRE HULK", "BossHulk", {"AcidPool", "AcidWave"}},
    };
    for (const auto& b : bosses) {
        SCOPED_TRACE(b.level);
        std::ifstream in(ebtest::gameContentDir() / "scenes" / (std::string(b.level) + ".json"));
        Json scene = Json::parse(in);
        // The look is checked in the scene file itself, as the template the Boss entry names.
        std::string model;
        for (auto& o : scene["objects"])
            if (o.value("name", "") == "Boss") model = o.value("template", "");
        EXPECT_EQ(model, b.model);

        Harness h(ebtest::ContentFolder::game());
        ASSERT_TRUE(h.loadNamed(b.level)) << h.logText();
        h.frames(1);
        auto* title = h.findPath("/UI/BossBanner/Title");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->get<eb::Text>()->text, b.name);
        auto* launcher = h.findPath("/Boss/Launcher");
        ASSERT_TRUE(launcher && launcher->get<Spawner>());
        std::vector<std::string> kinds;
        for (auto& t : launcher->get<Spawner>()->enemies)
            kinds.push_back(t.name);
        EXPECT_EQ(kinds, b.attacks);
        EXPECT_TRUE(h.findAll("Spawners").size() == 1 && h.findAny("Spawners")->children().empty())
            << "the boss alone is the hazard";

        // The attacks draw from the run's random stream: the same seed, the same attacks.
        auto first = attacksAfter(b, 9), again = attacksAfter(b, 9);
        // Two empty lists would compare equal, so the run must first prove that it saw attacks.
        EXPECT_GE(first.size(), 2u);
        EXPECT_EQ(first, again);
    }
}

TEST(FallingShardTest, FallsToItsRestAndItsShadowWaitsOnTheFloorFromTheStart) {
    Harness h;
    // At 8 units a second the shard drops 0.5 per frame, so the 8 units from 8.5 down to 0.5 take
    // 16 frames.
    Json shard = fx::object("Shard", {{{"type", "FallingShard"}, {"fallSpeed", 8}, {"restY", 0.5}}},
                            {{"position", {3, 8.5, 0}}, {"children", {fx::object("Shadow")}}});
    ASSERT_TRUE(h.load(fx::scene({shard})));
    h.frames(1, kStep);
    auto* s = h.find("Shard");
    auto* shadow = h.find("Shadow");
    // The shadow is a child of the shard, so it has to be put back to the floor as its parent
    // falls.
    EXPECT_NEAR(shadow->position().y, 0.02f, 1e-4);
    EXPECT_LT(shadow->localScale().x, 0.5f) << "far above: a small shadow";
    h.frames(16, kStep);
    EXPECT_FLOAT_EQ(s->position().y, 8.5f - 8 * 16 * kStep);
    // 16 further frames would carry it to -7.5 if nothing stopped it.
    h.frames(16, kStep);
    EXPECT_FLOAT_EQ(s->position().y, 0.5f) << "it stops on the floor";
    EXPECT_NEAR(shadow->position().y, 0.02f, 1e-4);
    EXPECT_FLOAT_EQ(shadow->localScale().x, 1.0f);
}

TEST_F(BossHealthTest, TheBossFlashesOnEveryHitAndFallsOnTheKillingBlowAtOnce) {
    Json boss =
        fx::object("Boss", {{{"type", "BossFlinch"}, {"model", "/Boss/Model"}}}, {{"position", {0, 4, 0}}});
    boss["children"] = Json::array(
        {fx::object("Model", {{{"type", "Mesh"}, {"color", "#203040"}, {"emission", "#102030"}}})});
    // reaction links the health bar to the boss object. The wait of 5 s keeps this scene loaded
    // during the half second of falling checked at the end.
    loadBoss({{"reaction", "/Boss"}, {"secToWait", 5}}, Json::array({boss}));
    auto* flinch = h.get<BossFlinch>("Boss");
    auto* mesh = h.get<eb::Mesh>("Model");
    ASSERT_TRUE(flinch && mesh) << h.logText();
    const eb::Color rest = mesh->emission;
    hit(1);
    EXPECT_EQ(mesh->emission, (eb::Color{1, 1, 1, 1}));
    h.frames(8, kStep);
    EXPECT_EQ(mesh->emission, rest) << "the flash passes";
    EXPECT_EQ(h.find("Model")->localRotation(), eb::Quat::identity()) << "and the stagger with it";
    hit(10);
    EXPECT_FALSE(flinch->falling());
    hit(1);
    EXPECT_TRUE(flinch->falling()) << "on the frame of the killing blow";
    // back() on an empty list is undefined, so the test must stop here if there was no impact.
    ASSERT_FALSE(h.engine().device().haptics.empty());
    EXPECT_EQ(h.engine().device().haptics.back(), eb::HapticImpact::Heavy);
    h.frames(8, kStep);
    EXPECT_LT(h.find("Boss")->position().y, 4.0f);
}
