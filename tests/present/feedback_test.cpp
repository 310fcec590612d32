// Camera shake, tweens, smooth damping and fade curves.
#include "platform/motion/fade_curve.hpp"
#include "platform/motion/shake.hpp"
#include "platform/motion/smooth_damp.hpp"
#include "platform/motion/timeline.hpp"
#include "platform/motion/tween.hpp"
#include "tests/support/param_name.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace eb {
namespace {

// One frame at 60 a second. The frame counts below are built on it: 30 frames make half a second.
constexpr float kDt = 1.0f / 60.0f;

// One rough figure for how strong a shake is. It adds a distance to an angle, so it is only good
// for telling movement from rest.
float size(const ShakeOffset& o) {
    return o.position.length() + o.rotation.length();
}

TEST(CameraShake, SimultaneousShakesAddUp) {
    // All three get the same seed. A shake's noise depends on how many were started before it,
    // which is why `b` needs an empty first shake to line its second up with the one in `both`.
    CameraShaker a(5), b(5), both(5);
    a.shakeOnce(2, 10, 0.1f, 1.0f);
    b.shakeOnce(0, 10, 0.1f, 1.0f); // same noise stretch as in `both`, contributes nothing
    b.startShake(1, 4, 0.3f);
    both.shakeOnce(2, 10, 0.1f, 1.0f);
    both.startShake(1, 4, 0.3f);
    float largest = 0;
    // 90 frames are 1.5 s, longer than the 1.1 s of the first shake, so the sums are also compared
    // after it has ended and only the sustained one runs.
    for (int i = 0; i < 90; ++i) {
        ShakeOffset sa = a.update(kDt), sb = b.update(kDt), s = both.update(kDt);
        for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
            EXPECT_NEAR(s.position.*axis, sa.position.*axis + sb.position.*axis, 1e-5f);
            EXPECT_NEAR(s.rotation.*axis, sa.rotation.*axis + sb.rotation.*axis, 1e-5f);
        }
        largest = std::max(largest, size(s));
    }
    // Three shakers that stayed still would pass the comparisons above, so some real movement is
    // required.
    EXPECT_GT(largest, 0.1f);
}

TEST(CameraShake, OnceFadesInThenComesToRest) {
    CameraShaker s(1);
    s.shakeOnce(3, 12, 0.2f, 0.5f);
    float largest = 0;
    int frames = 0;
    // The limit of 600 frames makes a shake that doesn't end fail the length check instead of
    // hanging the test. The expected 0.7 s is about 42 frames.
    while (s.active() > 0 && frames < 600) {
        const ShakeOffset& o = s.update(kDt);
        // Never beyond the magnitude times the influence.
        EXPECT_LE(std::abs(o.position.x), 3 * CameraShaker::kDefaultPositionInfluence.x + 1e-4f);
        EXPECT_LE(std::abs(o.rotation.y), 3 * CameraShaker::kDefaultRotationInfluence.y + 1e-4f);
        largest = std::max(largest, size(o));
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 0.7f, 2 * kDt) << "fade-in plus fade-out";
    EXPECT_GT(largest, 0.3f);
    // The rest position must be exactly zero, or the camera would stay slightly off after a shake.
    EXPECT_EQ(s.offset().position, Vec3{});
    EXPECT_EQ(s.update(kDt).rotation, Vec3{});
}

TEST(CameraShake, SustainedHoldsUntilStoppedThenFadesOut) {
    CameraShaker s(2);
    auto id = s.startShake(1, 6, 0.5f);
    float late = 0;
    // Ten seconds of frames, of which only the last 59 are measured. For the earlier ones the
    // comma expression still advances the shake but yields 0.
    for (int i = 0; i < 600; ++i)
        late = std::max(late, i > 540 ? size(s.update(kDt)) : (s.update(kDt), 0.0f));
    EXPECT_EQ(s.active(), 1u);
    EXPECT_GT(late, 0.05f) << "still shaking after ten seconds";
    s.stop(id, 0.25f);
    s.stop(999, 0.0f); // unknown ids are ignored
    // A fade of 0.25 s takes 15 frames; one more is allowed for rounding.
    for (int i = 0; i < 16 && s.active() > 0; ++i)
        s.update(kDt);
    EXPECT_EQ(s.active(), 0u);
    EXPECT_EQ(s.offset().position, Vec3{});
}

TEST(CameraShake, MovesSmoothlyNotInJumps) {
    CameraShaker s(3);
    // With no fade-in the shake has its full strength at once, so the first offset is taken before
    // the loop and the start is not counted as a jump.
    s.startShake(2, 5, 0);
    ShakeOffset prev = s.update(kDt);
    // The limit below works out as 2 * 2 * 5 / 60 * 4, about 1.33 per frame, for magnitude 2 and
    // roughness 5.
    for (int i = 0; i < 300; ++i) {
        ShakeOffset o = s.update(kDt);
        // Noise cycles `roughness` times a second: a step moves a small part of the range.
        EXPECT_LT((o.rotation - prev.rotation).length(), 2 * 2.0f * 5 * kDt * 4);
        prev = o;
    }
    // The range includes negative positions and crosses whole numbers, where one noise cell meets
    // the next and a wrong rounding would show as a jump.
    for (float x = -3; x < 3; x += 0.01f) {
        EXPECT_LE(std::abs(perlinNoise(x)), 1.0f);
        EXPECT_LT(std::abs(perlinNoise(x + 0.001f) - perlinNoise(x)), 0.01f);
    }
    // Gradient noise is zero at whole positions.
    EXPECT_EQ(perlinNoise(2.0f), 0.0f);
}

