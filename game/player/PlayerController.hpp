#pragma once
// How the ball runs, jumps and bounces.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/components.hpp"

#include <vector>

// Runs forward at a constant speed; a tap jumps, twice at most between floor contacts.
class PlayerController : public eb::Behaviour {
public:
    float moveSpeed = 0;
    float jumpForce = 0;
    float gravityScale = 0; // kept for content; motion does not use it
    bool onGround = true;
    static constexpr int MAX_JUMP = 2;
    int currentJump = 0;
    eb::Ref<eb::AudioSource> _as;
    std::vector<eb::AssetRef<eb::AudioClip>> AudioClipArray;
    eb::Ref<eb::RigidBody> myRigidbody;
    eb::Vec2 moveDirection{}; // kept for content; motion does not use it

    void awake() override;
    void update() override;
    void onCollisionEnter(const eb::Collision& collision) override;
    static void reflect(eb::TypeBuilder<PlayerController>& t);

private:
    // Jump sounds draw from their own stream: a press a frame early or late
    // must not reshuffle the enemies that the shared stream places.
    eb::Random sounds_;
};

// Extra gravity while falling, and while rising without a tap, for snappier jumps.
class NewJump : public eb::Behaviour {
public:
    float fallMultiplier = 2.5f;
    float lowJumpMultiplier = 2.0f;
    eb::Ref<eb::RigidBody> rb;

    void awake() override;
    void fixedUpdate() override;
    static void reflect(eb::TypeBuilder<NewJump>& t);
};

// Every solid contact throws the body straight up; contacts in the next 0.2 s are ignored.
class BallBounce : public eb::Behaviour {
public:
    eb::Ref<eb::RigidBody> rb;
    float impulseForce = 5;

    void onCollisionEnter(const eb::Collision& collision) override;
    void AllowCollision();
    static void reflect(eb::TypeBuilder<BallBounce>& t);

private:
    bool ignoreNextCollision = false;
};
