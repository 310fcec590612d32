// What content can set on the physics components, and their registration.
#include "platform/physics/physics.hpp"
#include "platform/physics/world_impl.hpp"

namespace eb {

using namespace detail;

// The strings are the names content uses, so renaming one breaks content that sets it. Runtime
// state, such as the stored velocities, is left out on purpose of keeping it from content.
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

// The fields the three shapes share. `&T::center` is a pointer to a member of Collider whatever T
// is, since the shapes only inherit it.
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

namespace {
// tag() returns a reference, so the fallback has to outlive the call.
const std::string kNoTag;
}

const std::string& Collision::tag() const {
    return gameObject ? gameObject->tag() : kNoTag;
}
const std::string& TriggerContact::tag() const {
    return gameObject ? gameObject->tag() : kNoTag;
}

// Until the world has built the body, its velocities are kept on the component.
namespace {
// The one path for both velocities; `set` picks the Bullet setter. Before the body exists the
// value is stored, even for a kinematic one. Once it exists, a kinematic body ignores the call.
void setBodyVelocity(const RigidBody& rb, btRigidBody* bt, Vec3& stored, const Vec3& v,
                     void (btRigidBody::*set)(const btVector3&)) {
    if (!bt)
        stored = v;
    else if (!rb.isKinematic)
        (bt->*set)(toBt(v));
}
} // namespace
// Reads from the same place setVelocity writes to, so a value set before the body is built can be
// read back at once.
Vec3 RigidBody::velocity() const {
    return rec_ && rec_->bt ? fromBt(rec_->bt->getLinearVelocity()) : storedVelocity_;
}
void RigidBody::setVelocity(const Vec3& v) {
    setBodyVelocity(*this, rec_ ? rec_->bt.get() : nullptr, storedVelocity_, v,
                    &btRigidBody::setLinearVelocity);
}
Vec3 RigidBody::angularVelocity() const {
    return rec_ && rec_->bt ? fromBt(rec_->bt->getAngularVelocity()) : storedAngular_;
}
void RigidBody::setAngularVelocity(const Vec3& v) {
    setBodyVelocity(*this, rec_ ? rec_->bt.get() : nullptr, storedAngular_, v,
                    &btRigidBody::setAngularVelocity);
}
// Goes through velocity() and setVelocity(), so impulses add up before the body is built too. An
// impulse of 10 on mass 2 adds 5 to the velocity; on mass 0 it adds 10.
void RigidBody::addImpulse(const Vec3& impulse) {
    if (isKinematic) return;
    setVelocity(velocity() + impulse / (mass > 0 ? mass : 1)); // the world's stand-in for a bad mass
}
namespace {
// The world decides the pose when there is one; otherwise the object's own placement is used. With
// neither, the caller gets a default pose.
std::pair<Vec3, Quat> renderPoseOf(const RigidBody& rb) {
    std::pair<Vec3, Quat> pose;
    if (auto* w = PhysicsWorld::of(rb))
        w->renderPose(rb, pose.first, pose.second);
    else if (rb.object())
        pose = {rb.object()->position(), rb.object()->rotation()};
    return pose;
}
} // namespace
Vec3 RigidBody::renderPosition() const {
    return renderPoseOf(*this).first;
}
Quat RigidBody::renderRotation() const {
    return renderPoseOf(*this).second;
}
// Without a world this does nothing, as do the other enable and disable hooks here.
void RigidBody::onEnable() {
    if (auto* w = PhysicsWorld::of(*this)) w->enable(*this);
}
void RigidBody::onDisable() {
    if (auto* w = PhysicsWorld::of(*this)) w->disable(*this);
}

void Collider::onEnable() {
    if (auto* w = PhysicsWorld::of(*this)) w->enable(*this);
}
void Collider::onDisable() {
    if (auto* w = PhysicsWorld::of(*this)) w->disable(*this);
}
// Null for a static collider, and also while the world holds no record for this one.
RigidBody* Collider::attachedRigidbody() const {
    return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

// The world is given the object, not the material, because the surface applies to all colliders on
// that object. Disabling reports the same way, so their own values can count again.
void PhysicsMaterial::onEnable() {
    if (auto* w = PhysicsWorld::of(*this)) w->materialChanged(*object());
}
void PhysicsMaterial::onDisable() {
    if (auto* w = PhysicsWorld::of(*this)) w->materialChanged(*object());
}

// The running world comes first, since setPhysicsGravity may have changed its value. Without a
// world the scene setting is read, and a missing or unusable one gives the default.
Vec3 physicsGravity() {
    if (!Engine::exists()) return kDefaultGravity;
    if (auto* w = Engine::current().system<PhysicsWorld>()) return w->gravity();
    auto& s = Engine::current().sceneSettings();
    auto it = s.find("gravity");
    auto set = it != s.end() ? gravitySetting(*it) : std::nullopt;
    return set ? *set : kDefaultGravity;
}

// Has no effect without an engine or a world; the value is not kept for later.
void setPhysicsGravity(const Vec3& g) {
    if (!Engine::exists()) return;
    if (auto* w = Engine::current().system<PhysicsWorld>()) w->setGravity(g);
}

void registerPhysicsTypes(Engine& engine) {
    auto& r = engine.types();
    r.add<RigidBody>("RigidBody");
    r.add<PhysicsMaterial>("PhysicsMaterial");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    // Guards against a second world if this is called again for the same engine.
    if (!engine.system<PhysicsWorld>()) engine.addSystem(std::make_unique<PhysicsWorld>(engine));
}

} // namespace eb
