// Hit feedback (shakes, vibration, sounds) and decorative motion.
#include "game/feedback/HitFeedback.hpp"
#include "game/feedback/Motion.hpp"
#include "platform/scene/facilities.hpp"
#include "tests/support/game_fixtures.hpp"

#include <cmath>
#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Checks feedback components by handing them contacts, and motion components by running frames of
// a chosen length and reading the object's transform. The frame step of 1/16 second is exact in
// binary, so 16 steps make exactly one second and timed effects can be checked to the frame.
// Camera shake is shared by the whole process, so tests that count shakes first empty it. Sounds,
// vibrations and log lines are read from the records kept by the audio source, the device and the
// harness.
constexpr float kStep = 1.0f / 16;

// One object carries all three kinds of feedback, so a single touch reaches them together.
class HitFeedback : public ::testing::Test {
protected:
    void SetUp() override {
        // The file holds a single letter: the tests look at which sounds were started, not at
        // their audio.
        h.writeFile("Sounds/ping.wav", "x");
        // The same tag is listed twice on purpose: each entry that matches acts by itself, so one
        // touch gives two of everything.
        Json tagz = {"Player", "Player"};
        Json feel = fx::object(
            "Feel", {{{"type", "AudioSource"}},
                     {{"type", "ShakeTrigger"}, {"Tagz", tagz}},
                     {{"type", "Vibrate"}, {"Tagz", tagz}},
                     {{"type", "SoundTrigger"}, {"Tagz", tagz}, {"TriggerSound", "Sounds/ping.wav"}}});
        ASSERT_TRUE(h.load(fx::scene({feel, fx::object("Ball", Json::array(), {{"tag", "Player"}}),
                                      fx::object("Odd", Json::array(), {{"tag", "player"}})})))
            << h.logText();
        h.frames(1);
        // Drops shakes left over from an earlier test or the first frame. The zero-length update
        // follows the stop so that active() starts at 0.
        eb::cameraShake().stopAll(0);
        eb::cameraShake().update(0);
        feel_ = h.find("Feel");
    }
    // Passes the contact to every behaviour on the object.
    void touch(const std::string& who) {
        for (auto* b : feel_->getAll<eb::Behaviour>())
            b->onTriggerEnter(fx::touch(h.find(who)));
    }
    std::size_t sounds() { return feel_->get<eb::AudioSource>()->played_.size(); }
    Harness h;
    eb::SceneObject* feel_ = nullptr;
};

} // namespace

TEST_F(HitFeedback, EveryMatchingEntryActsOnceAtEveryContact) {
    touch("Ball");
    EXPECT_EQ(eb::cameraShake().active(), 2u);
    EXPECT_EQ(h.engine().device().haptics.size(), 2u);
    EXPECT_EQ(h.logCount("Is Vibrating"), 2);
    EXPECT_EQ(sounds(), 2u);
    touch("Ball"); // no cool-down; the shakes add up
    EXPECT_EQ(eb::cameraShake().active(), 4u);
    EXPECT_EQ(sounds(), 4u);
}

TEST_F(HitFeedback, AnUnlistedTagDoesNothingTagsAreCaseSensitive) {
    touch("Odd");
    EXPECT_EQ(eb::cameraShake().active(), 0u);
    EXPECT_TRUE(h.engine().device().haptics.empty());
    EXPECT_EQ(sounds(), 0u);
    EXPECT_EQ(h.logText(), "scene started: Test\n") << "nothing beyond the scene's start";
}

TEST_F(HitFeedback, VibrationFollowsTheSettingAtEachContact) {
    // A stored 1 switches vibration off and a 0 switches it on, whatever the key's name suggests.
    h.engine().prefs().setInt("IsVibrationOn", 1);
    touch("Ball");
    EXPECT_TRUE(h.engine().device().haptics.empty());
    EXPECT_FALSE(h.logged("Is Vibrating"));
    // The setting changes without a reload, so the second touch passes only if the value is read
    // again at the contact.
    h.engine().prefs().setInt("IsVibrationOn", 0);
    touch("Ball");
    EXPECT_EQ(h.engine().device().haptics,
              (std::vector<eb::HapticImpact>{eb::HapticImpact::Light, eb::HapticImpact::Light}));
}

