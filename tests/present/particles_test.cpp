/*
 * Runs the particle simulation in fixed steps and checks how many particles live, where they go
 * and how they look. A test fills in EmitterSettings, builds a ParticleSim from them, calls play()
 * and then update() with the step and the emitter's position. Counts come from alive(), while
 * positions, colours and sizes are read from the DrawList that appendTo() fills. The last test
 * puts the ready-made presets through the same cycle up to stop() and finished().
 */
#include "platform/render/particles.hpp"
#include "tests/support/param_name.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace eb {
namespace {

// Sixty updates make one second, which the loop counts below rely on.
constexpr float kDt = 1.0f / 60.0f;

// A base without continuous emission, whose ranges have equal ends, so that lifetime, speed and
// size are known exactly. Tests override only what they examine.
EmitterSettings plain() {
    EmitterSettings s;
    s.rate = 0;
    s.lifetime = {1, 1};
    s.speed = {1, 1};
    s.size = {0.5f, 0.5f};
    return s;
}

TEST(Particles, BurstRateAndLifetime) {
    EmitterSettings s = plain();
    s.burst = 30;
    s.duration = 2;
    s.rate = 50;
    ParticleSim e(s);
    e.play();
    EXPECT_EQ(e.alive(), 30u);
    for (int i = 0; i < 30; ++i)
        e.update(kDt, {});
    // Half a second at 50 per second adds 25 to the burst of 30. The tolerance of one allows for a
    // particle falling on either side of a step.
    EXPECT_NEAR(static_cast<float>(e.alive()), 55, 1) << "the burst plus half a second at 50 per second";
    for (int i = 0; i < 60; ++i)
        e.update(kDt, {});
    EXPECT_NEAR(static_cast<float>(e.alive()), 50, 1) << "burst expired, one second of rate alive";
    for (int i = 0; i < 120; ++i)
        e.update(kDt, {});
    // 3.5 seconds have passed: emission ended at 2 and the last particles, living one second, were
    // gone by about 3.
    EXPECT_FALSE(e.playing()) << "duration over";
    EXPECT_TRUE(e.finished());
}

TEST(Particles, NeverMoreThanTheCap) {
    EmitterSettings s = plain();
    s.burst = 500;
    s.maxParticles = 64;
    s.rate = 1000;
    ParticleSim e(s);
    e.play();
    for (int i = 0; i < 10; ++i)
        e.update(kDt, {});
    // Only a sixth of a second has passed, so nothing has expired and the count stays at the cap.
    EXPECT_EQ(e.alive(), 64u);
}

TEST(Particles, WorldSpaceStaysBehindLocalSpaceMovesAlong) {
    for (EmitterSpace space : {EmitterSpace::World, EmitterSpace::Local}) {
        EmitterSettings s = plain();
        s.speed = {0, 0};
        s.burst = 10;
        s.lifetime = {5, 5};
        s.space = space;
        ParticleSim e(s);
        // A step of zero length puts the emitter at the origin before the burst, so the later move
        // to x = 10 separates the two spaces: world particles stay at 0, local ones follow to 10.
        e.update(0, {0, 0, 0});
        e.play();
        e.update(kDt, {10, 0, 0});
        DrawList d;
        e.appendTo(d);
        ASSERT_EQ(d.particles.size(), 10u);
        float expected = space == EmitterSpace::World ? 0.0f : 10.0f;
        for (const Particle& p : d.particles)
            EXPECT_NEAR(p.position.x, expected, 1e-4f);
    }
}

TEST(Particles, GravityDragAndColourOverLife) {
    EmitterSettings s = plain();
    s.speed = {0, 0};
    s.burst = 1;
    s.gravity = {0, -10, 0};
    s.lifetime = {2, 2};
    s.startColor = {1, 0, 0, 1};
    s.endColor = {0, 0, 1, 0};
    s.endSizeScale = 0;
    ParticleSim e(s);
    e.play();
    for (int i = 0; i < 60; ++i)
        e.update(kDt, {});
    DrawList d;
    e.appendTo(d);
    ASSERT_EQ(d.particles.size(), 1u);
    const Particle& p = d.particles[0];
    // Half of 10 times one squared is 5. The tolerance covers stepwise integration: adding gravity
    // to the speed before each move would give about 5.08.
    EXPECT_NEAR(p.position.y, -5, 0.1f) << "half g t squared after one second";
    // One second is half of the two-second life, so red and alpha are halfway from 1 to 0, and the
    // size is halfway from 0.5 to 0.
    EXPECT_NEAR(p.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(p.size, 0.25f, 1e-3f);

    s.drag = 5;
    ParticleSim slow(s);
    slow.play();
    for (int i = 0; i < 60; ++i)
        slow.update(kDt, {});
    DrawList d2;
    slow.appendTo(d2);
    // Free fall reaches about -5 in the same time, so drag must take away more than half of the
    // drop.
    EXPECT_GT(d2.particles[0].position.y, -2.5f) << "drag holds the fall back";
}

TEST(Particles, SpreadConeAndSeed) {
    EmitterSettings s = plain();
    s.burst = 200;
    s.spreadDegrees = 20;
    ParticleSim a(s, 42), b(s, 42), c(s, 43);
    for (ParticleSim* e : {&a, &b, &c}) {
        e->play();
        e->update(0.1f, {});
    }
    DrawList da, db, dc;
    a.appendTo(da);
    b.appendTo(db);
    c.appendTo(dc);
    for (const Particle& p : da.particles) {
        // The emitter is at the origin, so a particle's position also gives the direction it was
        // sent in.
        Vec3 dir = p.position.normalized();
        // The spread is measured from the +Y axis to the edge of the cone: at 20 degrees the y
        // part of a unit direction is at least about 0.94.
        EXPECT_GE(dir.y, std::cos(20 * kDegToRad) - 1e-4f);
    }
    // Equal seeds must repeat the positions exactly, without a tolerance; seed 43 must differ
    // already in the first particle.
    for (std::size_t i = 0; i < da.particles.size(); ++i)
        EXPECT_EQ(da.particles[i].position, db.particles[i].position);
    EXPECT_NE(da.particles[0].position, dc.particles[0].position);
}

struct Preset {
    const char* name;
    EmitterSettings settings;
};
void PrintTo(const Preset& c, std::ostream* os) {
    *os << c.name;
}

class ParticlePreset : public ::testing::TestWithParam<Preset> {};

TEST_P(ParticlePreset, EmitsVisibleParticlesAndDiesOutWhenStopped) {
    ParticleSim e(GetParam().settings, 9);
    e.play();
    std::size_t most = 0;
    for (int i = 0; i < 60; ++i) {
        e.update(kDt, {static_cast<float>(i) * 0.1f, 1, 0});
        // The highest count is kept because a preset that emits in bursts may have few particles
        // left at the end of the second.
        most = std::max(most, e.alive());
    }
    EXPECT_GT(most, 10u);
    DrawList d;
    e.appendTo(d);
    for (const Particle& p : d.particles) {
        ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
                    std::isfinite(p.position.z));
        EXPECT_GT(p.size, 0);
        EXPECT_GE(p.color.a, 0);
    }
    e.stop();
    // Ten seconds is the limit for the remaining particles to die, so a preset that never finishes
    // fails instead of hanging the test.
    for (int i = 0; i < 600 && !e.finished(); ++i)
        e.update(kDt, {});
    EXPECT_TRUE(e.finished());
}

INSTANTIATE_TEST_SUITE_P(Presets, ParticlePreset,
                         ::testing::Values(Preset{"explosion", particle_presets::explosion()},
                                           Preset{"fire", particle_presets::fire()},
                                           Preset{"confetti", particle_presets::confetti()},
                                           Preset{"fireworks", particle_presets::fireworks()},
                                           Preset{"splatter", particle_presets::splatter()},
                                           Preset{"wind", particle_presets::wind()}),
                         ebtest::ParamName());

} // namespace
} // namespace eb
