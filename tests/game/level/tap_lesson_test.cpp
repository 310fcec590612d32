// "Level 1" teaches the tap: with no tap the ball is held at the first gap's
// edge under a prompt, the first tap lets time run again and clears the gap,
// and a player who taps early meets no lesson at all.
#include "game/core/GameManager.hpp"
#include "game/level/TapLesson.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using ebtest::Harness;

namespace {

class TapLessonTest : public ::testing::Test {
protected:
    Harness h{ebtest::ContentFolder::game()};
    eb::Engine& e = h.engine();
    void SetUp() override {
        ASSERT_TRUE(e.loadSceneNow("Level 1")) << h.errors();
        h.frames(1);
    }
    eb::SceneObject* ball() { return e.findWithTag("Player"); }
    bool prompt() {
        auto* o = h.findPath("/UI/TapPrompt");
        return o && o->activeInHierarchy();
    }
    // Real frames until `done` or the limit.
    template <class F> void until(F done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i)
            h.frames(1);
    }
};

} // namespace

TEST_F(TapLessonTest, WithoutATapTheBallWaitsAtTheFirstGapUnderThePrompt) {
    EXPECT_FALSE(prompt());
    until([&] { return ball() && ball()->position().x > 21; });
    EXPECT_TRUE(prompt()) << "shown before the gap";
    EXPECT_EQ(e.time().timeScale, 1.0f) << "at full speed until the edge comes near";
    h.frames(60 * 60); // a player who has not understood yet
    ASSERT_NE(ball(), nullptr) << "still alive";
    EXPECT_LT(ball()->position().x, 30.0f) << "still before the gap";
    EXPECT_LT(e.time().timeScale, 0.1f);
    EXPECT_FALSE(GameManager::gameHasEnded);
    EXPECT_EQ(h.errors(), "");
}

TEST_F(TapLessonTest, TheFirstTapAtTheEdgeLetsTimeRunAndClearsTheGap) {
    struct Case {
        const char* name;
        int waitFrames; // real frames of holding before the tap
        int second;     // frames after the first tap of a second one in the air; 0: none
    };
    for (auto c : {Case{"at once", 0, 0}, Case{"after a while", 300, 0}, Case{"after half a minute", 1800, 0},
                   Case{"with a double jump", 120, 20}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(e.loadSceneNow("Level 1"));
        h.frames(1);
        until([&] { return e.time().timeScale < 0.1f; });
        ASSERT_LT(e.time().timeScale, 0.1f) << "the lesson holds the ball";
        h.frames(c.waitFrames);
        h.pressFrame();
        EXPECT_EQ(e.time().timeScale, 1.0f);
        EXPECT_FALSE(prompt());
        if (c.second) {
            h.frames(c.second);
            h.pressFrame();
        }
        until([&] { return !ball() || ball()->position().x > 36; }, 240);
        ASSERT_NE(ball(), nullptr) << "died at the first gap";
        EXPECT_GT(ball()->position().y, 0.0f) << "on the far side";
    }
}

TEST_F(TapLessonTest, APlayerWhoTapsEarlyMeetsNoLesson) {
    until([&] { return ball() && ball()->position().x > 10; });
    h.pressFrame();
    until([&] { return ball() && ball()->position().x > 29.3f; });
    EXPECT_FALSE(prompt());
    EXPECT_EQ(e.time().timeScale, 1.0f);
}
