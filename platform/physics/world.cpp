// The Bullet world behind the physics components.
#include "platform/physics/world.hpp"

#include "platform/core/log.hpp"
#include "platform/physics/broadphase.hpp"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace eb {

namespace {

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 fromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat fromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
Vec3 absv(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Collision groups. Static colliders only ever meet bodies, so the broadphase
// never pairs the many moved triggers with each other or with the course.
constexpr int kStaticSolid = 1, kStaticTrigger = 2, kDynamic = 4, kKinematic = 8, kBodyTrigger = 16;
constexpr int kAll = kStaticSolid | kStaticTrigger | kDynamic | kKinematic | kBodyTrigger;

int maskOf(int group) {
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

Combine parseCombine(const std::string& s, const std::string& where) {
    if (s == "average") return Combine::Average;
    if (s == "minimum") return Combine::Minimum;
    if (s == "multiply") return Combine::Multiply;
    if (s == "maximum") return Combine::Maximum;
    log::error(where + ": unknown combine mode \"" + s +
               "\" (expected average, minimum, multiply or maximum)");
    return Combine::Average;
}

float combine(float a, Combine ma, float b, Combine mb) {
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

std::string pathOf(const SceneObject* o) {
    std::string p = o->name();
    for (auto* q = o->parent(); q; q = q->parent())
        p = q->name() + "/" + p;
    return p;
}

std::string describe(const Component& c, const char* fallback) {
    std::string type = c.typeInfo() ? c.typeInfo()->name : fallback;
    std::string s = type + " on '" + (c.object() ? pathOf(c.object()) : std::string("?")) + "'";
    if (Engine::exists() && !Engine::current().sceneName().empty())
        s += " in scene '" + Engine::current().sceneName() + "'";
    return s;
}

std::string vecText(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return buf;
}

} // namespace

namespace detail {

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
bool placement(const SceneObject* o, const SceneObject* top, const Vec3& topScale, Pose& out,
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

Pose worldPose(const SceneObject* o, std::uintptr_t& chain) {
    Pose p;
    placement(o, nullptr, {1, 1, 1}, p, chain);
    return p;
}

bool relativePose(const SceneObject* o, const SceneObject* top, const Vec3& topScale, Pose& out) {
    std::uintptr_t chain;
    return placement(o, top, topScale, out, chain);
}

btTransform transformOf(const Vec3& pos, const Quat& rot) {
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

Proxy* proxyOf(const btCollisionObject* o) {
    return static_cast<Proxy*>(o->getUserPointer());
}

// Surfaces of the two sides of a new contact point.
const Surface* surfaceOf(const btCollisionObject* o, int childIndex) {
    Proxy* p = proxyOf(o);
    if (!p) return nullptr;
    if (!p->isBody) return &static_cast<ColliderRec*>(p)->surface;
    auto* b = static_cast<BodyRec*>(p);
    if (b->solids.empty()) return nullptr;
    std::size_t i = b->compoundShape && childIndex >= 0 ? static_cast<std::size_t>(childIndex) : 0;
    return i < b->solids.size() ? &b->solids[i]->surface : &b->solids[0]->surface;
}

bool onContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1) {
    const Surface* a = surfaceOf(w0->getCollisionObject(), index0);
    const Surface* b = surfaceOf(w1->getCollisionObject(), index1);
    if (a && b) {
        cp.m_combinedRestitution = combine(a->bounce, a->bounceMode, b->bounce, b->bounceMode);
        cp.m_combinedFriction = combine(a->friction, a->frictionMode, b->friction, b->frictionMode);
    }
    return true;
}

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

} // namespace detail

using namespace detail;

// ------------------------------------------------------------------ Impl

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e) {
        world.setForceUpdateAllAabbs(false); // static colliders are updated only when they move
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(toBt(gravity));
        gContactAddedCallback = &onContactAdded;
    }
    ~Impl();

    Engine& engine;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    SplitBroadphase broadphase{kDynamic | kKinematic | kBodyTrigger};
    btSequentialImpulseConstraintSolver solver;
    Filter filter; // outlives the world, which uses it to the end
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Vec3 gravity{0, -9.81f, 0};

    std::vector<ColliderRec*> colliders; // owned
    std::vector<BodyRec*> bodyOwners;    // owned
    std::vector<ColliderRec*> statics;
    std::vector<BodyRec*> bodies;
    std::vector<ColliderRec*> pendingColliders;
    std::vector<BodyRec*> pendingBodies;
    std::vector<std::unique_ptr<btCollisionShape>> retired; // freed once no body refers to them
    std::uint32_t nextSerial = 1;
    std::uint64_t step = 0;
    float stepDt = 0.02f;
    double accumulator = 0;

    // Contact pairs touching after the last step, by key, sorted.
    std::vector<std::uint64_t> touching;
    struct Touch {
        std::uint64_t key;
        int order;
        btPersistentManifold* m;
        bool flip;
    };
    std::vector<Touch> touchNow;

    struct TriggerEvent {
        SceneObject* targets[2];
        TriggerContact contact;
    };
    struct CollisionEvent {
        SceneObject* targets[2];
        Collision collision;
    };
    std::vector<TriggerEvent> triggerEvents;
    std::vector<CollisionEvent> collisionEvents;

    // -------- records
    template <class T> void own(std::vector<T*>& v, T* x) { listAdd(v, x, &T::own); }
    template <class T> void drop(std::vector<T*>& v, T* x) {
        listRemove(v, x, &T::own);
        delete x;
    }

    void markPending(ColliderRec* r) {
        if (r->pending < 0) listAdd(pendingColliders, r, &ColliderRec::pending);
        if (r->body) r->body->shapeDirty = true;
    }
    void markSubtreePending(SceneObject* o) {
        for (auto& comp : o->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) markPending(c->rec_);
        for (auto* ch : o->children())
            markSubtreePending(ch);
    }

    BodyRec* ownerOf(SceneObject* o) const {
        for (SceneObject* p = o; p; p = p->parent())
            if (auto* rb = p->get<RigidBody>(); rb && rb->rec_ && rb->rec_->bt) return rb->rec_;
        return nullptr;
    }

    void forget(std::uint32_t serial) {
        touching.erase(std::remove_if(touching.begin(), touching.end(),
                                      [serial](std::uint64_t k) {
                                          return std::uint32_t(k >> 32) == serial ||
                                                 std::uint32_t(k) == serial;
                                      }),
                       touching.end());
    }

    // -------- shapes
    ColliderKey keyOf(const Collider& c, const PhysicsMaterial* m) const {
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

    std::unique_ptr<btCollisionShape> makeShape(const ColliderRec& r, const Vec3& objScale) const {
        const Collider& c = *r.c;
        const ColliderKey& k = r.key;
        Vec3 s = absv(objScale);
        auto positive = [&](float v, const char* what) {
            if (v > 0) return v;
            log::error(describe(c, "Collider") + ": " + what + " must be above 0, got " + std::to_string(v) +
                       "; using 0.001");
            return 0.001f;
        };
        switch (c.shapeKind()) {
        case Collider::Shape::Box: {
            Vec3 size = scale(k.dims, s);
            if (k.dims.x <= 0 || k.dims.y <= 0 || k.dims.z <= 0)
                log::error(describe(c, "BoxCollider") + ": size must be above 0 on every axis, got " +
                           vecText(k.dims));
            Vec3 half{std::max(size.x, 0.002f) / 2, std::max(size.y, 0.002f) / 2,
                      std::max(size.z, 0.002f) / 2};
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // Keep the margin inside thin boxes so their size stays true.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case Collider::Shape::Sphere: {
            float radius = positive(k.dims.x, "radius") * std::max({s.x, s.y, s.z});
            return std::make_unique<btSphereShape>(std::max(radius, 1e-4f));
        }
        case Collider::Shape::Capsule: {
            int dir = k.direction;
            if (dir < 0 || dir > 2) {
                log::error(describe(c, "CapsuleCollider") +
                           ": direction must be 0 (X), 1 (Y) or 2 (Z), got " + std::to_string(dir) +
                           "; using 1");
                dir = 1;
            }
            float axisScale = dir == 0 ? s.x : dir == 1 ? s.y : s.z;
            float side = dir == 0 ? std::max(s.y, s.z) : dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float radius = std::max(positive(k.dims.x, "radius") * side, 1e-4f);
            float height = k.dims.y * axisScale;
            float cylinder = std::max(0.0f, height - 2 * radius);
            if (dir == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
            if (dir == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
            return std::make_unique<btCapsuleShape>(radius, cylinder);
        }
        }
        return nullptr;
    }

    Surface surfaceOf(const ColliderRec& r) const {
        Surface s;
        s.bounce = r.key.bounce;
        s.friction = r.key.friction;
        if (r.material) {
            std::string where = describe(*r.material, "PhysicsMaterial");
            s.bounceMode = parseCombine(r.material->bounceCombine, where + ": bounceCombine");
            s.frictionMode = parseCombine(r.material->frictionCombine, where + ": frictionCombine");
        }
        return s;
    }

    static btTransform colliderWorld(const Pose& p, const Vec3& center) {
        return transformOf(p.pos + p.rot * scale(p.scale, center), p.rot);
    }

    // -------- building
    void removeOwnObject(ColliderRec* r) {
        if (r->co && r->co->getBroadphaseHandle()) world.removeCollisionObject(r->co.get());
    }

    // Takes a collider out of wherever it is; a body it leaves rebuilds later.
    void detach(ColliderRec* r) {
        removeOwnObject(r);
        if (BodyRec* b = r->body) {
            auto& list = r->inTriggers ? b->triggers : b->solids;
            list.erase(std::remove(list.begin(), list.end(), r), list.end());
            b->shapeDirty = true;
            r->body = nullptr;
        } else if (r->slot >= 0) {
            listRemove(statics, r, &ColliderRec::slot);
        }
        r->c->collisionObject = nullptr;
    }

    void setupOwnObject(ColliderRec* r, int group, int owner) {
        if (!r->co) r->co = std::make_unique<btCollisionObject>();
        btCollisionObject* co = r->co.get();
        co->setCollisionShape(r->shape.get());
        co->setUserPointer(static_cast<Proxy*>(r));
        co->setUserIndex(owner);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        flags |= r->key.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE
                                : btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        co->setCollisionFlags(flags);
        co->setRestitution(r->surface.bounce);
        co->setFriction(r->surface.friction);
        world.addCollisionObject(co, group, maskOf(group));
        // Static colliders sleep: the world leaves them alone until they move.
        // A body's triggers stay awake so they meet sleeping static colliders.
        co->forceActivationState(group == kBodyTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        r->c->collisionObject = co;
    }

    void resolve(ColliderRec* r) {
        bool wasTrigger = r->key.trigger, wasBuilt = r->shape != nullptr;
        // The old shape may still be a child of a body until that body rebuilds.
        if (r->shape) retired.push_back(std::move(r->shape));
        detach(r);
        r->material = r->obj->get<PhysicsMaterial>();
        r->key = keyOf(*r->c, r->material);
        if (wasBuilt && wasTrigger != r->key.trigger) forget(r->serial); // a new kind of contact begins
        r->surface = surfaceOf(*r);
        r->pose = worldPose(r->obj, r->chain);
        r->version = r->obj->version();
        r->shape = makeShape(*r, r->pose.scale);
        r->c->shape = r->shape.get();
        if (!r->co) r->co = std::make_unique<btCollisionObject>();
        BodyRec* owner = ownerOf(r->obj);
        if (!owner) {
            r->co->setWorldTransform(colliderWorld(r->pose, r->key.center));
            setupOwnObject(r, r->key.trigger ? kStaticTrigger : kStaticSolid, 0);
            listAdd(statics, r, &ColliderRec::slot);
            return;
        }
        r->body = owner;
        owner->shapeDirty = true;
        relativePose(r->obj, owner->obj, owner->pose.scale, r->rel);
        r->local = colliderWorld(r->rel, r->key.center);
        r->inTriggers = r->key.trigger;
        if (r->key.trigger) {
            owner->triggers.push_back(r);
            r->co->setWorldTransform(owner->bt->getWorldTransform() * r->local);
            setupOwnObject(r, kBodyTrigger, static_cast<int>(owner->serial));
        } else {
            owner->solids.push_back(r);
            r->c->collisionObject = owner->bt.get();
        }
    }

    BodyParams paramsOf(const RigidBody& rb) const {
        return {rb.mass,           rb.drag,        rb.angularDrag,     stepDt,
                rb.useGravity,     rb.isKinematic, rb.freezeRotationX, rb.freezeRotationY,
                rb.freezeRotationZ};
    }

    void createBody(BodyRec* b) {
        b->placeholder = std::make_unique<btSphereShape>(0.05f);
        b->pose = worldPose(b->obj, b->chain);
        b->version = b->obj->version();
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->placeholder.get());
        info.m_startWorldTransform = transformOf(b->pose.pos, b->pose.rot);
        b->bt = std::make_unique<btRigidBody>(info);
        b->bt->setUserPointer(static_cast<Proxy*>(b));
        b->bt->setUserIndex(static_cast<int>(b->serial));
        b->prevPos = b->curPos = b->pose.pos;
        b->prevRot = b->curRot = b->pose.rot;
        b->rb->body = b->bt.get();
        b->params = paramsOf(*b->rb);
        listAdd(bodies, b, &BodyRec::slot);
        // Velocity set before the body existed (in awake, say) is kept.
        RigidBody& rb = *b->rb;
        if (!rb.isKinematic) {
            b->bt->setLinearVelocity(toBt(rb.storedVelocity_));
            b->bt->setAngularVelocity(toBt(rb.storedAngular_));
        }
        rb.storedVelocity_ = {};
        rb.storedAngular_ = {};
    }

    void applyParams(BodyRec* b) {
        btRigidBody& bt = *b->bt;
        const RigidBody& rb = *b->rb;
        BodyParams now = paramsOf(rb);
        bool report = !b->reported || !(now == b->params);
        b->params = now;
        b->reported = true;
        float mass = rb.mass;
        if (!(mass > 0)) {
            if (report)
                log::error(describe(rb, "RigidBody") + ": mass must be above 0, got " + std::to_string(mass) +
                           "; using 1");
            mass = 1;
        }
        int flags = bt.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rb.isKinematic) {
            bt.setMassProps(0, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            btVector3 inertia(0, 0, 0);
            if (b->solids.empty())
                inertia = btVector3(1, 1, 1) * (0.1f * mass);
            else
                bt.getCollisionShape()->calculateLocalInertia(mass, inertia);
            bt.setMassProps(mass, inertia);
        }
        bt.setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        bt.updateInertiaTensor();
        bt.forceActivationState(DISABLE_DEACTIVATION);
        if (rb.useGravity && !rb.isKinematic) {
            bt.setFlags(bt.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            bt.setGravity(toBt(gravity));
        } else {
            bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            bt.setGravity(btVector3(0, 0, 0));
        }
        auto damping = [&](float drag, const char* what) {
            if (drag < 0) {
                if (report)
                    log::error(describe(rb, "RigidBody") + ": " + what + " must not be negative, got " +
                               std::to_string(drag) + "; using 0");
                drag = 0;
            }
            // Bullet scales by (1 - d)^dt; this gives v / (1 + drag * dt) per step.
            return 1.0f - std::pow(1.0f / (1.0f + drag * stepDt), 1.0f / stepDt);
        };
        bt.setDamping(damping(rb.drag, "drag"), damping(rb.angularDrag, "angularDrag"));
        bt.setAngularFactor(btVector3(rb.freezeRotationX ? 0.f : 1.f, rb.freezeRotationY ? 0.f : 1.f,
                                      rb.freezeRotationZ ? 0.f : 1.f));
        if (!b->solids.empty() && !rb.isKinematic) {
            // Sweep fast bodies so they cannot pass through thin floors in one step.
            btVector3 lo, hi;
            bt.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 ext = (hi - lo) * 0.5f;
            float r = std::min({ext.x(), ext.y(), ext.z()});
            bt.setCcdMotionThreshold(r);
            bt.setCcdSweptSphereRadius(r * 0.5f);
        } else {
            bt.setCcdMotionThreshold(0);
        }
        if (!b->solids.empty()) {
            bt.setRestitution(b->solids[0]->surface.bounce);
            bt.setFriction(b->solids[0]->surface.friction);
        }
    }

    void rebuildBody(BodyRec* b) {
        btRigidBody& bt = *b->bt;
        if (bt.isInWorld()) world.removeRigidBody(&bt);
        std::sort(b->solids.begin(), b->solids.end(),
                  [](ColliderRec* x, ColliderRec* y) { return x->serial < y->serial; });
        std::unique_ptr<btCompoundShape> old = std::move(b->compound);
        b->compoundShape = false;
        if (b->solids.empty()) {
            bt.setCollisionShape(b->placeholder.get());
        } else if (b->solids.size() == 1 && b->solids[0]->obj == b->obj &&
                   b->solids[0]->key.center == Vec3{}) {
            bt.setCollisionShape(b->solids[0]->shape.get());
        } else {
            b->compound = std::make_unique<btCompoundShape>(b->solids.size() > 8);
            for (auto* s : b->solids)
                b->compound->addChildShape(s->local, s->shape.get());
            bt.setCollisionShape(b->compound.get());
            b->compoundShape = true;
        }
        b->rb->body = &bt;
        applyParams(b);
        int group = b->rb->isKinematic ? kKinematic : kDynamic;
        world.addRigidBody(&bt, group, b->solids.empty() ? 0 : maskOf(group));
        if (b->rb->useGravity && !b->rb->isKinematic) bt.setGravity(toBt(gravity));
        b->shapeDirty = false;
    }

    void flushPending() {
        for (auto* b : pendingBodies) {
            b->pending = -1;
            createBody(b);
        }
        pendingBodies.clear();
        // Resolving may queue nothing new: bodies exist now, owners are found.
        std::vector<ColliderRec*> list;
        list.swap(pendingColliders);
        for (auto* r : list) {
            r->pending = -1;
            resolve(r);
        }
        for (auto* b : bodies)
            if (b->shapeDirty) rebuildBody(b);
        retired.clear();
    }

    // -------- carrying changes in
    // Static colliders: a root object is checked by its version alone.
    void syncStatics() {
        for (std::size_t i = 0; i < statics.size(); ++i) {
            ColliderRec* r = statics[i];
            if (r->pending >= 0) continue;
            const SceneObject* o = r->obj;
            Pose p;
            if (!o->parent() && r->chain == 0) {
                if (o->version() == r->version) {
                    if (!(keyOf(*r->c, r->material) == r->key)) markPending(r);
                    continue;
                }
                r->version = o->version();
                p = {o->localPosition(), o->localRotation(), o->localScale()};
                if (p == r->pose) continue; // set to where it was
            } else {
                std::uintptr_t chain;
                p = worldPose(o, chain);
                if (chain != r->chain) { // new parents: it may belong to a body now
                    markPending(r);
                    continue;
                }
                if (p == r->pose) {
                    if (!(keyOf(*r->c, r->material) == r->key)) markPending(r);
                    continue;
                }
            }
            if (!(p.scale == r->pose.scale) || !(keyOf(*r->c, r->material) == r->key)) {
                markPending(r);
                continue;
            }
            r->moveDelta = p.pos - r->pose.pos;
            r->movedStep = step;
            r->pose = p;
            r->co->setWorldTransform(colliderWorld(p, r->key.center));
            world.updateSingleAabb(r->co.get());
        }
    }

    void syncBodies() {
        for (auto* b : bodies) {
            RigidBody& rb = *b->rb;
            std::uintptr_t chain;
            Pose p = worldPose(b->obj, chain);
            bool moved = b->obj->version() != b->version || !(p == b->pose);
            if (chain != b->chain) { // new parents: its colliders may belong elsewhere
                b->chain = chain;
                markSubtreePending(b->obj);
            }
            BodyParams now = paramsOf(rb);
            if (!(now == b->params)) {
                if (now.kinematic != b->params.kinematic)
                    b->shapeDirty = true;
                else
                    applyParams(b);
            }
            // Its colliders: moved within the body, resized, or gone elsewhere.
            for (auto* list : {&b->solids, &b->triggers})
                for (auto* r : *list) {
                    if (r->pending >= 0) continue;
                    Pose rel;
                    if (!relativePose(r->obj, b->obj, p.scale, rel) || !(rel == r->rel) ||
                        !(keyOf(*r->c, r->material) == r->key))
                        markPending(r);
                }
            if (!moved) continue;
            b->pose = p;
            b->version = b->obj->version();
            btTransform t = transformOf(p.pos, p.rot);
            b->bt->setWorldTransform(t);
            if (!rb.isKinematic) {
                // A teleport: no sweep, no interpolation across it.
                b->bt->setInterpolationWorldTransform(t);
                b->prevPos = b->curPos = p.pos;
                b->prevRot = b->curRot = p.rot;
            }
        }
    }

    void followBodies() {
        for (auto* b : bodies) {
            const btTransform& t = b->bt->getWorldTransform();
            for (auto* r : b->triggers)
                r->co->setWorldTransform(t * r->local);
            b->preStepVelocity = fromBt(b->bt->getLinearVelocity());
        }
    }

    void writeBack() {
        for (auto* b : bodies) {
            if (b->rb->isKinematic) continue;
            const btTransform& t = b->bt->getWorldTransform();
            Vec3 pos = fromBt(t.getOrigin());
            Quat rot = fromBt(t.getRotation());
            b->prevPos = b->curPos;
            b->prevRot = b->curRot;
            b->curPos = pos;
            b->curRot = rot;
            b->obj->setPosition(pos);
            b->obj->setRotation(rot);
            b->version = b->obj->version();
            b->pose = worldPose(b->obj, b->chain);
        }
    }

    // -------- contacts
    Vec3 velocityOf(const Proxy* p) const {
        if (p->isBody) {
            auto* b = static_cast<const BodyRec*>(p);
            return b->rb->isKinematic ? fromBt(b->bt->getLinearVelocity()) : b->preStepVelocity;
        }
        auto* r = static_cast<const ColliderRec*>(p);
        if (r->body) return velocityOf(r->body);
        return r->movedStep == step && stepDt > 0 ? r->moveDelta / stepDt : Vec3{};
    }

    static Collider* colliderOf(const Proxy* p, int childIndex) {
        if (!p->isBody) return static_cast<const ColliderRec*>(p)->c;
        auto* b = static_cast<const BodyRec*>(p);
        if (b->solids.empty()) return nullptr;
        std::size_t i = b->compoundShape && childIndex >= 0 ? static_cast<std::size_t>(childIndex) : 0;
        return (i < b->solids.size() ? b->solids[i] : b->solids[0])->c;
    }
    static RigidBody* bodyOf(const Proxy* p) {
        if (p->isBody) return static_cast<const BodyRec*>(p)->rb;
        auto* r = static_cast<const ColliderRec*>(p);
        return r->body ? r->body->rb : nullptr;
    }

    static void targetsOf(Collider* c, RigidBody* rb, SceneObject* out[2]) {
        out[0] = c->object();
        out[1] = rb && rb->object() != out[0] ? rb->object() : nullptr;
    }

    void collectContacts() {
        touchNow.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            int pts = m->getNumContacts();
            if (pts == 0) continue;
            Proxy* pa = proxyOf(m->getBody0());
            Proxy* pb = proxyOf(m->getBody1());
            if (!pa || !pb) continue;
            bool flip = pa->serial > pb->serial;
            std::uint64_t key = flip ? (std::uint64_t(pb->serial) << 32 | pa->serial)
                                     : (std::uint64_t(pa->serial) << 32 | pb->serial);
            bool trigger = !m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse();
            // Begins on overlap or a push of the solver (a bounce may turn
            // back just short of touching); lasts while the pair keeps points.
            bool begins = false;
            for (int j = 0; j < pts && !begins; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                begins = p.getDistance() <= 0 || (!trigger && p.getAppliedImpulse() > 0);
            }
            if (!begins && !std::binary_search(touching.begin(), touching.end(), key)) continue;
            touchNow.push_back({key, i, m, flip});
        }
        std::sort(touchNow.begin(), touchNow.end(), [](const Touch& a, const Touch& b) {
            return a.key != b.key ? a.key < b.key : a.order < b.order;
        });

        triggerEvents.clear();
        collisionEvents.clear();
        std::vector<std::uint64_t> now;
        now.reserve(touchNow.size());
        for (std::size_t i = 0; i < touchNow.size();) {
            std::size_t end = i;
            while (end < touchNow.size() && touchNow[end].key == touchNow[i].key)
                ++end;
            std::uint64_t key = touchNow[i].key;
            now.push_back(key);
            if (!std::binary_search(touching.begin(), touching.end(), key)) makeEvents(i, end);
            i = end;
        }
        touching.swap(now);
    }

    // Events for a pair that began: touchNow[from, to) are its manifolds.
    void makeEvents(std::size_t from, std::size_t to) {
        const Touch& first = touchNow[from];
        btPersistentManifold* m0 = first.m;
        // X is the side with the lower serial, Y the other.
        const Proxy* px = proxyOf(first.flip ? m0->getBody1() : m0->getBody0());
        const Proxy* py = proxyOf(first.flip ? m0->getBody0() : m0->getBody1());
        const btManifoldPoint& p0 = m0->getContactPoint(0);
        Collider* cx = colliderOf(px, first.flip ? p0.m_index1 : p0.m_index0);
        Collider* cy = colliderOf(py, first.flip ? p0.m_index0 : p0.m_index1);
        if (!cx || !cy) return;
        RigidBody* bx = bodyOf(px);
        RigidBody* by = bodyOf(py);
        bool trigger = !m0->getBody0()->hasContactResponse() || !m0->getBody1()->hasContactResponse();
        if (trigger) {
            TriggerEvent ex{{}, {cy, cy->object()}};
            targetsOf(cx, bx, ex.targets);
            TriggerEvent ey{{}, {cx, cx->object()}};
            targetsOf(cy, by, ey.targets);
            triggerEvents.push_back(ex);
            triggerEvents.push_back(ey);
            return;
        }
        CollisionEvent ex, ey;
        targetsOf(cx, bx, ex.targets);
        targetsOf(cy, by, ey.targets);
        Vec3 vx = velocityOf(px), vy = velocityOf(py);
        ex.collision = {by ? by->object() : cy->object(), cy, by, {}, vy - vx};
        ey.collision = {bx ? bx->object() : cx->object(), cx, bx, {}, vx - vy};
        for (std::size_t i = from; i < to; ++i) {
            const Touch& t = touchNow[i];
            for (int j = 0; j < t.m->getNumContacts(); ++j) {
                const btManifoldPoint& p = t.m->getContactPoint(j);
                Vec3 point = fromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                // Bullet's normal points from body 1 towards body 0.
                Vec3 towardsX = fromBt(t.flip ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
                ex.collision.contacts.push_back({point, towardsX});
                ey.collision.contacts.push_back({point, -towardsX});
            }
        }
        collisionEvents.push_back(std::move(ex));
        collisionEvents.push_back(std::move(ey));
    }

    template <class F> static void toBehaviours(SceneObject* const targets[2], const char* hook, F&& call) {
        for (int t = 0; t < 2; ++t) {
            SceneObject* o = targets[t];
            if (!o || o->removed() || !o->activeInHierarchy()) continue;
            auto& comps = o->components();
            std::size_t n = comps.size();
            for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
                Component* c = comps[i].get();
                if (!c->isBehaviour() || c->removed()) continue;
                try {
                    call(static_cast<Behaviour*>(c));
                } catch (const std::exception& e) {
                    log::error(std::string("Exception in ") +
                               (c->typeInfo() ? c->typeInfo()->name : "behaviour") + "." + hook + ": " +
                               e.what());
                }
            }
        }
    }

    void deliver() {
        // Handlers may spawn, remove or move objects; nothing they do adds events.
        for (auto& e : triggerEvents)
            toBehaviours(e.targets, "onTriggerEnter", [&](Behaviour* b) { b->onTriggerEnter(e.contact); });
        for (auto& e : collisionEvents)
            toBehaviours(e.targets, "onCollisionEnter",
                         [&](Behaviour* b) { b->onCollisionEnter(e.collision); });
    }

    void fixedStep(float dt) {
        ++step;
        if (dt > 0) stepDt = dt; // drag depends on it; bodies pick a change up below
        syncStatics();
        syncBodies();
        flushPending();
        followBodies();
        world.stepSimulation(dt, 0, dt);
        writeBack();
        collectContacts();
        deliver();
    }
};

PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world must not point into it.
    for (auto* b : bodyOwners) {
        if (b->bt && b->bt->isInWorld()) world.removeRigidBody(b->bt.get());
        b->rb->rec_ = nullptr;
        b->rb->body = nullptr;
        delete b;
    }
    for (auto* r : colliders) {
        removeOwnObject(r);
        r->c->rec_ = nullptr;
        r->c->shape = r->c->collisionObject = nullptr;
        delete r;
    }
}

// ------------------------------------------------------------------ PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(const Component& c) {
    SceneObject* o = c.object();
    return o && o->engine() ? o->engine()->system<PhysicsWorld>() : nullptr;
}

Vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto* b : impl_->bodies)
        if (b->rb->useGravity && !b->rb->isKinematic) b->bt->setGravity(toBt(g));
}

float PhysicsWorld::interpolationAlpha() const {
    double step = impl_->engine.time().fixedDeltaTime;
    return step > 0 ? clamp01(static_cast<float>(impl_->accumulator / step)) : 1.0f;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.staticColliders = static_cast<int>(impl_->statics.size());
    for (auto* b : impl_->bodies)
        s.bodyColliders += static_cast<int>(b->solids.size() + b->triggers.size());
    s.collisionObjects = impl_->world.getNumCollisionObjects();
    s.overlappingPairs = impl_->world.getPairCache()->getNumOverlappingPairs();
    s.touchingPairs = static_cast<int>(impl_->touching.size());
    s.steps = impl_->step;
    return s;
}

void PhysicsWorld::enable(RigidBody& rb) {
    if (rb.rec_) return;
    auto* b = new BodyRec();
    b->isBody = true;
    b->rb = &rb;
    b->obj = rb.object();
    b->serial = impl_->nextSerial++;
    rb.rec_ = b;
    impl_->own(impl_->bodyOwners, b);
    listAdd(impl_->pendingBodies, b, &BodyRec::pending);
    // Colliders here and below become parts of this body.
    impl_->markSubtreePending(rb.object());
}

void PhysicsWorld::disable(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    auto& im = *impl_;
    if (b->pending >= 0) listRemove(im.pendingBodies, b, &BodyRec::pending);
    for (auto* list : {&b->solids, &b->triggers})
        for (auto* r : *list) {
            im.removeOwnObject(r);
            r->body = nullptr;
            r->c->collisionObject = nullptr;
            im.markPending(r);
        }
    if (b->bt) {
        if (b->bt->isInWorld()) im.world.removeRigidBody(b->bt.get());
        listRemove(im.bodies, b, &BodyRec::slot);
    }
    im.forget(b->serial);
    rb.rec_ = nullptr;
    rb.body = nullptr;
    rb.storedVelocity_ = {};
    rb.storedAngular_ = {};
    im.drop(im.bodyOwners, b);
}

void PhysicsWorld::enable(Collider& c) {
    if (c.rec_) return;
    auto* r = new ColliderRec();
    r->c = &c;
    r->obj = c.object();
    r->serial = impl_->nextSerial++;
    c.rec_ = r;
    impl_->own(impl_->colliders, r);
    impl_->markPending(r);
}

void PhysicsWorld::disable(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    auto& im = *impl_;
    if (r->pending >= 0) listRemove(im.pendingColliders, r, &ColliderRec::pending);
    BodyRec* body = r->body;
    im.detach(r);
    // The body must let go of the shape before it is freed.
    if (body && body->bt && body->slot >= 0) im.rebuildBody(body);
    im.forget(r->serial);
    c.rec_ = nullptr;
    c.shape = c.collisionObject = nullptr;
    im.drop(im.colliders, r);
}

void PhysicsWorld::materialChanged(SceneObject& obj) {
    for (auto& comp : obj.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) impl_->markPending(c->rec_);
}

void PhysicsWorld::renderPose(const RigidBody& rb, Vec3& position, Quat& rotation) const {
    BodyRec* b = rb.rec_;
    SceneObject* o = rb.object();
    if (!b || !b->bt || !rb.interpolate || rb.isKinematic) {
        position = o ? o->position() : Vec3{};
        rotation = o ? o->rotation() : Quat{};
        return;
    }
    float a = interpolationAlpha();
    position = lerp(b->prevPos, b->curPos, a);
    Quat q0 = b->prevRot, q1 = b->curRot;
    float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    float s = d < 0 ? -1.0f : 1.0f; // the short way round
    rotation = Quat{q0.x + (s * q1.x - q0.x) * a, q0.y + (s * q1.y - q0.y) * a, q0.z + (s * q1.z - q0.z) * a,
                    q0.w + (s * q1.w - q0.w) * a}
                   .normalized();
}

void PhysicsWorld::onFrameStart() {
    impl_->accumulator += impl_->engine.time().deltaTime;
}

void PhysicsWorld::onFixedStep(float dt) {
    impl_->accumulator -= dt;
    impl_->fixedStep(dt);
}

void PhysicsWorld::onLateFrame(float) {
    // The engine drops the rest of a frame that ran too many steps.
    if (impl_->accumulator + 1e-7 >= impl_->engine.time().fixedDeltaTime) impl_->accumulator = 0;
    if (impl_->accumulator < 0) impl_->accumulator = 0;
}

void PhysicsWorld::onSceneLoaded() {
    Vec3 g{0, -9.81f, 0};
    const Json& s = impl_->engine.sceneSettings();
    if (auto it = s.find("gravity"); it != s.end()) {
        if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() &&
            (*it)[2].is_number())
            g = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
        else
            log::error("Scene '" + impl_->engine.sceneName() +
                       "': settings \"gravity\" must be [x, y, z] numbers, got " + it->dump() +
                       "; using (0, -9.81, 0)");
    }
    setGravity(g);
}

