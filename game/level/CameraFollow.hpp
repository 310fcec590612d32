#pragma once
// Keeps the camera behind and above the ball, smoothly. A replaced ball (a
// continue, a restart) is picked up again by its tag.
#include "platform/core/engine.hpp"

#include <string>

class CameraFollow : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> target;
    std::string targetTag = "Player";
    // From the ball to the camera, world axes.
    eb::Vec3 offset{-7, 4, -6};
    // From the ball to the point the camera looks at.
    eb::Vec3 lookOffset{5, 0, 0};
    float smoothTime = 0.15f;
    // Bounces would shake the view; height follows more slowly.
    float heightSmoothTime = 0.45f;
    bool lookAtTarget = true;

    void update() override;
    static void reflect(eb::TypeBuilder<CameraFollow>& t);

private:
    bool placed_ = false;
    eb::Vec3 velocity_{};
    eb::Vec3 heightVelocity_{};
};
