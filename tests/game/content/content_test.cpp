// The game's own content loads with the real types: every scene in the scene
// list, and every template, without a single error.
#include "app/autoplay.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/register.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"
#include "platform/physics/physics.hpp"
#include "platform/present/scene/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path contentDir() {
    if (const char* env = std::getenv("EB_CONTENT_DIR"); env && *env) return env;
    return fs::current_path() / "content"; // tests run from the source root
}

class GameContent : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = fs::temp_directory_path() / ("eb_content_test_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_);
        fs::create_directories(data_);
        eb::log::setLevel(eb::LogLevel::Off);
        eb::log::startCapture();
        engine_ = std::make_unique<eb::Engine>(eb::Engine::Options{contentDir(), data_, 1});
        registerGameTypes(*engine_);
        eb::Statics::resetAll();
        engine_->prefs().open(data_ / "prefs.json");
        std::string error;
        ASSERT_TRUE(engine_->loadSettings(error)) << error;
        ASSERT_TRUE(engine_->loadSceneList(error)) << error;
    }
    void TearDown() override {
        engine_.reset();
        eb::Statics::resetAll();
        eb::log::stopCapture();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    std::string errors() const {
        std::string s;
        for (auto& l : eb::log::captured())
            if (l.level == eb::LogLevel::Error) s += l.text + "\n";
        return s;
    }
    fs::path data_;
    std::unique_ptr<eb::Engine> engine_;
};

} // namespace

TEST_F(GameContent, EverySceneInTheListLoadsAndRunsCleanly) {
    auto& list = engine_->sceneList();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, "MainMenuW1") << "a plain run starts at the world menu";
    for (auto& entry : list) {
        ASSERT_TRUE(engine_->loadSceneNow(entry.name)) << entry.name << "\n" << errors();
        for (int i = 0; i < 120; ++i)
            engine_->frame(1.0f / 60);
        EXPECT_EQ(engine_->sceneName(), entry.name);
        EXPECT_EQ(errors(), "") << entry.name;
    }
}

TEST_F(GameContent, EveryTemplateLoads) {
    int count = 0;
    for (auto& f : fs::directory_iterator(contentDir() / "templates")) {
        if (f.path().extension() != ".json") continue;
        ++count;
        try {
            engine_->loader().getTemplate(f.path().stem().string());
        } catch (const eb::ContentError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GT(count, 0);
}

namespace {

// "/Root/Child/..." in the running scene, active or not.
eb::SceneObject* at(eb::Engine& e, const std::string& path) {
    auto slash = path.find('/', 1);
    std::string root = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    for (auto& o : e.objects())
        if (!o->removed() && !o->parent() && o->name() == root)
            return slash == std::string::npos ? o.get() : o->findChild(path.substr(slash + 1));
    return nullptr;
}

bool click(eb::Engine& e, const std::string& path) {
    auto* o = at(e, path);
    auto* b = o ? o->get<eb::Button>() : nullptr;
    return b && b->click();
}

} // namespace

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
    EXPECT_EQ(at(e, "/UI/HUD/HighScoreText")->get<eb::Text>()->text, "HighScore: 0");
    EXPECT_EQ(at(e, "/UI/LevelProgress/DistanceText")->get<eb::Text>()->text, "Distance: 0003m");
    EXPECT_LT(at(e, "/Overlay/Fade")->get<eb::Image>()->color.a, 1.0f) << "fading in";

    ASSERT_TRUE(click(e, "/UI/PauseButton"));
    EXPECT_EQ(e.time().timeScale, 0);
    EXPECT_TRUE(at(e, "/UI/PausePanel")->activeSelf());
    ASSERT_TRUE(click(e, "/UI/PausePanel/Card/ResumeButton"));
    EXPECT_EQ(e.time().timeScale, 1);

    eb::Engine::callOperation(*at(e, "/GameManager")->get<GameManager>(), "GameOver");
    run(1);
    EXPECT_FALSE(at(e, "/UI/GameOverPanel")->activeInHierarchy()) << "the death is seen first";
    run(61);
    EXPECT_TRUE(at(e, "/UI/GameOverPanel")->activeInHierarchy());
    EXPECT_FALSE(at(e, "/UI/LevelProgress")->activeInHierarchy());
    EXPECT_EQ(at(e, "/UI/GameOverPanel/Card/ContinueButton/Countdown")->get<eb::Text>()->text, "10");
    ASSERT_TRUE(click(e, "/UI/GameOverPanel/Card/RestartButton"));
    run(1);
    EXPECT_FALSE(at(e, "/UI/GameOverPanel")->activeSelf()) << "the level was loaded again";

    run(2);
    eb::Engine::callOperation(*at(e, "/GameManager")->get<GameManager>(), "LevelComplete");
    EXPECT_TRUE(at(e, "/UI/LevelCompletePanel")->activeSelf());
    EXPECT_EQ(e.prefs().getString(keys::CurrentLevel), "Level 2");
    ASSERT_TRUE(click(e, "/UI/LevelCompletePanel/Card/MenuButton"));
    run(1);
    ASSERT_EQ(e.sceneName(), "MainMenuW1");
    run(1);
    ASSERT_TRUE(click(e, "/UI/PlayButton"));
    run(1);
    EXPECT_EQ(e.sceneName(), "Level 2");
    EXPECT_EQ(errors(), "");
}

namespace {

enum class End { Running, Won, Lost };

} // namespace

TEST_F(GameContent, LevelsCanBeWonByJumpingBeforeEachGapAndAgainOverIt) {
    for (const char* level : {"Level 1", "Level 2"}) {
        if (!engine_) SetUp();
        auto& e = *engine_;
        ASSERT_TRUE(e.loadSceneNow(level)) << errors();
        auto leaps = leapsOf(e);
        ASSERT_GE(leaps.size(), 5u) << level;
        End end = End::Running;
        long long lastPress = -100;
        for (int f = 1; f <= 60 * 40 && end == End::Running; ++f) {
            if (policyPress(e, leaps, f, lastPress)) e.input().pointerPressed = true;
            e.frame(1.0f / 60);
            if (eb::log::contains("The Game is Over"))
                end = End::Lost;
            else if (eb::log::contains("The Level is Completed"))
                end = End::Won;
        }
        EXPECT_EQ(end, End::Won) << level;
        EXPECT_GT(StarPickup::score, 0) << level;
        EXPECT_GT(StarPickup::gem, 3) << level;
        TearDown();
    }
}

TEST_F(GameContent, FallingOffTheCourseIsDeadlyEvenOnFire) {
    auto& e = *engine_;
    auto seconds = [&](float s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i)
            e.frame(1.0f / 60);
    };
    ASSERT_TRUE(e.loadSceneNow("Level 1"));
    seconds(6); // no taps: the ball drops into the first gap
    EXPECT_EQ(eb::log::count("The Game is Over"), 1);
    EXPECT_EQ(e.findWithTag("Player"), nullptr);

    // On fire the ball is immune to the fall, but not to the lava once the fire is out.
    ASSERT_TRUE(e.loadSceneNow("Level 1"));
    GameManager::gameHasEnded = false;
    DestroyByContact2::FeverCount = 6;
    seconds(10);
    EXPECT_EQ(eb::log::count("The Game is Over"), 1);
    ASSERT_NE(e.findWithTag("Player"), nullptr);
    EXPECT_LT(e.findWithTag("Player")->position().y, -5) << "down in the pit";
    seconds(4);
    EXPECT_EQ(eb::log::count("The Game is Over"), 2);
    EXPECT_EQ(e.findWithTag("Player"), nullptr);
}
