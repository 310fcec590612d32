#pragma once
// Critically damped follow: moves `current` toward `target`, reaching it in
// about `smoothTime` seconds without ever passing it. `velocity` is the
// caller's state between calls (start it at zero).
#include "platform/render/math.hpp"

#include <limits>

namespace eb {

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = std::numeric_limits<float>::infinity());

} // namespace eb
