// From a death to playing again: the game-over panel follows the death once
// it has been seen, and RESTART has the ball running again at once.
#include "game/core/GameManager.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using ebtest::Harness;

TEST(Retry, FromADeathToPlayingAgainByRestartTakesUnderASecondAndAHalf) {
    Harness h{ebtest::ContentFolder::game()};
    eb::Engine& e = h.engine();
    ASSERT_TRUE(e.loadSceneNow("Level 1")) << h.errors();
    // One early jump, then none: the ball runs into the first gap.
    h.frames(20);
    h.pressFrame();
    int frame = 0;
    while (!GameManager::gameHasEnded && frame < 1200) {
        h.frames(1);
        ++frame;
    }
    ASSERT_TRUE(GameManager::gameHasEnded) << "the ball never died";
    // The player presses RESTART the moment it shows.
    auto* restart = h.findPath("/UI/GameOverPanel/Card/RestartButton");
    ASSERT_NE(restart, nullptr);
    int waited = 0;
    while (!restart->activeInHierarchy() && waited < 600) {
        h.frames(1);
        ++waited;
    }
    ASSERT_TRUE(restart->get<eb::Button>()->click());
    // Playing again: the level started afresh and its ball is moving.
    int loading = 0;
    eb::SceneObject* ball = nullptr;
    while (loading < 600) {
        h.frames(1);
        ++loading;
        ball = e.findWithTag("Player");
        if (!GameManager::gameHasEnded && ball && ball->position().x > 0.05f) break;
    }
    const double seconds = (waited + loading) / 60.0;
    std::printf("[ figures  ] death to playing again by RESTART: %.2f s (panel after %.2f s)\n", seconds,
                waited / 60.0);
    EXPECT_LE(seconds, 1.5);
    EXPECT_EQ(h.errors(), "");
}
