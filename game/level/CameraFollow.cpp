/*
 * Each frame this finds the ball, eases the camera towards the ball's position plus offset, then
 * turns it to the look point. Ground and height movement are smoothed apart, each carrying its own
 * velocity from frame to frame. The first frame with a target snaps into place; placed_ stays set
 * afterwards, so a replacement ball is glided to.
 */
#include "game/level/CameraFollow.hpp"

#include "platform/motion/smooth_damp.hpp"

#include <algorithm>
#include <cmath>

void CameraFollow::update() {
    if (!target && !targetTag.empty()) target = eb::engine().findWithTag(targetTag);
    if (!target) return;
    eb::Vec3 ball = target->position();
    eb::Vec3 wanted = ball + offset;
    eb::SceneObject* self = object();
    if (!placed_) {
        // The first ball of the scene: start in place rather than fly in.
        self->setPosition(wanted);
        velocity_ = heightVelocity_ = {};
        placed_ = true;
    } else {
        float dt = eb::time().deltaTime;
        eb::Vec3 p = self->position();
        // The axis left out is zero on both sides, so height never leaks into the ground
        // smoothing.
        eb::Vec3 flat = eb::smoothDamp({p.x, 0, p.z}, {wanted.x, 0, wanted.z}, velocity_, smoothTime, dt);
        eb::Vec3 up = eb::smoothDamp({0, p.y, 0}, {0, wanted.y, 0}, heightVelocity_, heightSmoothTime, dt);
        self->setPosition({flat.x, up.y, flat.z});
    }
    if (!lookAtTarget) return;
    // Measured from the position just set, so the aim fits this frame.
    eb::Vec3 d = ball + lookOffset - self->position();
    float len = d.length();
    if (len < 1e-4f) return;
    float yaw = std::atan2(d.x, d.z) * eb::kRadToDeg;
    // Positive pitch looks down. With the default offsets and a settled camera, d is (12, -4, 6)
    // with length 14, giving pitch about 16.6 and yaw about 63.4 degrees. The clamp keeps rounding
    // from pushing asin out of its range.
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
