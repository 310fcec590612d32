#pragma once
// The physics world's records of bodies and colliders (what was built from
// which content values, where it was last carried in), and the helpers the
// world, its step and its contact tracker share.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eb::detail {

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline Vec3 absv(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Collision groups. Static colliders only ever meet bodies, so the broadphase
// never pairs the many moved triggers with each other or with the course.
constexpr int kStaticSolid = 1, kStaticTrigger = 2, kDynamic = 4, kKinematic = 8, kBodyTrigger = 16;
constexpr int kAll = kStaticSolid | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger;

inline int maskOf(int group) {
    switch (group) {
    case kStaticSolid:
        return kDynamic | kBodyTrigger;
    case kStaticTrigger:
        return kDynamic | kKinematic | kBodyTrigger;
    case kKinematic:
        return kStaticTrigger | kDynamic | kBodyTrigger; // kinematic solids touch only dynamics
    default:
        return kAll;
    }
}

enum class Combine { Average, Minimum, Multiply, Maximum };
// A combine mode by name; an unknown one is logged and reads as average.
Combine parseCombine(const std::string& s, const std::string& where);
inline float combine(float a, Combine ma, float b, Combine mb) {
    switch (std::max(ma, mb)) {
    case Combine::Minimum:
        return std::min(a, b);
    case Combine::Multiply:
        return a * b;
    case Combine::Maximum:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// A scene's "gravity" setting, [x, y, z]; nothing when it is malformed.
inline std::optional<Vec3> gravitySetting(const Json& v) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        return std::nullopt;
    return Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// "BoxCollider on 'A/B' in scene 'Level 1'", for content errors.
std::string describe(const Component& c, const char* fallback);
std::string vecText(const Vec3& v);

struct Pose {
    Vec3 pos{};
    Quat rot{};
    Vec3 scale{1, 1, 1};
    friend bool operator==(const Pose&, const Pose&) = default;
};

// Placement of `o` in the frame of its ancestor `top` (the world when null),
// composed in one pass from local values the way the object computes it. The
// frame is unscaled; `topScale` is the scale of `top`. So a body's collider
// keeps exactly the same placement while the body moves. `chain` fingerprints
// the parents passed (0 for none). False when `top` is not above `o`.
inline bool placement(const SceneObject* o, const SceneObject* top, const Vec3& topScale, Pose& out,
                      std::uintptr_t& chain) {
    constexpr int kMax = 64;
    const SceneObject* stack[kMax];
    int n = 0;
    chain = 0;
    for (const SceneObject* p = o; p != top; p = p->parent()) {
        if (!p) return false;
        if (n == kMax) { // deeper than any sane scene: let the object do it
            if (top) return false;
            chain = reinterpret_cast<std::uintptr_t>(o->parent());
            out = {o->position(), o->rotation(), o->lossyScale()};
            return true;
        }
        stack[n++] = p;
        if (p != o) chain = chain * 31 + reinterpret_cast<std::uintptr_t>(p);
    }
    out = {Vec3{}, Quat{}, topScale};
    for (int i = n - 1; i >= 0; --i) {
        const SceneObject* c = stack[i];
        out.pos = out.pos + out.rot * scale(out.scale, c->localPosition());
        out.rot = out.rot * c->localRotation();
        out.scale = scale(out.scale, c->localScale());
    }
    return true;
}

inline Pose worldPose(const SceneObject* o, std::uintptr_t& chain) {
    Pose p;
    placement(o, nullptr, {1, 1, 1}, p, chain);
    return p;
}

inline bool relativePose(const SceneObject* o, const SceneObject* top, const Vec3& topScale, Pose& out) {
    std::uintptr_t chain;
    return placement(o, top, topScale, out, chain);
}

inline btTransform transformOf(const Vec3& pos, const Quat& rot) {
    return btTransform(toBt(rot), toBt(pos));
}

struct Surface {
    float bounce = 0, friction = 0.6f;
    Combine bounceMode = Combine::Average, frictionMode = Combine::Average;
};

// What a Bullet collision object's user pointer leads to.
struct Proxy {
    bool isBody = false;
    std::uint32_t serial = 0;
};

struct BodyRec;

// The content values a collider's shape and surface were built from.
struct ColliderKey {
    Vec3 center{}, dims{};
    int direction = 1;
    bool trigger = false;
    float bounce = 0, friction = 0;
    friend bool operator==(const ColliderKey&, const ColliderKey&) = default;
};

struct ColliderRec : Proxy {
    Collider* c = nullptr;
    SceneObject* obj = nullptr;
    BodyRec* body = nullptr; // the body it is part of
    const PhysicsMaterial* material = nullptr;
    ColliderKey key;
    Surface surface;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> co; // own object: static colliders and triggers of bodies
    int own = -1;                          // index in the owning list
    int pending = -1;                      // index in the pending list
    int slot = -1;                         // index in the static list
    bool inTriggers = false;               // in its body's trigger list, else its solids
    // Placement when last carried into the world.
    std::uint64_t version = ~0ull;
    std::uintptr_t chain = 0;
    Pose pose;
    Pose rel;          // of a body's collider: its object relative to the body's object
    btTransform local; // of a body's collider: in the body's frame
    Vec3 moveDelta{};
    std::uint64_t movedStep = 0;
};

struct BodyParams {
    float mass = 1, drag = 0, angularDrag = 0, dt = 0;
    bool gravity = true, kinematic = false, fx = false, fy = false, fz = false;
    friend bool operator==(const BodyParams&, const BodyParams&) = default;
};

struct BodyRec : Proxy {
    RigidBody* rb = nullptr;
    SceneObject* obj = nullptr;
    std::unique_ptr<btRigidBody> bt;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;
    std::vector<ColliderRec*> solids, triggers;
    BodyParams params;
    bool shapeDirty = true;
    bool compoundShape = false;
    bool reported = false; // content errors of its current values are logged
    int own = -1, pending = -1, slot = -1;
    std::uint64_t version = ~0ull;
    std::uintptr_t chain = 0;
    Pose pose; // the object's placement as last written or read
    Vec3 prevPos{}, curPos{};
    Quat prevRot{}, curRot{};
    Vec3 preStepVelocity{};
};

// Lists that know each member's place, for removal in constant time.
template <class T> void listAdd(std::vector<T*>& v, T* x, int T::*idx) {
    x->*idx = static_cast<int>(v.size());
    v.push_back(x);
}
template <class T> void listRemove(std::vector<T*>& v, T* x, int T::*idx) {
    int i = x->*idx;
    if (i < 0) return;
    T* last = v.back();
    v[static_cast<std::size_t>(i)] = last;
    last->*idx = i;
    v.pop_back();
    x->*idx = -1;
}
// Owning lists: the list owns its records; removal is in constant time too.
template <class T> T* ownAdd(std::vector<std::unique_ptr<T>>& v, std::unique_ptr<T> x) {
    x->own = static_cast<int>(v.size());
    v.push_back(std::move(x));
    return v.back().get();
}
template <class T> void ownRemove(std::vector<std::unique_ptr<T>>& v, T* x) {
    auto i = static_cast<std::size_t>(x->own);
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->own = static_cast<int>(i);
    }
    v.pop_back(); // frees x
}

inline Proxy* proxyOf(const btCollisionObject* o) {
    return static_cast<Proxy*>(o->getUserPointer());
}

// The content values a collider is built from; a change rebuilds it.
inline ColliderKey keyOf(const Collider& c, const PhysicsMaterial* m) {
    ColliderKey k;
    k.center = c.center;
    k.trigger = c.isTrigger;
    k.bounce = m ? m->bounciness : c.bounciness;
    k.friction = m ? m->friction : c.friction;
    switch (c.shapeKind()) {
    case Collider::Shape::Box:
        k.dims = static_cast<const BoxCollider&>(c).size;
        break;
    case Collider::Shape::Sphere:
        k.dims = {static_cast<const SphereCollider&>(c).radius, 0, 0};
        break;
    case Collider::Shape::Capsule: {
        auto& cap = static_cast<const CapsuleCollider&>(c);
        k.dims = {cap.radius, cap.height, 0};
        k.direction = cap.direction;
        break;
    }
    }
    return k;
}
inline btTransform colliderWorld(const Pose& p, const Vec3& center) {
    return transformOf(p.pos + p.rot * scale(p.scale, center), p.rot);
}
// The Bullet shape of a collider at its object's scale; bad sizes are logged and made tiny.
std::unique_ptr<btCollisionShape> makeShape(const ColliderRec& r, const Vec3& objScale);
Surface surfaceFor(const ColliderRec& r);
// Bullet's contact-added callback: combines the surfaces of both sides.
bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1);

// Pairs only where the groups allow it, never two parts of one body.
struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        int oa = static_cast<btCollisionObject*>(a->m_clientObject)->getUserIndex();
        int ob = static_cast<btCollisionObject*>(b->m_clientObject)->getUserIndex();
        return oa <= 0 || oa != ob;
    }
};

} // namespace eb::detail
