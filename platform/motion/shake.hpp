#pragma once
// Camera shake: smooth noise, shakes that fade in and out, sustained shakes
// that run until stopped, all adding up into one offset for the camera.
#include "platform/render/math.hpp"

#include <cstdint>
#include <vector>

namespace eb {

struct ShakeOffset {
    Vec3 position; // world units
    Vec3 rotation; // Euler degrees
};

class CameraShaker {
public:
    using Id = std::uint32_t;
    // How far one unit of magnitude moves and turns the camera.
    static constexpr Vec3 kDefaultPositionInfluence{0.15f, 0.15f, 0.15f};
    static constexpr Vec3 kDefaultRotationInfluence{1, 1, 1};

    explicit CameraShaker(std::uint32_t seed = 1);

    // Rises over `fadeIn` seconds, then dies away over `fadeOut`. Roughness is
    // how fast it trembles (noise cycles per second).
    Id shakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut,
                 Vec3 positionInfluence = kDefaultPositionInfluence,
                 Vec3 rotationInfluence = kDefaultRotationInfluence);
    // Rises over `fadeIn` and holds until stopped.
    Id startShake(float magnitude, float roughness, float fadeIn,
                  Vec3 positionInfluence = kDefaultPositionInfluence,
                  Vec3 rotationInfluence = kDefaultRotationInfluence);
    // Fades a shake out from where it is; unknown ids are ignored.
    void stop(Id id, float fadeOut);
    void stopAll(float fadeOut);

    // Advances every shake and returns their sum.
    const ShakeOffset& update(float dt);
    const ShakeOffset& offset() const { return offset_; }
    std::size_t active() const { return shakes_.size(); }

private:
    enum class Phase : std::uint8_t { FadingIn, Holding, FadingOut };
    struct Shake {
        Id id;
        float magnitude, roughness, fadeIn, fadeOut;
        Vec3 posInfluence, rotInfluence;
        bool sustained;
        Phase phase = Phase::FadingIn;
        float level = 0; // 0..1
        float tick = 0;
        float seed[6];
    };
    Id add(Shake s);

    std::uint32_t rng_;
    Id nextId_ = 1;
    std::vector<Shake> shakes_;
    ShakeOffset offset_;
};

// Gradient noise in -1..1, smooth, zero at whole numbers.
float perlinNoise(float x);

} // namespace eb
