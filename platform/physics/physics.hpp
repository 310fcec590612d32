#pragma once
// Physics components that content sets, and what contacts report.
//
// Colliders without a rigid body on their object or above it are static, but
// follow their object when code moves it. A collider on the object of a rigid
// body, or below it, is part of that body. Contacts are reported only when at
// least one side has a rigid body (kinematic counts): two static colliders
// never meet, even when code moves them; give a moved collider a kinematic
// body to have it meet static ones. Collision contacts also need one side on
// a non-kinematic body.
//
// A contact is reported once when a pair starts to touch (a trigger: starts
// to overlap) and again only after the pair has separated. It goes to every
// behaviour, enabled or not, on the collider's object and, when that differs,
// on its body's object; behaviours of inactive objects get nothing.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"

#include <string>
#include <vector>

namespace eb {

class Collider;
class RigidBody;
class PhysicsWorld;

namespace detail {
struct BodyRec;
struct ColliderRec;
} // namespace detail

struct ContactPoint {
    Vec3 point;
    Vec3 normal; // points from the other collider towards this one
};

// What a collision contact hands to both objects' behaviours.
struct Collision {
    SceneObject* gameObject = nullptr; // the other body's object, else the other collider's
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other body, if any
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity; // the other's velocity minus this one's, as they met
    const std::string& tag() const;
};

// What a trigger contact hands to both objects' behaviours.
struct TriggerContact {
    Collider* other = nullptr;
    SceneObject* gameObject = nullptr; // the other collider's object
    const std::string& tag() const;
};

class RigidBody : public Component {
public:
    float mass = 1;
    bool useGravity = true;
    bool isKinematic = false;
    float drag = 0; // per second, as v / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    bool interpolate = false;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const; // radians per second
    void setAngularVelocity(const Vec3& v);
    // Velocity change = impulse / mass.
    void addImpulse(const Vec3& impulse);

    // Where to draw the object this frame: between the last two physics steps
    // when `interpolate` is set, else the object's own placement.
    Vec3 renderPosition() const;
    Quat renderRotation() const;

    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<RigidBody>& t);

    // Backend state.
    void* body = nullptr; // the world's body once it is built
    Vec3 storedVelocity_{};
    Vec3 storedAngular_{};

private:
    friend class PhysicsWorld;
    detail::BodyRec* rec_ = nullptr;
};

// Surface of the colliders on its object; when present it wins over their
// own bounciness and friction. Two surfaces combine by the stronger mode
// (average < minimum < multiply < maximum), as designers expect.
class PhysicsMaterial : public Component {
public:
    float bounciness = 0;
    float friction = 0.6f;
    std::string bounceCombine = "average"; // average, minimum, multiply, maximum
    std::string frictionCombine = "average";
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<PhysicsMaterial>& t);
};

class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule };

    Vec3 center{};
    bool isTrigger = false;
    float bounciness = 0;
    float friction = 0.6f;
    void onEnable() override;
    void onDisable() override;
    Shape shapeKind() const { return kind_; }
    // The body this collider is part of, once the world has built it.
    RigidBody* attachedRigidbody() const;

    void* shape = nullptr; // backend state
    void* collisionObject = nullptr;

protected:
    explicit Collider(Shape kind) : kind_(kind) {}

private:
    friend class PhysicsWorld;
    Shape kind_;
    detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    Vec3 size{1, 1, 1};
    static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius = 0.5f;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius = 0.5f;
    float height = 2;  // end to end, caps included
    int direction = 1; // 0 = X, 1 = Y, 2 = Z
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};

// Gravity of a scene that sets none.
inline constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

// World gravity of the running scene (content: scene settings "gravity").
Vec3 physicsGravity();
// Changes it for the running scene; the next scene load reads its own.
void setPhysicsGravity(const Vec3& g);

// Component types, and the physics world as a system of the engine (once).
void registerPhysicsTypes(Engine& engine);

} // namespace eb