TEST_F(HitFeedback, AlreadyPlayedSilencesTheSoundTrigger) {
    // The flag has to be set from outside: contacts do not set it, or the repeated touch in the
    // test above would not have played four sounds.
    feel_->get<SoundTrigger>()->alreadyPlayed = true;
    touch("Ball");
    EXPECT_EQ(sounds(), 0u);
    EXPECT_EQ(eb::cameraShake().active(), 2u);
}

TEST(FirstFrameFeedback, ConstantShakeAndPlayAudioActAtTheirFirstFrame) {
    Harness h;
    h.writeFile("Sounds/ping.wav", "x");
    eb::cameraShake().stopAll(0);
    eb::cameraShake().update(0);
    Json later = fx::object(
        "Later", {{{"type", "AudioSource"}}, {{"type", "PlayAudio"}, {"audioClip", "Sounds/ping.wav"}}},
        {{"active", false}});
    ASSERT_TRUE(h.load(fx::scene({fx::object("Shake", {{{"type", "ConstantShake"}}}), later})));
    h.frames(1);
    EXPECT_EQ(h.logCount("Shaking"), 1);
    EXPECT_EQ(eb::cameraShake().active(), 1u);
    // Taken by its place in the scene, second after "Shake", because find() does not return
    // inactive objects.
    eb::SceneObject* l = h.engine().objects()[1].get();
    EXPECT_TRUE(l->get<eb::AudioSource>()->played_.empty());
    // For an object that starts inactive, the first frame is the one after it is switched on, and
    // only then does the sound play.
    l->setActive(true);
    h.frames(1);
    EXPECT_EQ(l->get<eb::AudioSource>()->played_, std::vector<std::string>{"Sounds/ping.wav"});
    h.frames(30);
    // The shake is started once and sustains itself; it is not started again in the 30 frames
    // since.
    EXPECT_EQ(h.logCount("Shaking"), 1);
    // A new scene is a new camera: the sustained shake does not follow.
    h.writeScene("Other", fx::scene({fx::object("Calm")}));
    ASSERT_TRUE(h.loadNamed("Other"));
    h.frames(1);
    EXPECT_EQ(eb::cameraShake().active(), 0u);
}

TEST(WaitScriptTest, HidesThePerfectHitTextOneSecondLater) {
    Harness h;
    Json wait = {{"type", "WaitScript"}, {"PerfectHitText", "/Text"}};
    ASSERT_TRUE(h.load(fx::scene({fx::object("Text"), fx::object("Waiter", {wait})})));
    // The pointer is kept from the start, because find() would no longer return the text once it
    // is hidden.
    auto* text = h.engine().objects()[0].get();
    h.get<WaitScript>("Waiter")->Example();
    // 15 steps make 0.9375 seconds, so the text is still shown; the 16th completes the second and
    // hides it.
    h.frames(15, kStep);
    EXPECT_TRUE(text->activeSelf());
    h.frames(1, kStep);
    EXPECT_FALSE(text->activeSelf());
    // The routine that did the waiting has ended and does not stay in the engine's list.
    EXPECT_EQ(h.engine().routineCount(), 0u);
}

namespace {

// One object with the given motion behaviour, run at a frame rate.
class MotionTest : public ::testing::Test {
protected:
    // Puts the component on "Thing" beside a bare "Target" and returns the object. Each call
    // replaces the scene, so pointers from an earlier call are no longer valid. The check is an
    // EXPECT because a function that returns a value cannot use ASSERT.
    eb::SceneObject* load(Json component, Json extra = Json::object()) {
        EXPECT_TRUE(h.load(fx::scene({fx::object("Thing", {component}, extra), fx::object("Target")})))
            << h.logText();
        return h.find("Thing");
    }
    Harness h;
};

// The speed is the distance moved in each frame, and the rate is the length of one phase in
// seconds.
Json bob(float speed, float rate) {
    return {{"type", "AnimationScript"},
            {"isAnimated", true},
            {"isFloating", true},
            {"floatSpeed", speed},
            {"floatRate", rate}};
}

} // namespace

