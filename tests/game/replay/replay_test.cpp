// "Level 1" end to end: the recorded win replays exactly, and a player who
// never taps loses once.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "tests/support/harness.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class LevelOneRun : public ::testing::Test {
protected:
    ebtest::TempDir tmp{"replay"};
    const fs::path& data = tmp.path();
    void SetUp() override {
        eb::log::setLevel(eb::LogLevel::Off);
        eb::log::startCapture();
    }
    void TearDown() override { eb::log::stopCapture(); }
    // Runs like `emberball --replay`: same start-up, same frames, same presses.
    std::unique_ptr<Session> run(const Replay& r) {
        std::string error;
        int code = 0;
        auto session = Session::start({ebtest::gameContentDir(), data, r.seed, r.scene}, error, code);
        EXPECT_TRUE(session) << error;
        if (!session) return session;
        for (long long f = 1; f <= r.frames; ++f) {
            if (r.presses.count(f)) session->engine().input().pointerPressed = true;
            session->engine().frame(static_cast<float>(r.dt));
        }
        session->engine().prefs().flush();
        return session;
    }
};

} // namespace

TEST_F(LevelOneRun, RecordedWinCompletesTheLevelFromAFreshDataFolder) {
    auto text = eb::readFile(fs::path(EB_SOURCE_DIR) / "tests/replays/level1.replay");
    ASSERT_TRUE(text);
    Replay r;
    std::string error;
    ASSERT_TRUE(Replay::parse(*text, r, error)) << error;
    ASSERT_EQ(r.scene, "Level 1");
    auto session = run(r);
    ASSERT_TRUE(session);
    EXPECT_EQ(eb::log::count("The Level is Completed"), 1);
    EXPECT_EQ(eb::log::count("The Game is Over"), 0);
    EXPECT_EQ(session->engine().prefs().getString("CurrentLevel"), "Level 2");
}

// "Level 1" waits for a first tap at its first gap (the tap lesson); the next level does not.
TEST_F(LevelOneRun, LeftAloneTheSecondLevelIsLostOnce) {
    Replay r;
    r.scene = "Level 2";
    r.seed = 1;
    r.frames = 60 * 40;
    auto session = run(r);
    ASSERT_TRUE(session);
    EXPECT_EQ(eb::log::count("The Game is Over"), 1);
    EXPECT_EQ(eb::log::count("The Level is Completed"), 0);
    eb::SceneObject* panel = nullptr;
    for (auto& o : session->engine().objects())
        if (o->name() == "GameOverPanel") panel = o.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
}
