// The Bullet world behind the physics components: records of bodies and
// colliders, building them into the world, and the world's interface.
#include "platform/core/log.hpp"
#include "platform/physics/world_impl.hpp"

#include <algorithm>

namespace eb {

using namespace detail;

// ------------------------------------------------------------------ records and building

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
    world.setForceUpdateAllAabbs(false); // static colliders are updated only when they move
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(toBt(gravity));
    // This is a single global hook of Bullet, not a setting of this world. The callback finds its
    // surfaces through the objects' user pointers, so it needs no world of its own.
    gContactAddedCallback = &onContactAdded;
}

PhysicsWorld::Impl::~Impl() {
    // Components that outlive the world must not point into it.
    for (auto& b : bodyOwners) {
        // A body that is still pending has no Bullet body yet, hence the check.
        if (b->bt && b->bt->isInWorld()) world.removeRigidBody(b->bt.get());
        b->rb->rec_ = nullptr;
        b->rb->body = nullptr;
    }
    for (auto& r : colliders) {
        removeOwnObject(r.get());
        // With the record pointer cleared, a later disable of the component returns at once
        // instead of reaching for a freed record.
        r->c->rec_ = nullptr;
        r->c->shape = r->c->collisionObject = nullptr;
    }
}

// Safe to call repeatedly: `pending` is the index in the queue, and only -1 adds the record. The
// body is marked dirty as well, because its compound may still hold the shape that resolve is
// about to replace.
void PhysicsWorld::Impl::markPending(ColliderRec* r) {
    if (r->pending < 0) listAdd(pendingColliders, r, &ColliderRec::pending);
    if (r->body) r->body->shapeDirty = true;
}

// Colliders without a record are not enabled and are skipped. The walk does not stop at nested
// bodies; their colliders simply find the same owner again when resolved.
void PhysicsWorld::Impl::markSubtreePending(SceneObject* o) {
    for (auto& comp : o->components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) markPending(c->rec_);
    for (auto* ch : o->children())
        markSubtreePending(ch);
}

// Finds the nearest body, starting at the object itself. A body without a Bullet body is passed
// over, which is why flushPending creates bodies before it resolves colliders.
BodyRec* PhysicsWorld::Impl::ownerOf(SceneObject* o) const {
    for (SceneObject* p = o; p; p = p->parent())
        if (auto* rb = p->get<RigidBody>(); rb && rb->rec_ && rb->rec_->bt) return rb->rec_;
    return nullptr;
}

// -------- building
void PhysicsWorld::Impl::removeOwnObject(ColliderRec* r) {
    // The broadphase handle is set only while the object is in the world. A body's solid may have
    // an object that was never added, so a non-null `co` alone does not tell.
    if (r->co && r->co->getBroadphaseHandle()) world.removeCollisionObject(r->co.get());
}

// Takes a collider out of wherever it is; a body it leaves rebuilds later.
void PhysicsWorld::Impl::detach(ColliderRec* r) {
    removeOwnObject(r);
    if (BodyRec* b = r->body) {
        auto& list = r->inTriggers ? b->triggers : b->solids;
        // A body's lists keep no index in the record, so this is a linear search, unlike the
        // static list below.
        list.erase(std::remove(list.begin(), list.end(), r), list.end());
        b->shapeDirty = true;
        r->body = nullptr;
    } else if (r->slot >= 0) {
        listRemove(statics, r, &ColliderRec::slot);
    }
    r->c->collisionObject = nullptr;
}

