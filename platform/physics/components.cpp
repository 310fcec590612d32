// What content can set on the physics components, and their registration.
#include "platform/physics/physics.hpp"
#include "platform/physics/world.hpp"

namespace eb {

void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
    t.field("mass", &RigidBody::mass)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("freezeRotationX", &RigidBody::freezeRotationX)
        .field("freezeRotationY", &RigidBody::freezeRotationY)
        .field("freezeRotationZ", &RigidBody::freezeRotationZ)
        .field("interpolate", &RigidBody::interpolate);
}

void PhysicsMaterial::reflect(TypeBuilder<PhysicsMaterial>& t) {
    t.field("bounciness", &PhysicsMaterial::bounciness)
        .field("friction", &PhysicsMaterial::friction)
        .field("bounceCombine", &PhysicsMaterial::bounceCombine)
        .field("frictionCombine", &PhysicsMaterial::frictionCombine);
}

template <class T> static void colliderFields(TypeBuilder<T>& t) {
    t.field("center", &T::center)
        .field("isTrigger", &T::isTrigger)
        .field("bounciness", &T::bounciness)
        .field("friction", &T::friction);
}
void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    colliderFields(t);
    t.field("size", &BoxCollider::size);
}
void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    colliderFields(t);
    t.field("radius", &SphereCollider::radius);
}
void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    colliderFields(t);
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

void registerPhysicsTypes(Engine& engine) {
    auto& r = engine.types();
    r.add<RigidBody>("RigidBody");
    r.add<PhysicsMaterial>("PhysicsMaterial");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    if (!engine.system<PhysicsWorld>()) engine.addSystem(std::make_unique<PhysicsWorld>(engine));
}

} // namespace eb
