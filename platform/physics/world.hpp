#pragma once
// The physics world: a Bullet dynamics world kept in step with the scene.
//
// Each fixed step: objects enabled since the last step are built, bodies and
// colliders that code moved are carried into the world, the world steps by
// exactly the fixed step, dynamic bodies are written back to their objects,
// and the contacts that began in the step are delivered (trigger contacts,
// then collision contacts) to the behaviours of both objects.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <cstdint>
#include <memory>

namespace eb {

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // The world of the engine a component's object lives in, if any.
    static PhysicsWorld* of(const Component& c);

    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // How far the frame is between the last step and the next (0..1), from the engine's fixed-step time.
    float interpolationAlpha() const;

    struct Stats {
        int bodies = 0; // rigid bodies in the world
        int staticColliders = 0;
        int bodyColliders = 0; // colliders that are part of a body
        int collisionObjects = 0;
        int overlappingPairs = 0;
        int touchingPairs = 0;
        std::uint64_t steps = 0;
    };
    Stats stats() const;

    // Component notifications.
    void enable(RigidBody& rb);
    void disable(RigidBody& rb);
    void enable(Collider& c);
    void disable(Collider& c);
    void materialChanged(SceneObject& obj);

    void renderPose(const RigidBody& rb, Vec3& position, Quat& rotation) const;

    void onFixedStep(float dt) override;
    void onSceneLoaded() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace eb