// `owner` becomes the user index that the pair filter compares: two objects with the same index
// above 0 never pair. A trigger passes its body's serial and so ignores its own body; static
// colliders pass 0. Shape, key and surface must be up to date before the call.
void PhysicsWorld::Impl::setupOwnObject(ColliderRec* r, int group, int owner) {
    if (!r->co) r->co = std::make_unique<btCollisionObject>();
    btCollisionObject* co = r->co.get();
    co->setCollisionShape(r->shape.get());
    co->setUserPointer(static_cast<Proxy*>(r));
    co->setUserIndex(owner);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Triggers report overlaps without pushing anything. Solids ask for the contact callback,
    // which combines the surfaces of each contact.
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

void PhysicsWorld::Impl::resolve(ColliderRec* r) {
    // Both are read before the shape is moved away and the key overwritten. A first build has no
    // shape, so it has no old contacts to forget.
    bool wasTrigger = r->key.trigger, wasBuilt = r->shape != nullptr;
    // The old shape may still be a child of a body until that body rebuilds.
    if (r->shape) retired.push_back(std::move(r->shape));
    detach(r);
    // The material must be found before the key is made, since its bounce and friction replace the
    // collider's own.
    r->material = r->obj->get<PhysicsMaterial>();
    r->key = keyOf(*r->c, r->material);
    if (wasBuilt && wasTrigger != r->key.trigger) contacts.forget(r->serial); // a new kind of contact begins
    r->surface = surfaceFor(*r);
    // This also stores the fingerprint of the parents, which syncStatics compares to notice a new
    // parent.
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
    // syncBodies computes this pose again each step and compares it exactly. Both places must use
    // the same function and the body's scale, or the collider would be queued again every step.
    relativePose(r->obj, owner->obj, owner->pose.scale, r->rel);
    r->local = colliderWorld(r->rel, r->key.center);
    r->inTriggers = r->key.trigger;
    if (r->key.trigger) {
        owner->triggers.push_back(r);
        // A trigger has its own object in the world, which followBodies moves along with the body
        // before each step.
        r->co->setWorldTransform(owner->bt->getWorldTransform() * r->local);
        setupOwnObject(r, kBodyTrigger, static_cast<int>(owner->serial));
    } else {
        owner->solids.push_back(r);
        // A solid has no object of its own in the world; it acts through the body, whose shape is
        // put together later in rebuildBody.
        r->c->collisionObject = owner->bt.get();
    }
}

// The step length is included because the damping depends on it: a new step length makes the
// parameters differ, and applyParams runs again.
BodyParams PhysicsWorld::Impl::paramsOf(const RigidBody& rb) const {
    return {rb.mass,           rb.drag,        rb.angularDrag,     stepDt,
            rb.useGravity,     rb.isKinematic, rb.freezeRotationX, rb.freezeRotationY,
            rb.freezeRotationZ};
}

// Makes the Bullet body but does not add it to the world. `shapeDirty` starts out true, so
// rebuildBody adds it later in the same flush, once its colliders are known.
void PhysicsWorld::Impl::createBody(BodyRec* b) {
    b->placeholder = std::make_unique<btSphereShape>(0.05f);
    b->pose = worldPose(b->obj, b->chain);
    b->version = b->obj->version();
    // The mass of 1 only lasts until applyParams sets the real one. There is no motion state, so
    // poses are read from the body's transform directly.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->placeholder.get());
    info.m_startWorldTransform = transformOf(b->pose.pos, b->pose.rot);
    b->bt = std::make_unique<btRigidBody>(info);
    b->bt->setUserPointer(static_cast<Proxy*>(b));
    b->bt->setUserIndex(static_cast<int>(b->serial));
    // Previous and current pose start equal, so drawing before the first step has nothing to
    // blend.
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

// The body's shape must be set before this runs, as the inertia and the sweep size are measured
// from it. Called from rebuildBody and, when only values changed, from syncBodies.
void PhysicsWorld::Impl::applyParams(BodyRec* b) {
    btRigidBody& bt = *b->bt;
    const RigidBody& rb = *b->rb;
    BodyParams now = paramsOf(rb);
    // Compared before the stored values are replaced, so a bad value is logged once and not at
    // every rebuild. createBody has already stored the first values, so `reported` is what lets
    // the first call log.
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
    // Taken before setMassProps, which marks a body of mass 0 as static, and written back after
    // it. A kinematic body thus ends up kinematic only, and one switched back to dynamic keeps
    // neither flag.
    int flags = bt.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb.isKinematic) {
        bt.setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        btVector3 inertia(0, 0, 0);
        // Without solids there is no real shape to measure, so a plain inertia is used: mass 2
        // gives 0.2 on each axis.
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
        // Without this flag, adding the body to the world would give it the world's gravity again.
        bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(btVector3(0, 0, 0));
    }
    // With drag 1 and a step of 0.02, the speed should shrink by 1 / 1.02 per step. The damping is
    // then 1 - (1 / 1.02)^50, about 0.63, and Bullet's (1 - 0.63)^0.02 leads back to about 0.98.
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
        // The thinnest half extent sets the limit: a box of 2 x 1 x 0.2 is swept once it moves
        // more than 0.1 in a step, using a sphere of radius 0.05.
        float r = std::min({ext.x(), ext.y(), ext.z()});
        bt.setCcdMotionThreshold(r);
        bt.setCcdSweptSphereRadius(r * 0.5f);
    } else {
        // A threshold of 0 turns sweeping off in Bullet.
        bt.setCcdMotionThreshold(0);
    }
    if (!b->solids.empty()) {
        // Bullet keeps one value per body, so the first solid stands for all of them here; the
        // contact callback then uses the surface of the solid actually touched.
        bt.setRestitution(b->solids[0]->surface.bounce);
        bt.setFriction(b->solids[0]->surface.friction);
    }
}

