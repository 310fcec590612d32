// The game can be finished: from a fresh data folder a bot taps through the
// splash, start, world menus and intros and plays every level in turn with its
// committed winning presses, restarting a level it loses, then beats the final
// boss and reaches the credits.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "game/core/GameManager.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/present_system.hpp"
#include "tools/levels/autoplay.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A tap where the player would put a finger: on a point of the screen that the
// UI's own hit test gives to this button.
bool tap(eb::Engine& e, eb::SceneObject* button) {
    auto* ui = e.system<eb::PresentSystem>();
    if (!ui || !button) return false;
    for (int y = 8; y < ui->screenHeight(); y += 16)
        for (int x = 8; x < ui->screenWidth(); x += 16) {
            eb::Component* hit = ui->widgetAt({static_cast<float>(x), static_cast<float>(y)});
            for (eb::SceneObject* o = hit ? hit->object() : nullptr; o; o = o->parent())
                if (o == button) {
                    e.input().pointer = {static_cast<float>(x), static_cast<float>(y)};
                    e.input().pointerPressed = true;
                    return true;
                }
        }
    return false;
}

// 1 to 39 for the levels, 40 for the final boss, 0 for any other scene.
int levelNumber(const std::string& scene) {
    if (scene == "Level 40 Anim") return 40;
    if (scene.rfind("Level ", 0) != 0) return 0;
    try {
        std::size_t used = 0;
        int n = std::stoi(scene.substr(6), &used);
        return used == scene.size() - 6 && n >= 1 && n <= 39 ? n : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace

TEST(WholeRun, FromAFreshInstallEveryLevelIsWonInTurn) {
    fs::path root = EB_SOURCE_DIR;
    std::map<int, Replay> replays;
    for (int n = 1; n <= 40; ++n) {
        auto text = eb::readFile(
            root / "tests/replays" /
            (n == 40 ? std::string("level40-win.replay") : "level" + std::to_string(n) + ".replay"));
        ASSERT_TRUE(text) << "no replay of Level " << n;
        std::string error;
        ASSERT_TRUE(Replay::parse(*text, replays[n], error)) << error;
    }
    fs::path data = fs::temp_directory_path() / ("eb_whole_run_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    eb::log::setLevel(eb::LogLevel::Off);
    eb::log::startCapture();
    std::string error;
    int code = 0;
    auto session = Session::start({root / "content", data, 1, ""}, error, code);
    ASSERT_TRUE(session) << error;
    eb::Engine& e = session->engine();
    const float dt = 1.0f / 60;

    std::vector<int> won;
    int restarts = 0;
    std::string tries;         // "level:attempts" of each level won
    std::uint32_t playing = 0; // the manager of the attempt being played, by id (addresses come back)
    std::set<long long> presses;
    int attempt = 0;
    long long levelFrame = 0, sceneFrame = 0, lastTap = -100, stuckSince = 0;
    float stuckX = -1e9f;
    int completions = 0, gameOvers = 0;
    std::string scene, lastLevel;
    // Frames enough for many retries; a stuck run still ends.
    for (long long f = 0; f < 60LL * 60 * 60 * 4 && e.sceneName() != "EndCredits"; ++f) {
        if (e.sceneName() != scene) {
            scene = e.sceneName();
            sceneFrame = 0;
        }
        ++sceneFrame;
        int n = levelNumber(scene);
        if (n) {
            auto* gm = e.findObjectOfType<GameManager>();
            std::uint32_t id = gm ? gm->object()->id() : 0;
            if (id != playing) {
                // A fresh attempt: the same dice the replay was recorded with.
                // Fever points carried in from the level before make a run differ from the
                // recording a little; a retry moves the presses a few frames, as a player would.
                attempt = n == levelNumber(lastLevel) ? attempt + 1 : 0;
                lastLevel = scene;
                presses = attempt ? shiftedPresses(replays[n].presses, attempt, 2 + attempt / 20)
                                  : replays[n].presses;
                playing = id;
                levelFrame = 0;
                stuckX = -1e9f;
                stuckSince = 0;
                e.random().setSeed(replays[n].seed);
            }
            ++levelFrame;
            ASSERT_LT(levelFrame, replays[n].frames + 60 * 30)
                << "Level " << n << ", attempt " << attempt + 1 << ": neither won nor lost; ball "
                << (e.findWithTag("Player") ? std::to_string(e.findWithTag("Player")->position().x) + ", " +
                                                  std::to_string(e.findWithTag("Player")->position().y)
                                            : std::string("gone"));
            if (presses.count(levelFrame)) e.input().pointerPressed = true;
            // A ball held up against a step waits for a jump: a player would tap.
            if (auto* ball = e.findWithTag("Player")) {
                if (ball->position().x > stuckX + 0.5f) {
                    stuckX = ball->position().x;
                    stuckSince = levelFrame;
                } else if (levelFrame - stuckSince > 30) {
                    e.input().pointerPressed = true;
                    stuckSince = levelFrame;
                }
            }
            if (eb::log::count("The Level is Completed") > completions) {
                completions = eb::log::count("The Level is Completed");
                won.push_back(n);
                tries += std::to_string(n) + ":" + std::to_string(attempt + 1) + " ";
                lastLevel.clear();
                lastTap = f; // let the panel show before tapping on
            }
            if (eb::log::count("The Game is Over") > gameOvers) {
                gameOvers = eb::log::count("The Game is Over");
                ++restarts;
                ASSERT_LE(attempt, 300) << "Level " << n << " keeps being lost; won " << tries;
                lastTap = f;
            }
            bool over = e.findByName("GameOverPanel") != nullptr;
            bool complete = e.findByName("LevelCompletePanel") != nullptr;
            if ((over || complete) && f - lastTap > 90) {
                lastTap = f;
                tap(e, e.findByName(complete ? "NextButton" : "RestartButton"));
            }
        } else if (sceneFrame > 90 && f - lastTap > 45) {
            // Menus and intros: close a first-run hint, then start, play, or read on.
            for (const char* name : {"Close", "Start", "PlayButton", "Continue"})
                if (tap(e, e.findByName(name))) {
                    lastTap = f;
                    break;
                }
        }
        e.frame(dt);
    }
    std::vector<int> all;
    for (int n = 1; n <= 39; ++n)
        all.push_back(n);
    EXPECT_EQ(won, all) << "stopped in \"" << scene << "\" after " << restarts << " restarts; won " << tries;
    EXPECT_EQ(e.prefs().getString("CurrentLevel"), "Level 40 Anim");
    EXPECT_EQ(e.sceneName(), "EndCredits") << "the final boss was not beaten";
    EXPECT_EQ(eb::log::count("BOSS IS DEAD"), 1);
    RecordProperty("restarts", restarts);
    RecordProperty("tries", tries);
    session.reset();
    eb::log::stopCapture();
    fs::remove_all(data);
}
