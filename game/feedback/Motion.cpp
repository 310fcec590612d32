/*
 * Moves things for show: most components here work out a small step in update() from the frame
 * time and apply it to their own object. AnimationScript keeps timers for its bob and pulse,
 * follow keeps a velocity between frames, and BallRoll reads its motion from a physics body.
 * SplatterSpawn and PickupHide have no update() and act on contacts instead.
 */
#include "game/feedback/Motion.hpp"

#include "platform/motion/smooth_damp.hpp"

#include <algorithm>
#include <cmath>

void AnimationScript::update() {
    if (!isAnimated) return;
    eb::SceneObject* self = object();
    float dt = eb::time().deltaTime;
    if (isRotating) self->rotate(rotationAngle * (rotationSpeed * dt));
    if (isFloating) {
        floatTimer += dt;
        self->translate({0, 0, floatSpeed});
        // With floatRate 1 the object rises for 1 s, then sinks for 2 s and rises for 2 s in turn,
        // because floatSpeed changes sign only at every second expiry of the timer.
        if (goingUp && floatTimer >= floatRate) {
            floatSpeed = -floatSpeed;
            floatTimer = 0;
            goingUp = false;
        } else if (!goingUp && floatTimer >= floatRate) {
            // Only the end of an up phase turns the bob round.
            floatTimer = 0;
            goingUp = true;
        }
    }
    if (isScaling) {
        scaleTimer += dt;
        const eb::Vec3& to = scalingUp ? endScale : startScale;
        // Starts from the current scale, so the pulse eases in: scaleSpeed 2 and a frame of 0.02 s
        // cover 4% of what is left. The clamp keeps a long frame from overshooting. The direction
        // turns on scaleTimer, whether or not the scale has arrived.
        self->setLocalScale(eb::lerp(self->localScale(), to, std::clamp(scaleSpeed * dt, 0.0f, 1.0f)));
        if (scaleTimer >= scaleRate) {
            scaleTimer = 0;
            scalingUp = !scalingUp;
        }
    }
}

void AnimationScript::reflect(eb::TypeBuilder<AnimationScript>& t) {
    t.field("isAnimated", &AnimationScript::isAnimated)
        .field("isRotating", &AnimationScript::isRotating)
        .field("isFloating", &AnimationScript::isFloating)
        .field("isScaling", &AnimationScript::isScaling)
        .field("rotationAngle", &AnimationScript::rotationAngle)
        .field("rotationSpeed", &AnimationScript::rotationSpeed)
        .field("floatSpeed", &AnimationScript::floatSpeed)
        .field("floatRate", &AnimationScript::floatRate)
        .field("startScale", &AnimationScript::startScale)
        .field("endScale", &AnimationScript::endScale)
        .field("scaleSpeed", &AnimationScript::scaleSpeed)
        .field("scaleRate", &AnimationScript::scaleRate);
}

void rotate::update() {
    eb::SceneObject* self = object();
    float deg = speed * eb::time().deltaTime;
    // Multiplied on the right, the turn is about the object's own axis, however it is already
    // oriented.
    self->setLocalRotation(self->localRotation() * eb::Quat::axisAngle({-1, 0, 0}, deg));
}

void rotate::reflect(eb::TypeBuilder<rotate>& t) {
    t.field("speed", &rotate::speed);
}

void follow::update() {
    if (!_isFollowing || !Target) return;
    // Drawn anew each frame; a value of 9 at 60 frames per second makes the smoothing time 9 / 60
    // = 0.15 s.
    float m = eb::random().range(MinModifier, MaxModifier);
    float dt = eb::time().deltaTime;
    eb::SceneObject* self = object();
    // The smoothing time is a number of frames, so the lag looks the same at any frame rate.
    self->setPosition(eb::smoothDamp(self->position(), Target->position(), _velocity, dt * m, dt));
}

void follow::StartFollowing() {
    _isFollowing = true;
}

void follow::reflect(eb::TypeBuilder<follow>& t) {
    t.field("Target", &follow::Target)
        .field("MinModifier", &follow::MinModifier)
        .field("MaxModifier", &follow::MaxModifier)
        .op("StartFollowing", &follow::StartFollowing);
}

void SplatterSpawn::onCollisionEnter(const eb::Collision& c) {
    // Checked first because front() on an empty contact list is undefined.
    if (c.contacts.empty() || !particlePrefab) return;
    auto& e = eb::engine();
    if (auto* splat = e.spawn(particlePrefab, c.contacts.front().point, eb::Quat::euler(particleOrientation)))
        e.destroy(splat, 2.0f);
}

void SplatterSpawn::reflect(eb::TypeBuilder<SplatterSpawn>& t) {
    t.field("particlePrefab", &SplatterSpawn::particlePrefab);
}

void BallRoll::start() {
    if (Body) return;
    // A Body set in the content wins; otherwise the search begins at this object and climbs until
    // a parent has one.
    for (auto* o = object(); o && !Body; o = o->parent())
        Body = o->get<eb::RigidBody>();
}

void BallRoll::update() {
    if (!Body || radius <= 0) return;
    eb::Vec3 v = Body->velocity();
    eb::Vec3 flat{v.x, 0, v.z};
    float speed = flat.length();
    // Near standstill the cross product below would be almost zero and give no usable axis.
    if (speed < 1e-3f) return;
    // Rolling on the ground turns about the horizontal axis across the motion.
    eb::Vec3 axis = eb::cross({0, 1, 0}, flat);
    // Distance over radius is the angle in radians: 2 units/s, radius 0.5 and 0.02 s give 0.08
    // rad, about 4.6 degrees.
    float deg = speed / radius * eb::time().deltaTime * eb::kRadToDeg;
    eb::SceneObject* self = object();
    // Multiplied on the left, the turn is about a world axis; normalizing stops rounding errors
    // from building up over many frames.
    self->setRotation((eb::Quat::axisAngle(axis, deg) * self->rotation()).normalized());
}

void BallRoll::reflect(eb::TypeBuilder<BallRoll>& t) {
    t.field("Body", &BallRoll::Body).field("radius", &BallRoll::radius);
}

void PickupHide::onTriggerEnter(const eb::TriggerContact& c) {
    if (!Target || std::find(Tagz.begin(), Tagz.end(), c.tag()) == Tagz.end()) return;
    Target->setActive(false);
}

void PickupHide::reflect(eb::TypeBuilder<PickupHide>& t) {
    t.field("Tagz", &PickupHide::Tagz).field("Target", &PickupHide::Target);
}
