// Running, jumping, extra gravity and bouncing of the ball, driven through
// its hooks with hand-made contacts (no physics world moves the body here).
#include "game/player/PlayerController.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

class BallTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.writeFile("Sounds/jump1.wav", "x");
        h.writeFile("Sounds/jump2.wav", "x");
    }
    void loadBall(Json components) {
        components.push_back({{"type", "RigidBody"}});
        ASSERT_TRUE(h.load(fx::scene({fx::object("Ball", components, {{"tag", "Player"}})}))) << h.logText();
        rb = h.get<eb::RigidBody>("Ball");
    }
    Json controller() {
        return {{"type", "PlayerController"},
                {"moveSpeed", 4},
                {"jumpForce", 7},
                {"AudioClipArray", {"Sounds/jump1.wav", "Sounds/jump2.wav"}}};
    }
    Harness h;
    eb::RigidBody* rb = nullptr;
};

} // namespace

TEST_F(BallTest, ForwardSpeedIsImposedAndSidewaysSpeedRemovedEachFrame) {
    loadBall({controller()});
    rb->setVelocity({-1, -3, 2});
    h.frames(1);
    EXPECT_EQ(rb->velocity(), (eb::Vec3{4, -3, 0}));
}

TEST_F(BallTest, TwoJumpsBetweenFloorContacts) {
    loadBall({controller(), {{"type", "AudioSource"}}});
    auto* pc = h.get<PlayerController>("Ball");
    auto* floor = fx::tagged(h, "Floor");
    auto* wall = fx::tagged(h, "Wall");
    h.frames(1);

    int jumps = 0;
    auto press = [&] {
        rb->setVelocity({4, -1, 0});
        h.pressFrame();
        if (rb->velocity().y == 7) ++jumps;
    };
    for (int i = 0; i < 3; ++i)
        press();
    EXPECT_EQ(jumps, 2);
    EXPECT_EQ(pc->currentJump, 2);
    EXPECT_FALSE(pc->onGround);

    pc->onCollisionEnter(fx::hit(wall)); // walls and enemies do not restore jumps
    press();
    EXPECT_EQ(jumps, 2);

    pc->onCollisionEnter(fx::hit(floor));
    EXPECT_TRUE(pc->onGround);
    EXPECT_EQ(pc->currentJump, 0);
    for (int i = 0; i < 3; ++i)
        press();
    EXPECT_EQ(jumps, 4);

    // Each jump plays one of the jump sounds once.
    auto& played = h.get<eb::AudioSource>("Ball")->played_;
    EXPECT_EQ(played.size(), 4u);
    for (auto& p : played)
        EXPECT_TRUE(p == "Sounds/jump1.wav" || p == "Sounds/jump2.wav") << p;
}

TEST_F(BallTest, JumpSoundsLeaveTheSharedRandomStreamAlone) {
    // Spawners draw from the shared stream: a jump moved by a frame must not
    // change where the next enemy appears.
    loadBall({controller(), {{"type", "AudioSource"}}});
    h.frames(1);
    eb::Random before = h.engine().random();
    h.pressFrame();
    ASSERT_EQ(rb->velocity().y, 7);
    ASSERT_EQ(h.get<eb::AudioSource>("Ball")->played_.size(), 1u);
    EXPECT_EQ(h.engine().random().next(), before.next());
}

TEST_F(BallTest, JumpWithoutSoundsOrAudioSourceStillJumps) {
    Json c = controller();
    c["AudioClipArray"] = Json::array();
    loadBall({c});
    h.frames(1);
    h.pressFrame();
    EXPECT_EQ(rb->velocity().y, 7);
}

TEST_F(BallTest, ExtraGravityWhileFallingAndWhileRisingWithoutATap) {
    struct Case {
        float vy;
        bool press;
        float fall, low;
        float expectedChange; // per 0.02 s step, gravity -10
    };
    const Case cases[] = {
        {-1, false, 2.5f, 2, -10 * 1.5f * 0.02f}, // falling
        {-1, true, 2.5f, 2, -10 * 1.5f * 0.02f},  // a tap does not soften a fall
        {1, false, 2.5f, 2, -10 * 1.0f * 0.02f},  // rising
        {1, true, 2.5f, 2, 0},                    // rising in a tap frame
        {0, false, 2.5f, 2, 0},                   // at rest
        {-1, false, 1, 1, 0},                     // multipliers of 1: plain gravity only
        {1, false, 1, 1, 0},
    };
    for (auto& c : cases) {
        Harness hh;
        Json jump = {{"type", "NewJump"}, {"fallMultiplier", c.fall}, {"lowJumpMultiplier", c.low}};
        // World gravity off: only the extra gravity of the jump behaviour is measured.
        Json s = fx::scene({fx::object("Ball", {jump, {{"type", "RigidBody"}, {"useGravity", false}}})});
        s["settings"] = {{"gravity", {0, -10, 0}}};
        ASSERT_TRUE(hh.load(s));
        auto* body = hh.get<eb::RigidBody>("Ball");
        body->setVelocity({3, c.vy, 0});
        if (c.press) hh.engine().input().pointerPressed = true;
        hh.frames(1, 0.02f); // exactly one physics step
        EXPECT_NEAR(body->velocity().y - c.vy, c.expectedChange, 1e-5) << c.vy << " press " << c.press;
        EXPECT_EQ(body->velocity().x, 3);
    }
}

TEST_F(BallTest, BounceIgnoresContactsForAFifthOfASecond) {
    struct Case {
        float gap;
        int bounces;
    };
    for (auto c : {Case{0.1f, 1}, Case{0.3f, 2}}) {
        Harness hh;
        Json bounce = {{"type", "BallBounce"}, {"rb", "."}, {"impulseForce", 6}};
        ASSERT_TRUE(hh.load(fx::scene({fx::object("Ball", {bounce, {{"type", "RigidBody"}, {"mass", 2}}})})));
        auto* body = hh.get<eb::RigidBody>("Ball");
        auto* bb = hh.get<BallBounce>("Ball");
        auto* wall = fx::tagged(hh, "Wall"); // any solid contact bounces, whatever its tag
        hh.frames(1);
        int bounces = 0;
        for (int i = 0; i < 2; ++i) {
            body->setVelocity({4, -2, 1});
            bb->onCollisionEnter(fx::hit(wall));
            if (body->velocity() == eb::Vec3{0, 3, 0}) ++bounces; // forward speed gone, impulse / mass up
            hh.seconds(c.gap);
        }
        EXPECT_EQ(bounces, c.bounces) << c.gap;
    }
}
