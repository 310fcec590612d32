// One fixed step of the physics world: carry in what code moved or changed,
// build what was enabled, step Bullet, write bodies back, deliver contacts.
#include "platform/physics/world_impl.hpp"

namespace eb {

using namespace detail;

// -------- carrying changes in
// Static colliders: a root object is checked by its version alone.
void PhysicsWorld::Impl::syncStatics() {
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

void PhysicsWorld::Impl::syncBodies() {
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

void PhysicsWorld::Impl::followBodies() {
    for (auto* b : bodies) {
        const btTransform& t = b->bt->getWorldTransform();
        for (auto* r : b->triggers)
            r->co->setWorldTransform(t * r->local);
        b->preStepVelocity = fromBt(b->bt->getLinearVelocity());
    }
}

void PhysicsWorld::Impl::writeBack() {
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

void PhysicsWorld::Impl::fixedStep(float dt) {
    ++step;
    if (dt > 0) stepDt = dt; // drag depends on it; bodies pick a change up below
    syncStatics();
    syncBodies();
    flushPending();
    followBodies();
    world.stepSimulation(dt, 0, dt);
    writeBack();
    contacts.collect(dispatcher, step, stepDt);
    contacts.deliver();
}

} // namespace eb
