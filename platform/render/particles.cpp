/*
 * Simulates one emitter's particles and writes them out as billboards. Bursts from play, emit and
 * update, and the steady rate in update, all end in spawn, which appends live particles up to the
 * cap; update moves and removes them, and appendTo only reads them. In World space the emitter's
 * placement is applied at birth, in Local space at drawing. That placement changes only in update,
 * so a burst from play uses the one last given there.
 */
#include "platform/render/particles.hpp"

#include <algorithm>
#include <cmath>

namespace eb {

namespace particle_presets {

EmitterSettings explosion(Color color) {
    EmitterSettings s;
    s.rate = 0;
    s.burst = 120;
    // The burst comes from play itself; this short duration just ends emission soon after, so
    // finished() turns true once the particles die.
    s.duration = 0.01f;
    s.lifetime = {0.4f, 0.9f};
    s.speed = {3, 9};
    s.size = {0.25f, 0.6f};
    s.endSizeScale = 0.2f;
    s.startColor = color;
    s.endColor = {0.35f, 0.08f, 0.02f, 0};
    s.gravity = {0, -4, 0};
    s.drag = 2.5f;
    s.spreadDegrees = 180;
    s.blend = ParticleBlend::Additive;
    return s;
}

EmitterSettings fire() {
    EmitterSettings s;
    s.rate = 140;
    s.lifetime = {0.3f, 0.55f};
    s.speed = {0.8f, 1.6f};
    s.size = {0.55f, 0.9f};
    s.endSizeScale = 0.2f;
    s.startColor = {1.0f, 0.85f, 0.3f, 0.95f};
    s.endColor = {0.95f, 0.2f, 0.05f, 0};
    s.gravity = {0, 2.5f, 0}; // flames rise
    s.drag = 1;
    s.spreadDegrees = 30;
    s.shape = EmitShape::Sphere;
    // A sphere reads only x, as its radius.
    s.shapeSize = {0.45f, 0, 0};
    // Alpha-blended: additive flames wash out to white over a bright course.
    s.blend = ParticleBlend::Alpha;
    return s;
}

EmitterSettings confetti() {
    EmitterSettings s;
    s.rate = 0;
    s.burst = 150;
    s.duration = 0.01f;
    s.lifetime = {2.0f, 3.5f};
    s.speed = {5, 10};
    s.size = {0.12f, 0.2f};
    s.spin = {-8, 8};
    s.endColor = {1, 1, 1, 0};
    s.gravity = {0, -6, 0};
    s.drag = 1.8f;
    s.spreadDegrees = 35;
    s.look = ParticleShape::Square;
    s.coloring = ParticleColoring::RandomHue;
    return s;
}

EmitterSettings fireworks() {
    EmitterSettings s;
    s.rate = 0;
    s.burst = 90;
    // With duration left at 0 the bursts repeat until stop is called.
    s.burstInterval = 0.7f;
    s.lifetime = {0.9f, 1.4f};
    s.speed = {4, 6};
    s.size = {0.12f, 0.2f};
    s.endSizeScale = 0.4f;
    s.gravity = {0, -2.5f, 0};
    s.drag = 1.2f;
    s.spreadDegrees = 180;
    s.burstJitter = {4, 2, 1};
    s.maxParticles = 1000;
    s.blend = ParticleBlend::Additive;
    s.coloring = ParticleColoring::RandomHuePerBurst;
    return s;
}

EmitterSettings splatter(Color color) {
    EmitterSettings s;
    s.rate = 0;
    s.burst = 40;
    s.duration = 0.01f;
    s.lifetime = {0.6f, 1.1f};
    s.speed = {2, 6};
    s.size = {0.15f, 0.4f};
    s.endSizeScale = 0.6f;
    s.startColor = color;
    s.endColor = withAlpha(color, 0);
    s.gravity = {0, -12, 0};
    s.spreadDegrees = 70;
    return s;
}

EmitterSettings wind(Vec3 direction) {
    EmitterSettings s;
    s.rate = 40;
    s.lifetime = {1.0f, 1.8f};
    s.speed = {0, 0};
    s.size = {0.04f, 0.08f};
    s.startColor = {1, 1, 1, 0.45f};
    s.endColor = {1, 1, 1, 0};
    // Normalized, so the argument sets only the direction. At 12 units per second, a particle
    // living 1.8 seconds drifts 21.6 units.
    s.constantVelocity = direction.normalized() * 12.0f;
    s.shape = EmitShape::Box;
    s.shapeSize = {6, 3, 4};
    s.space = EmitterSpace::Local;
    return s;
}

} // namespace particle_presets

ParticleSim::ParticleSim(EmitterSettings settings, std::uint32_t seed)
    : settings_(settings), rng_(0x9E3779B97F4A7C15ull ^ seed) {}

float ParticleSim::random01() {
    // splitmix64: tiny, fast and the same on every platform.
    std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result can reach 0 but never rounds up to 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

// Restarts the timers but keeps particles that are still alive; they count towards the cap for the
// new burst.
void ParticleSim::play() {
    playing_ = true;
    elapsed_ = 0;
    rateDebt_ = 0;
    sinceBurst_ = 0;
    if (settings_.burst > 0) emit(settings_.burst);
}

void ParticleSim::stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

Vec3 ParticleSim::emitterToSpace(Vec3 local) const {
    return settings_.space == EmitterSpace::World ? position_ + (rotation_ * local) : local;
}
Vec3 ParticleSim::directionToSpace(Vec3 local) const {
    return settings_.space == EmitterSpace::World ? (rotation_ * local) : local;
}

void ParticleSim::emit(int count) {
    // Hue and offset are drawn once here, so the whole burst shares them.
    float hue = random01();
    Vec3 j = settings_.burstJitter;
    Vec3 offset{j.x * (random01() * 2 - 1), j.y * (random01() * 2 - 1), j.z * (random01() * 2 - 1)};
    spawn(count, offset, hue);
}

void ParticleSim::spawn(int count, Vec3 centreOffset, float burstHue) {
    const EmitterSettings& s = settings_;
    // With 950 of 1000 alive, a burst of 90 adds 50. At or over the cap the count is zero or
    // negative and the loop doesn't run.
    count = std::min(count, s.maxParticles - static_cast<int>(particles_.size()));
    float spread = std::clamp(s.spreadDegrees, 0.0f, 180.0f) * kDegToRad;
    for (int i = 0; i < count; ++i) {
        // Direction uniform over the spherical cap around +Y.
        float cosT = 1 - random01() * (1 - std::cos(spread));
        // Rounding could push the difference just below zero, and the root would then be NaN.
        float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        float phi = random01() * 2 * kPi;
        Vec3 dir{sinT * std::cos(phi), cosT, sinT * std::sin(phi)};

        Vec3 at = centreOffset;
        if (s.shape == EmitShape::Sphere) {
            Vec3 u = (Vec3{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1}).normalized();
            // The cube root spreads distances evenly by volume: half the radius holds an eighth of
            // it, and a draw of 0.125 gives 0.5.
            at += u * (s.shapeSize.x * std::cbrt(random01()));
        } else if (s.shape == EmitShape::Box) {
            at += Vec3{s.shapeSize.x * (random01() * 2 - 1), s.shapeSize.y * (random01() * 2 - 1),
                       s.shapeSize.z * (random01() * 2 - 1)};
        }

        Live p{};
        p.position = emitterToSpace(at);
        p.velocity = directionToSpace(dir * random(s.speed));
        // The floor keeps appendTo from dividing by a zero lifetime.
        p.lifetime = std::max(random(s.lifetime), 1e-3f);
        p.size = random(s.size);
        p.rotation = random01() * 2 * kPi;
        p.spin = random(s.spin);
        p.start = s.startColor;
        p.end = s.endColor;
        if (s.coloring != ParticleColoring::Gradient) {
            float hue = s.coloring == ParticleColoring::RandomHue ? random01() : burstHue;
            // The hue replaces the RGB of both colours; only their alphas still count, so the
            // particle fades without changing tint.
            Color c = hsv(hue, 0.75f, 1.0f, s.startColor.a);
            p.start = c;
            p.end = withAlpha(c, s.endColor.a);
        }
        particles_.push_back(p);
    }
}

void ParticleSim::update(float dt, Vec3 position, Quat rotation) {
    // Stored before the dt check, so Local particles follow the emitter even while time stands
    // still.
    position_ = position;
    rotation_ = rotation;
    if (dt <= 0) return;
    const EmitterSettings& s = settings_;

    // Exponential decay makes two half steps damp as much as one full step. Drag 2.5 over 0.1
    // seconds keeps about 78% of the velocity.
    const float damping = std::exp(-std::max(s.drag, 0.0f) * dt);
    // Kept out of the particle's velocity, so drag never slows the wind.
    const Vec3 drift = directionToSpace(s.constantVelocity) * dt;
    const Vec3 fall = s.gravity * dt;
    for (std::size_t i = 0; i < particles_.size();) {
        Live& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, which is cheap but changes the order. The index
            // stays put so that the moved one is updated too.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + fall) * damping;
        p.position += p.velocity * dt + drift;
        p.rotation += p.spin * dt;
        ++i;
    }

    if (!playing_) return;
    elapsed_ += dt;
    sinceBurst_ += dt;
    if (s.burst > 0 && s.burstInterval > 0)
        while (sinceBurst_ >= s.burstInterval) {
            sinceBurst_ -= s.burstInterval;
            emit(s.burst);
        }
    if (s.rate > 0) {
        rateDebt_ += s.rate * dt;
        // Whole particles are spawned and the fraction carried over: at 1.4 per step, successive
        // steps give 1, 1 and 2.
        int n = static_cast<int>(rateDebt_);
        rateDebt_ -= static_cast<float>(n);
        spawn(n, {}, 0);
    }
    // Checked last, so the step that reaches the duration still emits.
    if (s.duration > 0 && elapsed_ >= s.duration) playing_ = false;
}

void ParticleSim::appendTo(DrawList& list) const {
    const EmitterSettings& s = settings_;
    const bool local = s.space == EmitterSpace::Local;
    list.particles.reserve(list.particles.size() + particles_.size());
    for (const Live& p : particles_) {
        // Stays below 1, because update removes a particle once its age reaches its lifetime.
        float t = p.age / p.lifetime;
        Particle out;
        out.position = local ? position_ + (rotation_ * p.position) : p.position;
        out.size = p.size * (1 + (s.endSizeScale - 1) * t);
        out.color = lerp(p.start, p.end, t);
        out.rotation = p.rotation;
        out.blend = s.blend;
        out.shape = s.look;
        list.particles.push_back(out);
    }
}

} // namespace eb