// ------------------------------------------------------------------ components

namespace {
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
void setBodyVelocity(const RigidBody& rb, btRigidBody* bt, Vec3& stored, const Vec3& v,
                     void (btRigidBody::*set)(const btVector3&)) {
    if (!bt)
        stored = v;
    else if (!rb.isKinematic)
        (bt->*set)(toBt(v));
}
} // namespace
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
void RigidBody::addImpulse(const Vec3& impulse) {
    if (isKinematic) return;
    setVelocity(velocity() + impulse / (mass > 0 ? mass : 1)); // the world's stand-in for a bad mass
}
namespace {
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
RigidBody* Collider::attachedRigidbody() const {
    return rec_ && rec_->body ? rec_->body->rb : nullptr;
}

void PhysicsMaterial::onEnable() {
    if (auto* w = PhysicsWorld::of(*this)) w->materialChanged(*object());
}
void PhysicsMaterial::onDisable() {
    if (auto* w = PhysicsWorld::of(*this)) w->materialChanged(*object());
}

Vec3 physicsGravity() {
    if (!Engine::exists()) return {0, -9.81f, 0};
    if (auto* w = Engine::current().system<PhysicsWorld>()) return w->gravity();
    auto& s = Engine::current().sceneSettings();
    auto it = s.find("gravity");
    if (it != s.end() && it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() &&
        (*it)[2].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return {0, -9.81f, 0};
}

void setPhysicsGravity(const Vec3& g) {
    if (!Engine::exists()) return;
    if (auto* w = Engine::current().system<PhysicsWorld>()) w->setGravity(g);
}

} // namespace eb
