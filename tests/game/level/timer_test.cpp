// The distance counter and the continue countdown, which follow the game manager's flags.
#include "game/core/GameManager.hpp"
#include "game/level/Timer.hpp"
#include "game/level/TimerCountdown.hpp"
#include "platform/core/files.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// The engine caps a frame at 0.1 s; 1/16 s adds up exactly in floats.
constexpr float kStep = 1.0f / 16;

Json uiText(const std::string& name) {
    return {{"name", name}, {"components", {{{"type", "Text"}}}}};
}

} // namespace

TEST(TimerTest, ShowsDistanceFreezesWhenStoppedAndStartsAfreshEachAttempt) {
    Harness h;
    GameManager::stopTimer = false;
    ASSERT_TRUE(h.load(
        {{"objects",
          {uiText("Distance"),
           {{"name", "Clock"}, {"components", {{{"type", "Timer"}, {"CountUpText", "/Distance"}}}}}}}}));
    auto* text = h.get<eb::Text>("Distance");
    const std::pair<float, const char*> table[] = {
        {0.0f, "Distance: 0000m"},     {0.004f, "Distance: 0000m"},    {5.678f, "Distance: 0568m"},
        {99.999f, "Distance: 10000m"}, {123.456f, "Distance: 12346m"},
    };
    for (auto& [seconds, shown] : table) {
        Timer::timePassed = seconds;
        h.frames(1, 0); // a frame that adds no time
        EXPECT_EQ(text->text, shown) << seconds;
    }
    Timer::timePassed = 1;
    h.frames(48, kStep);
    EXPECT_EQ(Timer::timePassed, 4);

    GameManager::stopTimer = true; // the level was completed
    h.frames(10, kStep);
    EXPECT_EQ(Timer::timePassed, 4);
    EXPECT_EQ(h.get<eb::Text>("Distance")->text, "Distance: 0400m");

    // The next attempt (a restart or another level) counts again from 0.
    h.engine().loadScene(h.engine().sceneBuildIndex());
    h.frames(1, 0); // the reload happens at the end of this frame
    h.frames(8, kStep);
    EXPECT_FALSE(GameManager::stopTimer);
    EXPECT_EQ(Timer::timePassed, 0.5f);
}

TEST(TimerCountdownTest, CountsOnlyDuringGameOverAndHidesTheButtonAfterZero) {
    Harness h;
    h.writeFile("Sounds/countdown.wav",
                eb::readFile(std::filesystem::path(EB_SOURCE_DIR) / "content/Sounds/countdown.wav").value());
    GameManager::gameHasEnded = false;
    Json button = {{"name", "Continue"}};
    Json countdown = {{"name", "Countdown"},
                      {"components",
                       {{{"type", "Text"}},
                        {{"type", "AudioSource"}, {"clip", "Sounds/countdown.wav"}},
                        {{"type", "TimerCountdown"},
                         {"CountUpText", "."},
                         {"ContinueButton", "/Continue"},
                         {"tickSound", "."}}}}};
    ASSERT_TRUE(h.load({{"objects", {button, countdown}}}));
    auto* cd = h.get<TimerCountdown>("Countdown");
    auto* text = h.get<eb::Text>("Countdown");
    eb::Ref<eb::SceneObject> cont = h.find("Continue");
    h.frames(10, kStep);
    EXPECT_EQ(cd->countDown, 10);
    EXPECT_EQ(text->text, "");

    GameManager::gameHasEnded = true;
    h.frames(1, kStep);
    EXPECT_EQ(text->text, "10");
    h.frames(63, kStep); // 4 s of game over, then a continue
    EXPECT_EQ(cd->countDown, 6);
    // One tick a shown second: 10 -> 9 -> 8 -> 7 -> 6.
    EXPECT_EQ(h.get<eb::AudioSource>("Countdown")->played_.size(), 4u);
    GameManager::gameHasEnded = false;
    h.frames(20, kStep);
    EXPECT_EQ(cd->countDown, 6);

    GameManager::gameHasEnded = true; // lost again: resumes at 6
    h.frames(96, kStep);
    EXPECT_EQ(cd->countDown, 0); // 160 frames of game over in all
    EXPECT_EQ(text->text, "0");
    h.frames(1, kStep);
    EXPECT_EQ(cd->countDown, -kStep);
    EXPECT_TRUE(cont->activeSelf());
    h.frames(1, kStep);
    EXPECT_FALSE(cont->activeSelf());
    EXPECT_EQ(cd->countDown, -kStep);
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(h.get<eb::AudioSource>("Countdown")->played_.size(), 10u) << "no tick once the offer ran out";
    GameManager::gameHasEnded = false;
}
