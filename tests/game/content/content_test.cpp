// The game's own content loads with the real types: every scene in the scene
// list, and every template, without a single error.
#include "game/register.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"

#include <gtest/gtest.h>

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
