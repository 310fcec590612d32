// The progress bar and the number texts of the level display.
#include "game/level/TimeBar.hpp"
#include "game/level/number_format.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// The engine caps a frame at 0.1 s; 1/16 s adds up exactly in floats.
constexpr float kStep = 1.0f / 16;

} // namespace

TEST(NumberFormat, DistanceAndCountdownTexts) {
    struct Case {
        float value;
        // decimals is the number of digits after the point, minInt the least number before it,
        // filled up with zeros. 5.678 with 2 and 2 gives 05.68, while 123.456 keeps all its
        // leading digits as 123.46.
        int decimals, minInt;
        const char* text;
    };
    // Halves round away from zero on both sides: 0.5 gives 1 and -0.5 gives -1, but 9.49 falls to
    // 9.
    const Case cases[] = {
        // "{0:00.00}"
        {0.0f, 2, 2, "00.00"},
        {0.004f, 2, 2, "00.00"},
        {0.005f, 2, 2, "00.01"},
        {5.678f, 2, 2, "05.68"},
        {5.675f, 2, 2, "05.68"}, // 5.67499971 as a float, 5.675000 at 7 digits
        {99.999f, 2, 2, "100.00"},
        {123.456f, 2, 2, "123.46"},
        {12345.67f, 2, 2, "12345.67"},
        {1.0e7f, 2, 2, "10000000.00"},
        // "f0"
        {10.0f, 0, 1, "10"},
        {9.98f, 0, 1, "10"},
        {9.5f, 0, 1, "10"},
        {9.49f, 0, 1, "9"},
        {0.5f, 0, 1, "1"},
        {0.0f, 0, 1, "0"},
        {-0.25f, 0, 1, "0"}, // no "-0" on screen
        {-0.5f, 0, 1, "-1"},
    };
    for (auto& c : cases)
        EXPECT_EQ(level::formatFixed(c.value, c.decimals, c.minInt), c.text) << c.value << " " << c.decimals;
}

// No MaxTime is given, so the default of 20 s applies: 320 frames of 1/16 s.
TEST(TimeBarTest, FillsThenShowsGoalAndRemovesSpawnersEveryFrameAfter) {
    Harness h;
    Json goal = {{"name", "Goal"}, {"active", false}};
    Json spawners = {{"name", "Spawners"}};
    Json bar = {{"name", "Bar"},
                {"components",
                 {{{"type", "Image"}, {"filled", true}, {"fillAmount", 0.0}},
                  {{"type", "TimeBar"}, {"Goal", "/Goal"}, {"Spawners", "/Spawners"}}}}};
    ASSERT_TRUE(h.load({{"objects", {goal, spawners, bar}}}));
    // The goal is inactive, so it is taken as the first object of the scene. The spawners are held
    // by a Ref to see them destroyed later.
    eb::Ref<eb::SceneObject> goalObj = h.engine().objects()[0].get();
    eb::Ref<eb::SceneObject> spawnersObj = h.find("Spawners");
    auto* image = h.get<eb::Image>("Bar");
    h.frames(319, kStep);
    EXPECT_FLOAT_EQ(image->fillAmount(), 319.0f / 320);
    h.frames(1, kStep);
    EXPECT_EQ(image->fillAmount(), 1.0f);
    // The frame that fills the bar does not yet run the end action. Goal and spawners change on
    // the frame after it.
    EXPECT_FALSE(goalObj->activeSelf());
    EXPECT_TRUE(spawnersObj);
    h.frames(1, kStep);
    EXPECT_TRUE(goalObj->activeSelf());
    EXPECT_FALSE(spawnersObj);
    // The end action keeps running: a goal hidden again is shown again.
    goalObj->setActive(false);
    h.frames(1, kStep);
    EXPECT_TRUE(goalObj->activeSelf());
    // The clock stops at its maximum: 322 frames have run by now, yet it still reads 20.
    EXPECT_FLOAT_EQ(h.get<TimeBar>("Bar")->ActiveTime, 20.0f);
}

TEST(TimeBarTest, ZeroMaxTimeEndsOnTheFirstFrameWithoutFilling) {
    Harness h;
    Json goal = {{"name", "Goal"}, {"active", false}};
    Json bar = {{"name", "Bar"},
                {"components",
                 {{{"type", "Image"}, {"fillAmount", 0.25}},
                  {{"type", "TimeBar"}, {"MaxTime", 0}, {"Goal", "/Goal"}}}}};
    ASSERT_TRUE(h.load({{"objects", {goal, bar}}}));
    eb::Ref<eb::SceneObject> goalObj = h.engine().objects()[0].get();
    h.frames(1);
    EXPECT_TRUE(goalObj->activeSelf());
    EXPECT_FLOAT_EQ(h.get<eb::Image>("Bar")->fillAmount(), 0.25f);
}