TEST_F(MotionTest, AnimationScriptDoesNothingWithoutItsMasterSwitch) {
    // Every kind of motion is switched on and given a speed; only isAnimated is left out.
    Json c = {{"type", "AnimationScript"}, {"isRotating", true},          {"isFloating", true},
              {"isScaling", true},         {"rotationAngle", {0, 90, 0}}, {"rotationSpeed", 1},
              {"floatSpeed", 0.1},         {"endScale", {3, 3, 3}},       {"scaleSpeed", 1}};
    auto* o = load(c);
    h.frames(20, kStep);
    EXPECT_EQ(o->localPosition(), eb::Vec3{});
    EXPECT_EQ(o->localScale(), (eb::Vec3{1, 1, 1}));
    EXPECT_EQ(o->localRotation(), eb::Quat{});
}

TEST_F(MotionTest, TheBobSwingsAboutItsStartAndOnlyUpPhasesTurnIt) {
    for (int fps : {16, 32}) {
        auto* o = load(bob(0.01f, 1), {{"rotation", {0, 90, 0}}}); // own Z is world X
        float step = 1.0f / static_cast<float>(fps);
        auto x = [&] { return o->position().x; };
        h.frames(fps, step);
        // The movement is per frame and not scaled by time, so one second covers 0.16 at 16 frames
        // per second and 0.32 at 32.
        float d = 0.01f * static_cast<float>(fps);
        EXPECT_NEAR(x(), d, 1e-4) << fps;
        auto* anim = o->get<AnimationScript>();
        EXPECT_FALSE(anim->goingUp);
        EXPECT_FLOAT_EQ(anim->floatSpeed, -0.01f) << "negated at the end of the up phase";
        // These two seconds are a down phase and an up phase, both moving by -0.01 a frame,
        // because the end of a down phase leaves the sign alone. From 0.16 that leads to -0.16,
        // and the end of the up phase turns the speed positive again.
        h.frames(2 * fps, step);
        EXPECT_NEAR(x(), -d, 1e-4) << fps;
        EXPECT_FLOAT_EQ(anim->floatSpeed, 0.01f);
        h.frames(2 * fps, step);
        EXPECT_NEAR(x(), d, 1e-4) << fps;
    }
}

TEST_F(MotionTest, WhilePausedTheBobKeepsGoingAndSpinAndPulseStandStill) {
    Json c = bob(0.01f, 1);
    c.update({{"isRotating", true},
              {"rotationAngle", {0, 0, 90}},
              {"rotationSpeed", 1},
              {"isScaling", true},
              {"endScale", {2, 2, 2}},
              {"scaleSpeed", 1},
              {"scaleRate", 1}});
    auto* o = load(c);
    h.frames(1, kStep);
    // Read after one running frame, so that the values compared later are those of a spin and
    // pulse already under way.
    eb::Quat turned = o->localRotation();
    eb::Vec3 scale = o->localScale();
    h.engine().time().timeScale = 0;
    h.frames(100, kStep);
    // One frame before the pause and 100 during it move 0.01 each, 1.01 in all. That is far beyond
    // a one-second phase, so the phase clock stands still during the pause and the bob does not
    // turn back.
    EXPECT_NEAR(o->localPosition().z, 1.01f, 1e-4);
    EXPECT_EQ(o->localRotation(), turned);
    EXPECT_EQ(o->localScale(), scale);
}

TEST_F(MotionTest, APulseRateOfZeroFlipsEveryFrame) {
    Json c = {{"type", "AnimationScript"}, {"isAnimated", true},      {"isScaling", true}, {"scaleRate", 0},
              {"endScale", {2, 2, 2}},     {"startScale", {1, 1, 1}}, {"scaleSpeed", 1}};
    auto* o = load(c);
    auto* anim = o->get<AnimationScript>();
    // With a phase length of zero the first frame already ends the growing phase and the second
    // ends the shrinking one.
    h.frames(1, kStep);
    EXPECT_FALSE(anim->scalingUp);
    h.frames(1, kStep);
    EXPECT_TRUE(anim->scalingUp);
}

