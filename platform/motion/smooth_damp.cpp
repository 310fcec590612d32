#include "platform/motion/smooth_damp.hpp"

#include <algorithm>

namespace eb {

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
    if (!(dt > 0)) return current;
    smoothTime = std::max(smoothTime, 1e-4f);
    const float omega = 2.0f / smoothTime;
    // Padé approximation of exp(-omega * dt), exact enough and stable for any dt.
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vec3 change = current - target;
    const Vec3 goal = target;
    const float maxChange = maxSpeed * smoothTime;
    if (float len = change.length(); len > maxChange && len > 0) change = change * (maxChange / len);
    target = current - change;

    const Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    Vec3 out = target + (change + temp) * decay;

    // Landed past the goal: stop on it instead.
    if (dot(goal - current, out - goal) > 0) {
        out = goal;
        velocity = {};
    }
    return out;
}

} // namespace eb
