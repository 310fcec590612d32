#pragma once
// Physics components that content sets, and what contacts report.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"

#include <string>
#include <vector>

namespace eb {

class Collider;
class RigidBody;
class PhysicsWorld;

struct ContactPoint {
    Vec3 point;
    Vec3 normal; // points from the other collider towards this one
};

// What a collision contact hands to both objects' behaviours.
struct Collision {
    SceneObject* gameObject = nullptr; // the other object
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other body, if any
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity;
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
    float drag = 0;
    float angularDrag = 0.05f;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    bool interpolate = false;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& v);
    // Velocity change = impulse / mass.
    void addImpulse(const Vec3& impulse);

    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<RigidBody>& t);

    // Backend state.
    void* body = nullptr;
    Vec3 storedVelocity_{};
    Vec3 storedAngular_{};
};

class Collider : public Component {
public:
    Vec3 center{};
    bool isTrigger = false;
    float bounciness = 0;
    float friction = 0.6f;
    void onEnable() override;
    void onDisable() override;
    void* shape = nullptr; // backend state
    void* collisionObject = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1; // 0 = X, 1 = Y, 2 = Z
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};

// World gravity of the running scene (content: scene settings "gravity").
Vec3 physicsGravity();

void registerPhysicsTypes(Engine& engine);

} // namespace eb