TEST_F(MotionTest, RotateTurnsAboutItsLeftAxisOneTurnIn36Seconds) {
    auto* o = load({{"type", "rotate"}});
    // 144 steps of 1/16 second are 9 seconds, which at 36 seconds a turn is 90 degrees.
    h.frames(144, kStep); // 9 s: a quarter turn
    eb::Vec3 up = o->up();
    // Turning about -X takes up (0, 1, 0) towards -Z.
    EXPECT_NEAR(up.y, 0, 1e-4);
    EXPECT_NEAR(up.z, -1, 1e-4);
    // Another 27 seconds complete the 36, so the up direction is back where it began, within a
    // wider tolerance after 576 frames.
    h.frames(432, kStep);
    EXPECT_NEAR(o->up().y, 1, 1e-3);
}

TEST_F(MotionTest, FollowSettlesOnAStillTargetInTheSameNumberOfFramesAtAnyRate) {
    std::vector<int> settled;
    for (float dt : {1.0f / 30, 1.0f / 60}) {
        // Equal limits leave only one possible modifier, so the runs at the two frame rates can be
        // compared.
        Json c = {{"type", "follow"}, {"Target", "/Target"}, {"MinModifier", 9}, {"MaxModifier", 9}};
        auto* o = load(c);
        h.find("Target")->setPosition({10, 0, 0});
        auto* f = o->get<follow>();
        h.frames(5, dt);
        EXPECT_EQ(o->position().x, 0) << "idle until told";
        f->StartFollowing();
        int frames = 0;
        float last = 0;
        // Within 0.1 of the target at 10 counts as settled. The limit of 200 frames ends the loop
        // if the object never gets there.
        while (o->position().x < 9.9f && frames < 200) {
            h.frames(1, dt);
            ++frames;
            // The approach must neither overshoot the target nor step back from it.
            EXPECT_LE(o->position().x, 10.0f);
            EXPECT_GE(o->position().x, last);
            last = o->position().x;
        }
        settled.push_back(frames);
    }
    // The count of frames is the same at both rates, so at 30 frames per second the approach takes
    // twice as long in seconds.
    EXPECT_EQ(settled[0], settled[1]);
    EXPECT_LT(settled[0], 40);
}

TEST_F(MotionTest, SplatterAtTheFirstContactPointGoneTwoSecondsLater) {
    h.writeTemplate("Splat", {{"name", "Splat"}});
    auto* o = load({{"type", "SplatterSpawn"}, {"particlePrefab", "Splat"}});
    auto* s = o->get<SplatterSpawn>();
    eb::Collision c = fx::hit(h.find("Target"));
    // Two contact points in one collision give one splatter, at the first point; the second lies
    // far off so that a mix-up would show.
    c.contacts = {{{1, 2, 3}, {0, 1, 0}}, {{9, 9, 9}, {0, 1, 0}}};
    s->onCollisionEnter(c);
    s->onCollisionEnter(c);
    s->onCollisionEnter(fx::hit(h.find("Target"))); // no point: nothing
    std::vector<eb::SceneObject*> splats;
    // Walks through all objects because find() returns a single one and both splatters are needed.
    for (auto& obj : h.engine().objects())
        if (obj->name() == "Splat") splats.push_back(obj.get());
    ASSERT_EQ(splats.size(), 2u);
    EXPECT_EQ(splats[0]->position(), (eb::Vec3{1, 2, 3}));
    eb::Quat want = eb::Quat::euler({-90, 0, 45}), got = splats[0]->rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of their dot
    // product is compared with 1.
    EXPECT_NEAR(std::fabs(want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w), 1, 1e-5);
    // 31 steps are 1.9375 seconds and 33 are 2.0625, so the removal at two seconds falls between
    // the two checks.
    h.frames(31, kStep);
    EXPECT_NE(h.find("Splat"), nullptr);
    h.frames(2, kStep);
    EXPECT_EQ(h.find("Splat"), nullptr);
}

