// "Level 40 Anim" end to end: the recorded win kills the boss, the death
// scene plays and the credits come, all from a fresh data folder.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "game/level/Boss.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(FinalBossRun, RecordedWinReachesTheCreditsWithTheBossLevelStored) {
    auto text = eb::readFile(fs::path(EB_SOURCE_DIR) / "tests/replays/level40-win.replay");
    ASSERT_TRUE(text);
    Replay r;
    std::string error;
    ASSERT_TRUE(Replay::parse(*text, r, error)) << error;
    ASSERT_EQ(r.scene, "Level 40 Anim");
    fs::path data = fs::temp_directory_path() / ("eb_boss_replay_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    eb::log::setLevel(eb::LogLevel::Off);
    eb::log::startCapture();
    int code = 0;
    auto session = Session::start({fs::path(EB_SOURCE_DIR) / "content", data, r.seed, r.scene}, error, code);
    ASSERT_TRUE(session) << error;
    std::vector<std::string> scenes{session->engine().sceneName()};
    long long killed = 0, exploded = 0;
    for (long long f = 1; f <= r.frames; ++f) {
        if (r.presses.count(f)) session->engine().input().pointerPressed = true;
        session->engine().frame(static_cast<float>(r.dt));
        if (session->engine().sceneName() != scenes.back()) scenes.push_back(session->engine().sceneName());
        if (!killed && eb::log::count("BOSS IS DEAD")) {
            killed = f;
            // The boss answers the killing blow on its own frame.
            auto* boss = session->engine().findByName("Boss");
            ASSERT_TRUE(boss && boss->get<BossFlinch>());
            EXPECT_TRUE(boss->get<BossFlinch>()->falling());
        }
        if (!exploded && eb::log::count("Boss Has Exploded")) exploded = f;
    }
    // A short, punchy fall: the blast within three seconds of the killing blow.
    EXPECT_GT(exploded, killed);
    EXPECT_LE((exploded - killed) * r.dt, 3.0);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Level 40 Anim", "Level 40 Anim Death Scene", "EndCredits"}));
    EXPECT_EQ(eb::log::count("BOSS IS DEAD"), 1);
    EXPECT_EQ(eb::log::count("Boss Has Exploded"), 1);
    EXPECT_EQ(eb::log::count("The Game is Over"), 0);
    EXPECT_EQ(session->engine().prefs().getString("CurrentLevel"), "Level 40 Anim");
    session.reset();
    eb::log::stopCapture();
    fs::remove_all(data);
}
