/*
 * Sums a list of independent noise-driven shakes into one position and rotation offset. Each shake
 * carries its own fade level, phase and noise position; update moves all of them on by one step,
 * adds them up and then drops those that have faded out. The stop calls only change a shake's
 * phase, so removal is left to the next update.
 */
#include "platform/motion/shake.hpp"

#include <algorithm>
#include <cmath>

namespace eb {

namespace {
// Mixes the bits so that neighbouring lattice points get unrelated gradients, without a table; the
// same index gives the same result every time.
std::uint32_t hash(std::int32_t i) {
    auto x = static_cast<std::uint32_t>(i);
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
float gradient(std::int32_t i) {
    return static_cast<float>(hash(i) & 0xffff) / 32767.5f - 1.0f;
}
} // namespace

// Blends the slopes of the two surrounding whole numbers. With gradients 1 and -1 at x = 0.5, a
// and b are both 0.5, and doubling gives the peak of 1.
float perlinNoise(float x) {
    float fl = std::floor(x);
    auto i = static_cast<std::int32_t>(fl);
    float f = x - fl;
    float u = f * f * f * (f * (f * 6 - 15) + 10);
    float a = gradient(i) * f, b = gradient(i + 1) * (f - 1);
    // A 1D gradient noise peaks at half the gradient; scale to -1..1.
    return std::clamp((a + (b - a) * u) * 2.0f, -1.0f, 1.0f);
}

CameraShaker::CameraShaker(std::uint32_t seed) : rng_(seed * 2654435761U + 1) {}

CameraShaker::Id CameraShaker::add(Shake s) {
    s.id = nextId_++;
    // Every channel of every shake reads its own stretch of noise.
    for (float& v : s.seed) {
        rng_ = rng_ * 1664525U + 1013904223U;
        // The top 24 bits fit a float exactly, so the start lies between 0.5 and 1000.5.
        v = static_cast<float>(rng_ >> 8) / static_cast<float>(1 << 24) * 1000.0f + 0.5f;
    }
    shakes_.push_back(s);
    return s.id;
}

CameraShaker::Id CameraShaker::shakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut,
                                         Vec3 positionInfluence, Vec3 rotationInfluence) {
    return add({0, magnitude, roughness, fadeIn, fadeOut, positionInfluence, rotationInfluence, false});
}

CameraShaker::Id CameraShaker::startShake(float magnitude, float roughness, float fadeIn,
                                          Vec3 positionInfluence, Vec3 rotationInfluence) {
    // The fade-out time is 0 here because stop supplies it.
    return add({0, magnitude, roughness, fadeIn, 0, positionInfluence, rotationInfluence, true});
}

void CameraShaker::stop(Id id, float fadeOut) {
    for (Shake& s : shakes_)
        if (s.id == id) {
            // The level is kept, and fadeOut is the time for a full fall from 1: a shake stopped
            // at level 0.5 with fadeOut 2 is gone after 1 second.
            s.phase = Phase::FadingOut;
            s.fadeOut = fadeOut;
        }
}

void CameraShaker::stopAll(float fadeOut) {
    for (Shake& s : shakes_)
        stop(s.id, fadeOut);
}

const ShakeOffset& CameraShaker::update(float dt) {
    offset_ = {};
    dt = std::max(dt, 0.0f);
    for (Shake& s : shakes_) {
        if (s.phase == Phase::FadingIn) {
            // A zero fade-in jumps to full level, which also avoids the division; the fade-out
            // begins with the next update.
            s.level = s.fadeIn > 0 ? s.level + dt / s.fadeIn : 1.0f;
            if (s.level >= 1) {
                s.level = 1;
                s.phase = s.sustained ? Phase::Holding : Phase::FadingOut;
            }
        } else if (s.phase == Phase::FadingOut) {
            s.level = s.fadeOut > 0 ? s.level - dt / s.fadeOut : 0.0f;
        }
        s.level = std::clamp(s.level, 0.0f, 1.0f);
        s.tick += dt * std::max(s.roughness, 0.0f);
        // Eased, so a shake neither starts nor ends with a jolt.
        float amp = s.magnitude * s.level * s.level * (3 - 2 * s.level);
        Vec3 n{perlinNoise(s.tick + s.seed[0]), perlinNoise(s.tick + s.seed[1]),
               perlinNoise(s.tick + s.seed[2])};
        Vec3 r{perlinNoise(s.tick + s.seed[3]), perlinNoise(s.tick + s.seed[4]),
               perlinNoise(s.tick + s.seed[5])};
        offset_.position += scale(n, s.posInfluence) * amp;
        offset_.rotation += scale(r, s.rotInfluence) * amp;
    }
    // The phase is tested too, since a shake that has just begun to fade in may also be at level
    // 0.
    std::erase_if(shakes_, [](const Shake& s) { return s.phase == Phase::FadingOut && s.level <= 0; });
    return offset_;
}

} // namespace eb