TEST_F(MotionTest, TheBallLookRollsWithTheBodyWhoseRotationStaysFrozen) {
    Json ball = {{"name", "Ball"},
                 {"components",
                  {{{"type", "RigidBody"},
                    {"useGravity", false},
                    {"freezeRotationX", true},
                    {"freezeRotationY", true},
                    {"freezeRotationZ", true}},
                   {{"type", "SphereCollider"}}}},
                 {"children", {{{"name", "Look"}, {"components", {{{"type", "BallRoll"}}}}}}}};
    ASSERT_TRUE(h.load(fx::scene({ball})));
    h.frames(1, kStep);
    // In 4 seconds this speed covers pi / 2. A ball of radius 0.5 turns by distance over radius,
    // here pi, which is half a turn.
    h.find("Ball")->get<eb::RigidBody>()->setVelocity({std::acos(-1.0f) / 8, 0, 0}); // half a turn in 4 s
    h.frames(64, kStep);
    auto* look = h.find("Ball")->findChild("Look");
    EXPECT_NEAR(look->up().y, -1, 1e-2) << "half a turn";
    // Only the child turns. The body's own rotation is frozen, so it stays at the identity.
    EXPECT_EQ(h.find("Ball")->rotation(), eb::Quat{});
}

TEST_F(MotionTest, PickupHideHidesItsTargetWhenTheBallTouches) {
    Json hide = {{"type", "PickupHide"}, {"Tagz", {"Player"}}, {"Target", "/Target"}};
    auto* o = load(hide);
    auto* target = h.find("Target");
    // This object is not part of the scene and starts without the Player tag, so the same object
    // serves for both the ignored and the accepted touch.
    eb::SceneObject other("Other");
    o->get<PickupHide>()->onTriggerEnter(fx::touch(&other));
    EXPECT_TRUE(target->activeSelf());
    other.setTag("Player");
    o->get<PickupHide>()->onTriggerEnter(fx::touch(&other));
    EXPECT_FALSE(target->activeSelf());
}

TEST(FadeInFrontTest, AnObjectBetweenTheCameraAndTheBallFadesAndComesBackOnceOutOfTheWay) {
    Harness h;
    // The last two digits of the colour are its opacity: cc is 204 of 255, or 0.8.
    Json mesh = fx::object("Look", {{{"type", "Mesh"}, {"color", "#ffd23fcc"}}});
    // The ring stands at 5 on the straight line from the camera at the origin to the ball at 10.
    // The fading component sits on the parent and the mesh on its child.
    Json ring =
        fx::object("Ring", {{{"type", "FadeInFront"}}}, {{"position", {0, 0, 5}}, {"children", {mesh}}});
    ASSERT_TRUE(h.load(
        fx::scene({fx::object("Cam", {{{"type", "Camera"}}}),
                   fx::object("Ball", Json::array(), {{"tag", "Player"}, {"position", {0, 0, 10}}}), ring})))
        << h.logText();
    auto* look = h.findPath("/Ring/Look")->get<eb::Mesh>();
    // Half a second is enough for the fade to finish in either direction.
    h.seconds(0.5f);
    // The fade goes to a quarter of the mesh's starting opacity, 0.8 x 0.25 = 0.2, and not to a
    // fixed value.
    EXPECT_NEAR(look->color.a, 0.8f * 0.25f, 1e-4f) << "of its own opacity";
    // 4 units to the side takes the ring off the line of sight, and the opacity must return to
    // exactly what it was.
    h.findPath("/Ring")->setPosition({4, 0, 5});
    h.seconds(0.5f);
    EXPECT_NEAR(look->color.a, 0.8f, 1e-4f);
    // The ring is back on the line but at 14, beyond the ball at 10, so direction alone must not
    // trigger the fade.
    h.findPath("/Ring")->setPosition({0, 0, 14});
    h.seconds(0.5f);
    EXPECT_NEAR(look->color.a, 0.8f, 1e-4f) << "behind the ball it hides nothing";
}