class TweenEase : public ::testing::TestWithParam<Ease> {};

TEST_P(TweenEase, ReachesItsTargetExactlyAtTheEnd) {
    // Both ends are fixed for all the curves, including OutBack and OutElastic, which pass the
    // target on the way.
    EXPECT_NEAR(ease(GetParam(), 0), 0, 1e-6f);
    EXPECT_NEAR(ease(GetParam(), 1), 1, 1e-6f);
    Tweens tweens;
    float scaleX = 0.25f;
    int done = 0;
    tweens.to([&] { return scaleX; }, [&](float v) { scaleX = v; }, 3.0f, 0.5f, GetParam(), [&] { ++done; });
    // Adding 1/60 thirty times in float need not give exactly 0.5. The tween must still finish on
    // the 30th frame, not before, and write the target itself rather than a value computed close
    // to it.
    for (int i = 0; i < 29; ++i) {
        tweens.update(kDt);
        EXPECT_EQ(done, 0);
    }
    tweens.update(kDt); // the 30th frame of 1/60 s: half a second
    EXPECT_EQ(scaleX, 3.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tweens.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllEases, TweenEase,
                         ::testing::Values(Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
                                           Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InSine,
                                           Ease::OutSine, Ease::InOutSine, Ease::OutBack, Ease::OutElastic,
                                           Ease::OutBounce),
                         [](const auto& p) { return ebtest::testNameOf(std::string(easeName(p.param))); });

TEST(Tween, StartsFromTheValueWhenItRunsAndCanBeCancelled) {
    Tweens tweens;
    float v = 0;
    bool done = false;
    // The getter is read at the first update and not here, so the change of `v` just below moves
    // the starting point.
    auto id =
        tweens.to([&] { return v; }, [&](float x) { v = x; }, 10, 1.0f, Ease::Linear, [&] { done = true; });
    v = 4; // changed after the tween was asked for, before it ran
    tweens.update(kDt);
    EXPECT_NEAR(v, 4 + 6 * kDt, 1e-5f) << "starts from 4 and takes its first step at once";
    for (int i = 0; i < 29; ++i)
        tweens.update(kDt);
    EXPECT_NEAR(v, 4 + 6 * 0.5f, 0.05f) << "linear: half way at half time";

    // Cancelled half way: the value stays where it is and nothing is reported.
    tweens.cancel(id);
    EXPECT_FALSE(tweens.active(id));
    float before = v;
    for (int i = 0; i < 60; ++i)
        tweens.update(kDt);
    EXPECT_EQ(v, before);
    EXPECT_FALSE(done);

    // A duration of zero must reach the target on the next update, even one with no time in it,
    // without dividing by that duration.
    float instant = 1;
    tweens.to([&] { return instant; }, [&](float x) { instant = x; }, 7, 0);
    tweens.update(0);
    EXPECT_EQ(instant, 7);
}

TEST(Tween, DoneMayStartTheNextTween) {
    Tweens tweens;
    float v = 0;
    std::function<void()> back = [&] { tweens.to([&] { return v; }, [&](float x) { v = x; }, 0, 0.1f); };
    // `back` runs from inside update and adds a tween there, so update must cope with its own list
    // growing while it works through it.
    tweens.to([&] { return v; }, [&](float x) { v = x; }, 1, 0.1f, Ease::Linear, back);
    for (int i = 0; i < 6; ++i) // 0.1 s
        tweens.update(kDt);
    EXPECT_EQ(v, 1);
    // The finished tween is gone and the new one is waiting. It gets its full 0.1 s from the next
    // update, not what was left of this one.
    EXPECT_EQ(tweens.count(), 1u) << "the way back, not yet started";
    for (int i = 0; i < 6; ++i)
        tweens.update(kDt);
    EXPECT_EQ(v, 0);
}

struct DampCase {
    float smoothTime, dt;
    Vec3 from, to;
};
// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as DampCase.
// It replaces a raw byte dump in messages about a case.
void PrintTo(const DampCase& c, std::ostream* os) {
    *os << "smoothTime " << c.smoothTime << ", dt " << c.dt;
}

class SmoothDamp : public ::testing::TestWithParam<DampCase> {};

TEST_P(SmoothDamp, SettlesOnTheTargetWithoutOvershoot) {
    const DampCase& c = GetParam();
    Vec3 pos = c.from, vel{};
    // Progress is measured along the straight line from start to target, which turns a movement in
    // three axes into one number that may neither fall nor pass `total`.
    const Vec3 dir = (c.to - c.from).normalized();
    const float total = (c.to - c.from).length();
    float progress = 0;
    // Runs for twelve smoothing times and one second more: 4.6 s for 0.3. The extra second gives
    // the very short smoothing times enough steps.
    for (float t = 0; t < c.smoothTime * 12 + 1; t += c.dt) {
        // `vel` carries the speed from one call to the next, so a caller has to keep it for as
        // long as the movement lasts.
        pos = smoothDamp(pos, c.to, vel, c.smoothTime, c.dt);
        float along = dot(pos - c.from, dir);
        ASSERT_LE(along, total + 1e-4f) << "passed the target at t=" << t;
        ASSERT_GE(along, progress - 1e-5f) << "went back at t=" << t;
        progress = along;
    }
    EXPECT_LT((pos - c.to).length(), 1e-3f);
    EXPECT_LT(vel.length(), 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Steps, SmoothDamp,
                         ::testing::Values(DampCase{0.3f, 1 / 60.0f, {0, 0, 0}, {10, 2, -3}},
                                           DampCase{0.05f, 1 / 30.0f, {5, 5, 5}, {-5, 0, 1}},
                                           DampCase{1.0f, 0.5f, {0, 0, 0}, {1, 0, 0}}, // huge steps
                                           DampCase{0.2f, 1 / 240.0f, {0, 0, 0}, {0, 0.001f, 0}}),
                         ebtest::ParamName());

TEST(SmoothDampLimits, MaxSpeedAndZeroTime) {
    Vec3 vel{};
    Vec3 p = smoothDamp({0, 0, 0}, {100, 0, 0}, vel, 0.5f, 0.1f, 2.0f);
    EXPECT_LE(p.x, 2.0f * 0.1f * 2.5f);
    // No time passed means no movement. `vel` still holds the speed from the call above, so this
    // also covers a body already moving, and the step must not divide by zero.
    EXPECT_EQ(smoothDamp({1, 2, 3}, {0, 0, 0}, vel, 0.5f, 0.0f), (Vec3{1, 2, 3}));
}

TEST(FadeCurve, LoadsEveryKeyFormAndEvaluates) {
    std::string err;
    // The keys use the three accepted forms: time and value, an object with named tangents, and
    // four numbers with the tangents at the end.
    auto j = nlohmann::json::parse(
        R"([[0, 0], {"time": 1, "value": 1, "in": 0, "out": 0}, [2, 1, 0, -2], [3, 0]])");
    auto c = FadeCurve::fromJson(j, "Scenes/Start.json:/fader/curve", err);
    ASSERT_TRUE(c) << err;
    // Outside the keys the curve holds its first or last value, both 0 here.
    EXPECT_EQ(c->evaluate(-5), 0);
    EXPECT_EQ(c->evaluate(10), 0);
    EXPECT_NEAR(c->evaluate(0.5f), 0.5f, 0.15f);
    EXPECT_EQ(c->evaluate(1), 1);
    EXPECT_NEAR(c->evaluate(1.5f), 1, 1e-6f) << "flat tangents between equal keys stay flat";
    EXPECT_NEAR(c->evaluate(3), 0, 1e-6f);
    EXPECT_EQ(c->startTime(), 0);
    EXPECT_EQ(c->endTime(), 3);

    // The arguments are start time, start value, end time and end value, so it falls from 1 to 0
    // over two seconds: at 0.5 it gives 0.75.
    FadeCurve straight = FadeCurve::linear(0, 1, 2, 0);
    for (float t = 0; t <= 2; t += 0.25f)
        EXPECT_NEAR(straight.evaluate(t), 1 - t / 2, 1e-5f);
    // A curve without keys gives 0.
    EXPECT_EQ(FadeCurve().evaluate(1), 0);
}

TEST(FadeCurve, BadContentNamesTheFileAndTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"time": 0})", "an array of keys"},
        {R"([[0, 0], [1]])", "key 1: expected [time, value]"},
        {R"([[0, "a"]])", "key 0: every entry must be a finite number"},
        {R"([{"time": 0}])", "key 0: needs \"time\" and \"value\""},
        {R"([{"time": 0, "value": 1, "slope": 2}])", "unknown field \"slope\""},
        {R"([[1, 0], [0, 1]])", "key 1: times must not decrease"},
        {R"([true])", "key 0: expected an array or an object"},
    };
    // The error must contain both the place passed in by the caller and the reason. Keys are
    // counted from 0, so "key 1" is the second one.
    for (auto [text, expected] : cases) {
        std::string err;
        EXPECT_FALSE(FadeCurve::fromJson(nlohmann::json::parse(text), "Scenes/A.json:/x", err)) << text;
        EXPECT_NE(err.find("Scenes/A.json:/x"), std::string::npos) << err;
        EXPECT_NE(err.find(expected), std::string::npos) << err;
    }
}

} // namespace
} // namespace eb
