#include "game/level/CameraFollow.hpp"

#include <algorithm>
#include <cmath>

namespace {
// One axis of a critically damped spring towards `target`.
float damp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return target + (change + temp) * decay;
}
} // namespace

void CameraFollow::update() {
    if (!target && !targetTag.empty()) target = eb::engine().findWithTag(targetTag);
    if (!target) return;
    eb::Vec3 ball = target->position();
    eb::Vec3 wanted = ball + offset;
    eb::SceneObject* self = object();
    if (!placed_) {
        // The first ball of the scene: start in place rather than fly in.
        self->setPosition(wanted);
        velocity_ = {};
        placed_ = true;
    } else {
        float dt = eb::time().deltaTime;
        eb::Vec3 p = self->position();
        p.x = damp(p.x, wanted.x, velocity_.x, smoothTime, dt);
        p.y = damp(p.y, wanted.y, velocity_.y, heightSmoothTime, dt);
        p.z = damp(p.z, wanted.z, velocity_.z, smoothTime, dt);
        self->setPosition(p);
    }
    if (!lookAtTarget) return;
    eb::Vec3 d = ball + lookOffset - self->position();
    float len = d.length();
    if (len < 1e-4f) return;
    float yaw = std::atan2(d.x, d.z) * eb::kRadToDeg;
    float pitch = std::asin(std::clamp(-d.y / len, -1.0f, 1.0f)) * eb::kRadToDeg;
    self->setEulerAngles({pitch, yaw, 0});
}

void CameraFollow::reflect(eb::TypeBuilder<CameraFollow>& t) {
    t.field("target", &CameraFollow::target)
        .field("targetTag", &CameraFollow::targetTag)
        .field("offset", &CameraFollow::offset)
        .field("lookOffset", &CameraFollow::lookOffset)
        .field("smoothTime", &CameraFollow::smoothTime)
        .field("heightSmoothTime", &CameraFollow::heightSmoothTime)
        .field("lookAtTarget", &CameraFollow::lookAtTarget);
}
