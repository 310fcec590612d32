#pragma once
// Decorative motion: spin, bob and pulse, steady turns, trailing followers,
// splatters where things land, and the ball's rolling look.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <string>
#include <vector>

class AnimationScript : public eb::Behaviour {
public:
    bool isAnimated = false;
    bool isRotating = false;
    bool isFloating = false;
    bool isScaling = false;
    eb::Vec3 rotationAngle{};
    float rotationSpeed = 0;
    float floatSpeed = 0; // per frame, not per second
    float floatRate = 0;
    eb::Vec3 startScale{};
    eb::Vec3 endScale{};
    float scaleSpeed = 0;
    float scaleRate = 0;

    void update() override;
    static void reflect(eb::TypeBuilder<AnimationScript>& t);

    bool goingUp = true;
    float floatTimer = 0;
    bool scalingUp = true;
    float scaleTimer = 0;
};

// Turns about its own left axis.
class rotate : public eb::Behaviour {
public:
    float speed = 10; // degrees per second

    void update() override;
    static void reflect(eb::TypeBuilder<rotate>& t);
};

// Trails Target with a lag counted in frames, once told to start.
class follow : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> Target;
    float MinModifier = 7;
    float MaxModifier = 11;

    void update() override;
    void StartFollowing();
    bool following() const { return _isFollowing; }
    static void reflect(eb::TypeBuilder<follow>& t);

private:
    eb::Vec3 _velocity{};
    bool _isFollowing = false;
};

// A short-lived splatter at the first point of every collision.
class SplatterSpawn : public eb::Behaviour {
public:
    eb::TemplateRef particlePrefab;

    void onCollisionEnter(const eb::Collision& collision) override;
    static void reflect(eb::TypeBuilder<SplatterSpawn>& t);

private:
    eb::Vec3 particleOrientation{-90, 0, 45};
};

// Rolls a ball's look with the speed of its body, whose own rotation stays
// frozen: put it on the child that carries the ball's meshes.
class BallRoll : public eb::Behaviour {
public:
    eb::Ref<eb::RigidBody> Body; // empty: the nearest body above
    float radius = 0.5f;

    void start() override;
    void update() override;
    static void reflect(eb::TypeBuilder<BallRoll>& t);
};

// Hides Target when an object whose tag is listed touches it: a reward
// shows that it was taken even though its trigger stays.
class PickupHide : public eb::Behaviour {
public:
    std::vector<std::string> Tagz;
    eb::Ref<eb::SceneObject> Target;

    void onTriggerEnter(const eb::TriggerContact& contact) override;
    static void reflect(eb::TypeBuilder<PickupHide>& t);
};
