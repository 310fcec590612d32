/*
 * Drives the ball's motion through the velocity of its rigid body. One component imposes the run
 * and handles jumps, one bends the jump arc with added gravity, and one turns contacts into
 * bounces. They share no fields and meet only in the body's velocity, so a change to how one
 * writes it can affect the others.
 */
#include "game/player/PlayerController.hpp"

#include "game/core/names.hpp"

void PlayerController::awake() {
    _as = get<eb::AudioSource>();
    myRigidbody = get<eb::RigidBody>();
    // From the run's seed, so a replay still hears the same jumps.
    sounds_.setSeed(eb::engine().options().seed ^ 0x6A756D70736F756Eull);
}

void PlayerController::update() {
    if (!myRigidbody) return;
    // The vertical part is kept, so gravity and jumps carry on under the imposed run.
    eb::Vec3 v = myRigidbody->velocity();
    // Forward speed is imposed every frame; sideways drift is removed.
    myRigidbody->setVelocity({moveSpeed, v.y, 0});

    // Taps raise currentJump to 1 and then 2; a third is ignored until a floor contact sets it
    // back to 0.
    if (!eb::pointerPressed() || !(onGround || currentJump < MAX_JUMP)) return;
    v = myRigidbody->velocity();
    // The upward speed is replaced, not added to, so a second jump is as strong while falling as
    // while rising.
    myRigidbody->setVelocity({v.x, jumpForce, 0});
    onGround = false;
    ++currentJump;
    if (_as && !AudioClipArray.empty()) {
        int i = sounds_.range(0, static_cast<int>(AudioClipArray.size()));
        _as->clip = AudioClipArray[static_cast<std::size_t>(i)];
        _as->playOneShot(_as->clip);
    }
}

void PlayerController::onCollisionEnter(const eb::Collision& collision) {
    if (collision.tag() != tags::Floor) return;
    currentJump = 0;
    onGround = true;
}

void PlayerController::reflect(eb::TypeBuilder<PlayerController>& t) {
    t.field("moveSpeed", &PlayerController::moveSpeed)
        .field("jumpForce", &PlayerController::jumpForce)
        .field("gravityScale", &PlayerController::gravityScale)
        .field("onGround", &PlayerController::onGround)
        .field("currentJump", &PlayerController::currentJump)
        .field("AudioClipArray", &PlayerController::AudioClipArray)
        .field("moveDirection", &PlayerController::moveDirection);
}

void NewJump::awake() {
    rb = get<eb::RigidBody>();
}

void NewJump::fixedUpdate() {
    if (!rb) return;
    eb::Vec3 v = rb->velocity();
    float gy = eb::physicsGravity().y;
    float dt = eb::time().deltaTime;
    if (v.y < 0)
        rb->setVelocity(v + eb::Vec3{0, gy * (fallMultiplier - 1) * dt, 0});
    else if (v.y > 0 && !eb::pointerPressed())
        rb->setVelocity(v + eb::Vec3{0, gy * (lowJumpMultiplier - 1) * dt, 0});
}

void NewJump::reflect(eb::TypeBuilder<NewJump>& t) {
    t.field("fallMultiplier", &NewJump::fallMultiplier)
        .field("lowJumpMultiplier", &NewJump::lowJumpMultiplier);
}

void BallBounce::onCollisionEnter(const eb::Collision&) {
    if (ignoreNextCollision) return;
    if (rb) {
        // Clearing the speed first makes the bounce equally strong whatever the height of the
        // fall.
        rb->setVelocity(eb::Vec3::zero());
        rb->addImpulse({0, impulseForce, 0});
    }
    ignoreNextCollision = true;
    // The method is found by its text name, which must match the op registered in reflect().
    invoke("AllowCollision", 0.2f);
}

void BallBounce::AllowCollision() {
    ignoreNextCollision = false;
}

void BallBounce::reflect(eb::TypeBuilder<BallBounce>& t) {
    t.field("rb", &BallBounce::rb)
        .field("impulseForce", &BallBounce::impulseForce)
        .op("AllowCollision", &BallBounce::AllowCollision);
}
