// The game's own content loads with the real types: every scene in the scene
// list, and every template, without a single error.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/register.hpp"
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"
#include "tools/levels/autoplay.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using ebtest::gameContentDir;
using ebtest::Harness;

namespace {

class GameContent : public ::testing::Test {
protected:
    // A fresh engine on the game's content, as at process start.
    void restart(std::uint64_t seed = 1) {
        // The old harness is destroyed before the new one is built. Plain assignment would build
        // the new one first, and for a moment two engines would exist side by side.
        h.reset();
        h = std::make_unique<Harness>(ebtest::ContentFolder::game(), nullptr, seed);
        engine_ = &h->engine();
    }
    void SetUp() override { restart(); }
    std::string errors() const { return h->errors(); }
    eb::SceneObject* at(const std::string& path) const { return h->findPath(path); }
    // A wrong path, an object without a button and a click that is not accepted all give false, so
    // a broken link in the content fails the test instead of crashing it.
    bool click(const std::string& path) const {
        auto* o = at(path);
        auto* b = o ? o->get<eb::Button>() : nullptr;
        return b && b->click();
    }
    std::unique_ptr<Harness> h;
    // Points into h and changes with every restart, so a reference to the engine has to be taken
    // again after one.
    eb::Engine* engine_ = nullptr;
};

} // namespace

TEST_F(GameContent, EverySceneInTheListLoadsAndRunsCleanly) {
    auto& list = engine_->sceneList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, "Splash") << "a plain run starts with the splash";
    for (auto& entry : list) {
        ASSERT_TRUE(engine_->loadSceneNow(entry.name)) << entry.name << "\n" << errors();
        // 120 frames of 1/60 s give each scene two seconds. The name check after them also fails a
        // scene that moves on by itself within that time.
        for (int i = 0; i < 120; ++i)
            engine_->frame(1.0f / 60);
        EXPECT_EQ(engine_->sceneName(), entry.name);
        EXPECT_EQ(errors(), "") << entry.name;
    }
}

TEST_F(GameContent, EveryTemplateLoads) {
    int count = 0;
    for (auto& f : fs::directory_iterator(gameContentDir() / "templates")) {
        if (f.path().extension() != ".json") continue;
        ++count;
        // Caught for each file, so one broken template is reported and the rest are still tried.
        try {
            engine_->loader().getTemplate(f.path().stem().string());
        } catch (const eb::ContentError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Without this an empty folder would pass, since the loop would have nothing to fail on.
    EXPECT_GT(count, 0);
}

TEST_F(GameContent, LevelOneButtonsReachTheirOperations) {
    auto& e = *engine_;
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i)
            e.frame(1.0f / 60);
    };
    ASSERT_TRUE(e.loadSceneNow("Level 1")) << errors();
    run(2);
    ASSERT_NE(e.findWithTag("Player"), nullptr) << "the score keeper puts a ball in";
    EXPECT_NE(e.findWithTag("FireSpawnPoint"), nullptr);
    EXPECT_EQ(at("/UI/HUD/HighScoreText")->get<eb::Text>()->text, "HighScore: 0");
    EXPECT_EQ(at("/UI/LevelProgress/DistanceText")->get<eb::Text>()->text, "Distance: 0003m");
    EXPECT_LT(at("/Overlay/Fade")->get<eb::Image>()->color.a, 1.0f) << "fading in";

    ASSERT_TRUE(click("/UI/PauseButton"));
    EXPECT_EQ(e.time().timeScale, 0);
    EXPECT_TRUE(at("/UI/PausePanel")->activeSelf());
    ASSERT_TRUE(click("/UI/PausePanel/Card/ResumeButton"));
    EXPECT_EQ(e.time().timeScale, 1);

    // Calls the operation by its name, the way content reaches it, so a missing or renamed
    // registration fails here too.
    eb::Engine::callOperation(*at("/GameManager")->get<GameManager>(), "GameOver");
    run(1);
    EXPECT_FALSE(at("/UI/GameOverPanel")->activeInHierarchy()) << "the death is seen first";
    // With the frame before it this makes 62 frames, a little over a second, which is enough for
    // the panel's delay to pass.
    run(61);
    EXPECT_TRUE(at("/UI/GameOverPanel")->activeInHierarchy());
    EXPECT_FALSE(at("/UI/LevelProgress")->activeInHierarchy());
    EXPECT_EQ(at("/UI/GameOverPanel/Card/ContinueButton/Countdown")->get<eb::Text>()->text, "10");
    ASSERT_TRUE(click("/UI/GameOverPanel/Card/RestartButton"));
    run(8); // the click is heard before the level goes
    // The panel was showing a moment ago, so finding it hidden means that this is a fresh copy of
    // the scene.
    EXPECT_FALSE(at("/UI/GameOverPanel")->activeSelf()) << "the level was loaded again";

    run(2);
    eb::Engine::callOperation(*at("/GameManager")->get<GameManager>(), "LevelComplete");
    EXPECT_TRUE(at("/UI/LevelCompletePanel")->activeSelf());
    // Winning stores the name of the next level. The menu's play button has to pick it up, which
    // is why the run below ends in "Level 2".
    EXPECT_EQ(e.prefs().getString(keys::CurrentLevel), "Level 2");
    ASSERT_TRUE(click("/UI/LevelCompletePanel/Card/MenuButton"));
    run(8);
    ASSERT_EQ(e.sceneName(), "MainMenuW1");
    run(1);
    ASSERT_TRUE(click("/UI/PlayButton"));
    run(8); // the menu lets its click be heard before it leaves
    EXPECT_EQ(e.sceneName(), "Level 2");
    EXPECT_EQ(errors(), "");
}

