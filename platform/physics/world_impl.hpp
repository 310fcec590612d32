#pragma once
// Inside the physics world: the Bullet world, the records it owns, and the
// lists the step walks. Records and building are in world.cpp, carrying
// changes in and the step in step.cpp, contacts in contacts.cpp.
#include "platform/physics/broadphase.hpp"
#include "platform/physics/contacts.hpp"
#include "platform/physics/records.hpp"
#include "platform/physics/world.hpp"

#include <memory>
#include <vector>

namespace eb {

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e);
    ~Impl();

    // Bullet's default pools hold 4096 contact manifolds and algorithms
    // (4.4 MB); the busiest level (the boss's) has 9 at once, and past the
    // pool Bullet allocates on the heap, so a smaller pool changes nothing but
    // memory.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 64;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
        return info;
    }

    Engine& engine;
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    detail::SplitBroadphase broadphase{detail::kDynamic | detail::kKinematic | detail::kBodyTrigger};
    btSequentialImpulseConstraintSolver solver;
    detail::Filter filter; // outlives the world, which uses it to the end
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Vec3 gravity = kDefaultGravity;

    std::vector<std::unique_ptr<detail::ColliderRec>> colliders;
    std::vector<std::unique_ptr<detail::BodyRec>> bodyOwners;
    std::vector<detail::ColliderRec*> statics;
    std::vector<detail::BodyRec*> bodies;
    std::vector<detail::ColliderRec*> pendingColliders;
    std::vector<detail::BodyRec*> pendingBodies;
    std::vector<std::unique_ptr<btCollisionShape>> retired; // freed once no body refers to them
    std::uint32_t nextSerial = 1;
    std::uint64_t step = 0;
    float stepDt = 0.02f;
    detail::ContactTracker contacts;

    // -------- records (world.cpp)
    void markPending(detail::ColliderRec* r);
    void markSubtreePending(SceneObject* o);
    detail::BodyRec* ownerOf(SceneObject* o) const;

    // -------- building (world.cpp)
    void removeOwnObject(detail::ColliderRec* r);
    // Takes a collider out of wherever it is; a body it leaves rebuilds later.
    void detach(detail::ColliderRec* r);
    void setupOwnObject(detail::ColliderRec* r, int group, int owner);
    void resolve(detail::ColliderRec* r);
    detail::BodyParams paramsOf(const RigidBody& rb) const;
    void createBody(detail::BodyRec* b);
    void applyParams(detail::BodyRec* b);
    void rebuildBody(detail::BodyRec* b);
    void flushPending();

    // -------- the step (step.cpp)
    // Static colliders: a root object is checked by its version alone.
    void syncStatics();
    void syncBodies();
    void followBodies();
    void writeBack();
    void fixedStep(float dt);
};

} // namespace eb
