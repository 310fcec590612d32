// Moving and sinking floors carry a resting ball with them: their colliders
// move with the holder, not only their pictures.
#include "game/level/Platforms.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Builds a floor as a parent with the moving component and a child slab with the collider. The
// slab is 1 high and centred at -0.5, so its top lies at the parent's own height.
Json holder(const std::string& name, Json components, eb::Vec3 at = {0, 0, 0}) {
    Json slab = {{"name", name + " Slab"},
                 {"tag", "Floor"},
                 {"position", {0, -0.5, 0}},
                 {"scale", {6, 1, 4}},
                 {"components", {{{"type", "BoxCollider"}}}}};
    return {{"name", name},
            {"position", {at.x, at.y, at.z}},
            {"components", std::move(components)},
            {"children", {slab}}};
}

// With radius 0.5, a resting ball has its centre 0.5 above the floor's height.
Json ball(eb::Vec3 at) {
    return {{"name", "Ball"},
            {"tag", "Player"},
            {"position", {at.x, at.y, at.z}},
            {"components",
             {{{"type", "SphereCollider"}, {"radius", 0.5}},
              {{"type", "RigidBody"}, {"freezeRotationX", true}}}}};
}

} // namespace

// Offset 2 and period 4 put the lift at 1 after one second, at 2 after two and back at 0 after
// four.
TEST(MovingPlatformTest, SwingsEasedToItsOffsetAndBackCarryingTheBall) {
    Harness h;
    Json lift = holder("Lift", {{{"type", "MovingPlatform"}, {"offset", {0, 2, 0}}, {"period", 4}}});
    ASSERT_TRUE(h.load({{"objects", {lift, ball({0, 0.6f, 0})}}}));
    auto* p = h.find("Lift");
    h.seconds(1);
    EXPECT_NEAR(p->position().y, 1, 0.05) << "half way up after a quarter period";
    h.seconds(1);
    EXPECT_NEAR(p->position().y, 2, 0.05);
    // The lift at 2 plus the ball's radius gives 2.5. A ball left behind would be far below that.
    EXPECT_NEAR(h.find("Ball")->position().y, 2.5, 0.2) << "the ball rode up on it";
    h.seconds(2);
    EXPECT_NEAR(p->position().y, 0, 0.05) << "back home after a period";

    Harness late;
    Json half =
        holder("Half", {{{"type", "MovingPlatform"}, {"offset", {0, 0, 3}}, {"phase", 0.5}}}, {5, 0, 0});
    ASSERT_TRUE(late.load({{"objects", {half}}}));
    // Only two frames run, so the platform has hardly left the far end at z 3.
    late.frames(2);
    EXPECT_NEAR(late.find("Half")->position().z, 3, 0.01) << "a phase of one half starts at the far end";
}

TEST(SinkingPlatformTest, SinksOnlyOnceTheBallHasLandedAndIsGoneAtItsDepth) {
    Harness h;
    Json sink =
        holder("Sink", {{{"type", "SinkingPlatform"}, {"sinkSpeed", 2}, {"delay", 0.5}, {"depth", 3}}});
    // The same component with no ball above it: its slab covers x from 37 to 43, while the ball
    // falls at 0.
    Json far = holder("Far", {{{"type", "SinkingPlatform"}, {"sinkSpeed", 2}}}, {40, 0, 0});
    ASSERT_TRUE(h.load({{"objects", {sink, far, ball({0, 3, 0})}}}));
    auto* p = h.find("Sink");
    h.seconds(0.3f);
    EXPECT_FALSE(p->get<SinkingPlatform>()->sinking) << "the ball is still falling";
    h.seconds(0.7f);
    ASSERT_TRUE(p->get<SinkingPlatform>()->sinking);
    // The moment of landing is not fixed, so the drop is measured from the height reached here.
    float landed = p->position().y;
    h.seconds(1);
    EXPECT_LT(p->position().y, landed - 1);
    EXPECT_LT(h.find("Ball")->position().y, 0) << "the ball went down with it";
    h.seconds(1);
    // Sinking has begun by 1 s, so even with the full 0.5 s delay still to come, 1.5 s at speed 2
    // reach the depth of 3. The floor stops there and is hidden, not destroyed.
    EXPECT_NEAR(p->position().y, -3, 0.1);
    EXPECT_FALSE(p->activeSelf()) << "sunk out of the course";
    EXPECT_EQ(h.find("Far")->position().y, 0) << "a floor the ball never reached stays";
}
