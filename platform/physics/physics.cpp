// Placeholder backend: bodies keep their velocity without a world. The
// Bullet world replaces this.
#include "platform/physics/physics.hpp"

#include "platform/core/engine.hpp"

namespace eb {

namespace {
// Lives as long as the program, since tag() hands out a reference to it.
const std::string kNoTag;
}

const std::string& Collision::tag() const { return gameObject ? gameObject->tag() : kNoTag; }
const std::string& TriggerContact::tag() const { return gameObject ? gameObject->tag() : kNoTag; }

// components.cpp defines these same members, so a program can link only one of the two. Here the
// stored values are the whole state: what is set is what is read back, and nothing changes it over
// time.
Vec3 RigidBody::velocity() const { return storedVelocity_; }
void RigidBody::setVelocity(const Vec3& v) { storedVelocity_ = v; }
Vec3 RigidBody::angularVelocity() const { return storedAngular_; }
void RigidBody::setAngularVelocity(const Vec3& v) { storedAngular_ = v; }
// An impulse of 6 on mass 2 adds 3 to the velocity. A mass of zero or less leaves it unchanged,
// which also avoids the division.
void RigidBody::addImpulse(const Vec3& impulse) {
    if (mass > 0) storedVelocity_ += impulse / mass;
}
// There is no world to join or leave, so the hooks have nothing to do.
void RigidBody::onEnable() {}
void RigidBody::onDisable() {}
void Collider::onEnable() {}
void Collider::onDisable() {}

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

// Called first by each shape's reflect, so the shared fields come before the shape's own.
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

// The setting counts only as an array of exactly three entries, read as x, y, z; any other form,
// or no engine, gives the default. It is looked up on each call, so a changed setting shows at
// once.
Vec3 physicsGravity() {
    if (!Engine::exists()) return {0, -9.81f, 0};
    auto& s = Engine::current().sceneSettings();
    auto it = s.find("gravity");
    if (it != s.end() && it->is_array() && it->size() == 3)
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return {0, -9.81f, 0};
}

// Adds component types only and no system, so nothing steps the bodies.
void registerPhysicsTypes(Engine& engine) {
    auto& r = engine.types();
    r.add<RigidBody>("RigidBody");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
}

} // namespace eb