// The body leaves the world while its shape changes and is added again afterwards, because its
// group and mask are given only when it is added.
void PhysicsWorld::Impl::rebuildBody(BodyRec* b) {
    btRigidBody& bt = *b->bt;
    if (bt.isInWorld()) world.removeRigidBody(&bt);
    // Serials follow the order of enabling, so the child order does not depend on the order in
    // which colliders were resolved.
    std::sort(b->solids.begin(), b->solids.end(),
              [](ColliderRec* x, ColliderRec* y) { return x->serial < y->serial; });
    // Keeps the old compound alive until the end of the function, since the body points to it
    // until a new shape is set.
    std::unique_ptr<btCompoundShape> old = std::move(b->compound);
    b->compoundShape = false;
    if (b->solids.empty()) {
        bt.setCollisionShape(b->placeholder.get());
    } else if (b->solids.size() == 1 && b->solids[0]->obj == b->obj && b->solids[0]->key.center == Vec3{}) {
        // A single solid on the body's own object with no offset shares the body's frame, so it
        // needs no compound around it.
        bt.setCollisionShape(b->solids[0]->shape.get());
    } else {
        // With more than 8 children the compound keeps a tree over them, so that fewer are tested
        // against each other object.
        b->compound = std::make_unique<btCompoundShape>(b->solids.size() > 8);
        for (auto* s : b->solids)
            b->compound->addChildShape(s->local, s->shape.get());
        bt.setCollisionShape(b->compound.get());
        b->compoundShape = true;
    }
    b->rb->body = &bt;
    applyParams(b);
    int group = b->rb->isKinematic ? kKinematic : kDynamic;
    // Without solids the mask is 0: the body moves but touches nothing.
    world.addRigidBody(&bt, group, b->solids.empty() ? 0 : maskOf(group));
    if (b->rb->useGravity && !b->rb->isKinematic) bt.setGravity(toBt(gravity));
    b->shapeDirty = false;
}

// The order matters: bodies must exist before colliders look for their owner, and all colliders
// must be placed before a body gathers its solids.
void PhysicsWorld::Impl::flushPending() {
    for (auto* b : pendingBodies) {
        b->pending = -1;
        createBody(b);
    }
    pendingBodies.clear();
    // Resolving may queue nothing new: bodies exist now, owners are found.
    std::vector<ColliderRec*> list;
    // The queue is emptied first and each index reset before resolving, so a record marked from
    // here on goes into a fresh queue.
    list.swap(pendingColliders);
    for (auto* r : list) {
        r->pending = -1;
        resolve(r);
    }
    for (auto* b : bodies)
        if (b->shapeDirty) rebuildBody(b);
    // Only now has every body that used a replaced shape been rebuilt, so the old shapes can be
    // freed.
    retired.clear();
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

// Gravity is not among the compared body parameters, so syncBodies would not notice a change;
// existing bodies get it here. Pending bodies pick it up when they are built.
void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto* b : impl_->bodies)
        if (b->rb->useGravity && !b->rb->isKinematic) b->bt->setGravity(toBt(g));
}

// The share of a step that has built up since the last one: 0.005 of 0.02 gives 0.25. Without a
// valid step it is 1, the current pose.
float PhysicsWorld::interpolationAlpha() const {
    const Time& t = impl_->engine.time();
    double step = t.fixedDeltaTime;
    return step > 0 ? clamp01(static_cast<float>(t.fixedAccumulator / step)) : 1.0f;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    s.bodies = static_cast<int>(impl_->bodies.size());
    s.staticColliders = static_cast<int>(impl_->statics.size());
    for (auto* b : impl_->bodies)
        s.bodyColliders += static_cast<int>(b->solids.size() + b->triggers.size());
    s.collisionObjects = impl_->world.getNumCollisionObjects();
    s.overlappingPairs = impl_->world.getPairCache()->getNumOverlappingPairs();
    s.touchingPairs = impl_->contacts.touchingPairs();
    s.steps = impl_->step;
    return s;
}