namespace {

enum class End { Running, Won, Lost };

} // namespace

TEST_F(GameContent, LevelsCanMostlyBeWonByJumpingBeforeEachGapAndAgainOverIt) {
    // The enemies come at random and this player does not look at them: most
    // dice, not every one, leave it a way through.
    for (const char* level : {"Level 1", "Level 2"}) {
        int wins = 0;
        // The seeds are fixed, so the same eight runs come up each time and a failure can be
        // repeated.
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            restart(seed);
            auto& e = *engine_;
            ASSERT_TRUE(e.loadSceneNow(level)) << errors();
            // Read from the freshly loaded level, so it has to come after the load and be done
            // again for every seed.
            auto leaps = leapsOf(e);
            ASSERT_GE(leaps.size(), 5u) << level;
            End end = End::Running;
            // Far enough before frame 1 that the first press has no recent one behind it.
            long long lastPress = -100;
            // At most 2400 frames, or 40 seconds of play. A run that reaches the limit stays
            // Running and counts as not won.
            for (int f = 1; f <= 60 * 40 && end == End::Running; ++f) {
                // The press has to be set before the frame that is to see it.
                if (policyPress(e, leaps, f, lastPress)) e.input().pointerPressed = true;
                e.frame(1.0f / 60);
                // This searches all the captured lines, so a line left from an earlier run would
                // end this one at once. A frame that logs both endings counts as lost.
                if (eb::log::contains("The Game is Over"))
                    end = End::Lost;
                else if (eb::log::contains("The Level is Completed"))
                    end = End::Won;
            }
            if (end != End::Won) continue;
            ++wins;
            EXPECT_GT(StarPickup::score, 0) << level;
            EXPECT_GT(StarPickup::gem, 3) << level;
        }
        // Five wins of eight leave room for three unlucky seeds. A change to the enemies or the
        // course can shift this number without anything being broken.
        EXPECT_GE(wins, 5) << level << ": won on " << wins << " of 8 seeds";
    }
}

