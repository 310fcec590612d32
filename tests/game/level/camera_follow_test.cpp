// The camera starts behind the ball, trails it smoothly and finds a new ball
// by its tag once the old one is gone.
#include "game/level/CameraFollow.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

TEST(CameraFollowTest, StartsInPlaceTrailsAndPicksUpANewBall) {
    Harness h;
    Json cam = {
        {"name", "Cam"},
        {"components", {{{"type", "CameraFollow"}, {"offset", {-7, 4, -6}}, {"lookOffset", {5, 0, 0}}}}}};
    ASSERT_TRUE(h.load({{"objects", {cam, {{"name", "Ball"}, {"tag", "Player"}, {"position", {2, 1, 0}}}}}}));
    auto* camera = h.find("Cam");
    h.frames(1);
    EXPECT_EQ(camera->position(), (eb::Vec3{-5, 5, -6}));
    eb::Vec3 look = (eb::Vec3{7, 1, 0} - camera->position()).normalized();
    EXPECT_NEAR(eb::dot(camera->forward(), look), 1, 1e-4) << "looks ahead of the ball";

    // The ball runs on at 7 units/s: the camera lags, never passes it, and catches up once it stops.
    auto* ball = h.find("Ball");
    for (int i = 0; i < 60; ++i) {
        ball->translateWorld({7.0f / 60, 0, 0});
        h.frames(1);
        EXPECT_LT(camera->position().x, ball->position().x - 7 + 1e-4f);
    }
    EXPECT_GT(camera->position().x, ball->position().x - 7 - 2);
    h.seconds(3);
    EXPECT_NEAR(camera->position().x, ball->position().x - 7, 1e-2);

    h.engine().destroy(ball);
    h.frames(1);
    auto* next = h.engine().createObject("Ball 2");
    next->setTag("Player");
    next->setPosition({0, 1, 0});
    h.seconds(3);
    EXPECT_NEAR(camera->position().x, -7, 1e-2) << "followed the new ball back to the start";
}