// Only makes the record and queues it; the Bullet body appears at the next flush. Enabling twice
// does nothing.
void PhysicsWorld::enable(RigidBody& rb) {
    if (rb.rec_) return;
    BodyRec* b = ownAdd(impl_->bodyOwners, std::make_unique<BodyRec>());
    b->isBody = true;
    b->rb = &rb;
    b->obj = rb.object();
    // Bodies and colliders draw from one counter, so a serial names one record of either kind when
    // contacts are forgotten.
    b->serial = impl_->nextSerial++;
    rb.rec_ = b;
    listAdd(impl_->pendingBodies, b, &BodyRec::pending);
    // Colliders here and below become parts of this body.
    impl_->markSubtreePending(rb.object());
}

void PhysicsWorld::disable(RigidBody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    auto& im = *impl_;
    if (b->pending >= 0) listRemove(im.pendingBodies, b, &BodyRec::pending);
    // The colliders outlive the body: they are queued to find another owner or become static.
    // `detach` is not used, as it would erase from the list being walked. `body` is cleared before
    // marking, so the record about to be freed is not touched.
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
    im.contacts.forget(b->serial);
    rb.rec_ = nullptr;
    rb.body = nullptr;
    rb.storedVelocity_ = {};
    rb.storedAngular_ = {};
    // Frees the record, so it must come last, after every list and pointer to it is cleared.
    ownRemove(im.bodyOwners, b);
}

void PhysicsWorld::enable(Collider& c) {
    if (c.rec_) return;
    ColliderRec* r = ownAdd(impl_->colliders, std::make_unique<ColliderRec>());
    r->c = &c;
    r->obj = c.object();
    r->serial = impl_->nextSerial++;
    c.rec_ = r;
    impl_->markPending(r);
}

void PhysicsWorld::disable(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    auto& im = *impl_;
    if (r->pending >= 0) listRemove(im.pendingColliders, r, &ColliderRec::pending);
    // Kept here because detach clears `r->body`, and the body must still be rebuilt without this
    // collider.
    BodyRec* body = r->body;
    im.detach(r);
    // The body must let go of the shape before it is freed.
    if (body && body->bt && body->slot >= 0) im.rebuildBody(body);
    im.contacts.forget(r->serial);
    c.rec_ = nullptr;
    c.shape = c.collisionObject = nullptr;
    // Frees the shape and the collision object along with the record, so both must be out of the
    // world by now.
    ownRemove(im.colliders, r);
}

// A collider takes its material from its own object only, so children need no update. The new
// material is looked up at the next flush.
void PhysicsWorld::materialChanged(SceneObject& obj) {
    for (auto& comp : obj.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) impl_->markPending(c->rec_);
}

void PhysicsWorld::renderPose(const RigidBody& rb, Vec3& position, Quat& rotation) const {
    BodyRec* b = rb.rec_;
    SceneObject* o = rb.object();
    // Kinematic bodies are not written back after a step, so their previous and current poses are
    // not a pair to blend; the object's own pose is used.
    if (!b || !b->bt || !rb.interpolate || rb.isKinematic) {
        position = o ? o->position() : Vec3{};
        rotation = o ? o->rotation() : Quat{};
        return;
    }
    float a = interpolationAlpha();
    position = lerp(b->prevPos, b->curPos, a);
    Quat q0 = b->prevRot, q1 = b->curRot;
    // A rotation and its negation turn the same way. A negative product means the two lie on
    // opposite sides, so the second is flipped before blending; otherwise the body would spin the
    // long way.
    float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    float s = d < 0 ? -1.0f : 1.0f; // the short way round
    rotation = Quat{q0.x + (s * q1.x - q0.x) * a, q0.y + (s * q1.y - q0.y) * a, q0.z + (s * q1.z - q0.z) * a,
                    q0.w + (s * q1.w - q0.w) * a}
                   .normalized();
}

void PhysicsWorld::onFixedStep(float dt) {
    impl_->fixedStep(dt);
}

// Starts from the default each time, so one scene's gravity does not carry over into a scene
// without the setting. A malformed setting is logged and also leaves the default.
void PhysicsWorld::onSceneLoaded() {
    Vec3 g = kDefaultGravity;
    const Json& s = impl_->engine.sceneSettings();
    if (auto it = s.find("gravity"); it != s.end()) {
        if (auto set = gravitySetting(*it))
            g = *set;
        else
            log::error("Scene '" + impl_->engine.sceneName() +
                       "': settings \"gravity\" must be [x, y, z] numbers, got " + it->dump() + "; using " +
                       vecText(kDefaultGravity));
    }
    setGravity(g);
}

} // namespace eb