TEST_F(GameContent, FallingOffTheCourseIsDeadlyEvenOnFire) {
    auto& e = *engine_;
    auto seconds = [&](float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i)
            e.frame(1.0f / 60);
    };
    // "Level 2": the first one waits at its first gap for a tap.
    ASSERT_TRUE(e.loadSceneNow("Level 2"));
    seconds(6); // no taps: the ball drops into the first gap
    // The count runs on through the whole test: one after this fall, still one while the fire
    // lasts, and two once it is out.
    EXPECT_EQ(eb::log::count("The Game is Over"), 1);
    EXPECT_EQ(e.findWithTag("Player"), nullptr);

    // On fire the ball is immune to the fall, but not to the lava once the fire is out.
    ASSERT_TRUE(e.loadSceneNow("Level 2"));
    // Both fields belong to their classes, not to the scene's objects. They are set after the
    // load, so nothing done while loading can overwrite them.
    GameManager::gameHasEnded = false;
    DestroyByContact2::FeverCount = 6;
    seconds(10);
    EXPECT_EQ(eb::log::count("The Game is Over"), 1);
    ASSERT_NE(e.findWithTag("Player"), nullptr);
    EXPECT_LT(e.findWithTag("Player")->position().y, -5) << "down in the pit";
    // Fourteen seconds in all since the load. The fire runs out within the last four, and the
    // second death follows.
    seconds(4);
    EXPECT_EQ(eb::log::count("The Game is Over"), 2);
    EXPECT_EQ(e.findWithTag("Player"), nullptr);
}

TEST_F(GameContent, TitleScreenLinksOpenTheMakersPages) {
    std::ifstream in(gameContentDir() / "settings.json");
    // The expected addresses come from the content's own settings, so changing one there needs no
    // change here.
    const eb::Json settings = eb::Json::parse(in);
    ASSERT_TRUE(engine_->loadSceneNow("Start")) << errors();
    h->frames(2);
    for (auto [button, setting] : {std::pair{"/UI/InstagramButton", "instagramAddress"},
                                   std::pair{"/UI/FacebookButton", "facebookAddress"},
                                   std::pair{"/UI/YoutubeButton", "youtubeSubscribeAddress"}}) {
        // Emptied for each button, so the comparison also fails when a click opens more than one
        // link.
        engine_->device().linksOpened.clear();
        ASSERT_TRUE(click(button)) << button;
        EXPECT_EQ(engine_->device().linksOpened,
                  std::vector<std::string>{settings.at(setting).get<std::string>()})
            << button;
    }
    EXPECT_EQ(errors(), "");
}

TEST_F(GameContent, TheFirstSaveIsWrittenOnTheWayInAndALevelStartedDirectlyPlaysTheSelectedBall) {
    namespace sf = eb::savefile;
    const auto file = h->dataDir() / "shop.kelm";
    // A fresh install: the intro's START writes the file before any play is counted.
    ASSERT_TRUE(engine_->loadSceneNow("W1 Intro Anim")) << errors();
    h->frames(2);
    // The button is switched on by hand instead of playing through the dialogue, and the frame
    // after it lets the button come to life before the click.
    at("/UI/Start")->setActive(true); // as at the end of the dialogue
    h->frames(1);
    ASSERT_TRUE(click("/UI/Start"));
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(engine_->loadSceneNow("Level 1")) << errors();
    h->frames(2);
    EXPECT_EQ(h->logCount("Saved!"), 2) << "and again at the first counted play";
    EXPECT_FALSE(h->logText().find("Saving:") != std::string::npos) << h->logText();

    // The Rainbow Ball bought and chosen; a new process starts at the level itself.
    sf::LoadResult saved = sf::readSaveFile(file);
    ASSERT_EQ(saved.status, sf::LoadResult::Status::Loaded);
    // The list counts from 0 while the ID stored below is 3, so at(2) is the same ball. Both have
    // to be changed: one marks it as bought, the other selects it.
    saved.data.shopList.at(2).bought = true;
    saved.data.currentWeaponID = 3;
    ASSERT_TRUE(sf::writeSaveFile(file, saved.data, sf::kDefaultLibraryName));
    // The engine goes on running, so the class-wide fields are reset to stand in for a new
    // process. Otherwise the shop data still in memory could hide what is in the file.
    eb::Statics::resetAll();
    ASSERT_TRUE(engine_->loadSceneNow("Level 1")) << errors();
    h->frames(2);
    EXPECT_NE(h->find("RainbowBall"), nullptr);
    // The default ball must be gone too: a level started directly may hold just the selected one.
    EXPECT_EQ(h->find("BlueBall"), nullptr);
    EXPECT_FALSE(h->logText().find("only the selected ball") != std::string::npos) << h->logText();
    EXPECT_EQ(errors(), "");
}
