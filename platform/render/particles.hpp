#pragma once
// Particle emitters: settings plus the live particles of one emitter,
// simulated on the CPU and written into a DrawList as billboards.
#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <vector>

namespace eb {

struct Range {
    float min = 0, max = 0;
};

enum class EmitterSpace : std::uint8_t {
    World, // particles stay where they were emitted (a trail behind a moving point)
    Local, // particles move with the emitter
};
enum class EmitShape : std::uint8_t { Point, Sphere, Box };
enum class ParticleColoring : std::uint8_t {
    Gradient,          // startColor to endColor
    RandomHuePerBurst, // every burst picks a hue (fireworks)
    RandomHue,         // every particle picks a hue (confetti)
};

struct EmitterSettings {
    float rate = 10;         // particles per second while playing
    int burst = 0;           // emitted at once when played, and every burstInterval
    float burstInterval = 0; // 0: only the first burst
    float duration = 0;      // seconds of emission, 0 for endless
    int maxParticles = 500;

    Range lifetime{1, 1};
    Range speed{1, 2};
    Range size{0.2f, 0.2f}; // at birth
    float endSizeScale = 1; // size at death as a factor of size at birth
    Range spin{0, 0};       // radians per second
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};

    Vec3 gravity{0, 0, 0};
    float drag = 0;           // fraction of velocity lost per second
    Vec3 constantVelocity{};  // added to every particle (wind), in the emitter's space
    float spreadDegrees = 25; // half-angle of the cone around the emitter's +Y
    EmitShape shape = EmitShape::Point;
    Vec3 shapeSize{0.5f, 0.5f, 0.5f}; // sphere radius in x; box half extents
    Vec3 burstJitter{};               // each burst's centre moves by up to this much

    EmitterSpace space = EmitterSpace::World;
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleShape look = ParticleShape::Soft;
    ParticleColoring coloring = ParticleColoring::Gradient;
};

namespace particle_presets {
EmitterSettings explosion(Color color = {1.0f, 0.55f, 0.15f, 1});
EmitterSettings fire(); // follows its point: world space, set the emitter's position every frame
EmitterSettings confetti();
EmitterSettings fireworks();
EmitterSettings splatter(Color color = {0.85f, 0.1f, 0.2f, 1});
EmitterSettings wind(Vec3 direction = {-1, 0, 0});
} // namespace particle_presets

class ParticleSim {
public:
    explicit ParticleSim(EmitterSettings settings = {}, std::uint32_t seed = 1);

    EmitterSettings& settings() { return settings_; }
    const EmitterSettings& settings() const { return settings_; }

    void play();                   // starts emitting (with the first burst)
    void stop(bool clear = false); // stops emitting; live particles fade out unless cleared
    void emit(int count);          // an extra burst now
    bool playing() const { return playing_; }
    // Not emitting and nothing left alive: the owner may remove it.
    bool finished() const { return !playing_ && particles_.empty(); }

    // Moves the emitter and advances the simulation by `dt` seconds.
    void update(float dt, Vec3 position, Quat rotation = {});
    void appendTo(DrawList& list) const;

    std::size_t alive() const { return particles_.size(); }

private:
    struct Live {
        Vec3 position, velocity;
        float age, lifetime, size, rotation, spin;
        Color start, end;
    };
    float random01();
    float random(Range r) { return r.min + (r.max - r.min) * random01(); }
    void spawn(int count, Vec3 centreOffset, float hue);
    Vec3 emitterToSpace(Vec3 local) const;
    Vec3 directionToSpace(Vec3 local) const;

    EmitterSettings settings_;
    std::uint64_t rng_;
    std::vector<Live> particles_;
    bool playing_ = false;
    float elapsed_ = 0, rateDebt_ = 0, sinceBurst_ = 0;
    Vec3 position_;
    Quat rotation_;
};

} // namespace eb
