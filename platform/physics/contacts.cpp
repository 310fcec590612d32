// Which pairs touch after a step, which of them began, and the events that
// go to both sides' behaviours.
#include "platform/physics/contacts.hpp"

namespace eb::detail {

// The velocity a side had as the pair met. The solver has already changed a dynamic body's
// velocity by now, so the one saved before the step is used. A static collider that code moved in
// this very step gets its displacement over time: 0.1 in a 0.02 step gives 5. Otherwise it counts
// as still.
Vec3 ContactTracker::velocityOf(const Proxy* p) const {
    if (p->isBody) {
        auto* b = static_cast<const BodyRec*>(p);
        return b->rb->isKinematic ? fromBt(b->bt->getLinearVelocity()) : b->preStepVelocity;
    }
    auto* r = static_cast<const ColliderRec*>(p);
    if (r->body) return velocityOf(r->body);
    return r->movedStep == step && stepDt > 0 ? r->moveDelta / stepDt : Vec3{};
}

// For a compound shape the child index picks the entry in `solids`, so the two must keep the same
// order. A single shape, a negative index or one out of range falls back to the first solid.
Collider* ContactTracker::colliderOf(const Proxy* p, int childIndex) {
    if (!p->isBody) return static_cast<const ColliderRec*>(p)->c;
    auto* b = static_cast<const BodyRec*>(p);
    if (b->solids.empty()) return nullptr;
    std::size_t i = b->compoundShape && childIndex >= 0 ? static_cast<std::size_t>(childIndex) : 0;
    return (i < b->solids.size() ? b->solids[i] : b->solids[0])->c;
}
RigidBody* ContactTracker::bodyOf(const Proxy* p) {
    if (p->isBody) return static_cast<const BodyRec*>(p)->rb;
    auto* r = static_cast<const ColliderRec*>(p);
    return r->body ? r->body->rb : nullptr;
}

// The second target stays null when body and collider share an object, so its behaviours are not
// told twice.
void ContactTracker::targetsOf(Collider* c, RigidBody* rb, SceneObject* out[2]) {
    out[0] = c->object();
    out[1] = rb && rb->object() != out[0] ? rb->object() : nullptr;
}

// Must run after the step, while the manifolds still hold its points and impulses. `touching`
// keeps the previous step's keys until the very end, as both lookups below compare against it.
void ContactTracker::collect(btCollisionDispatcher& dispatcher, std::uint64_t stepNow, float stepDtNow) {
    step = stepNow;
    stepDt = stepDtNow;
    touchNow.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int pts = m->getNumContacts();
        if (pts == 0) continue;
        Proxy* pa = proxyOf(m->getBody0());
        Proxy* pb = proxyOf(m->getBody1());
        if (!pa || !pb) continue;
        // The lower serial goes in the high half, so a pair has one key whichever way Bullet
        // orders it. Serials 7 and 3 give 3 << 32 | 7 with `flip` set, and so do 3 and 7 without
        // it.
        bool flip = pa->serial > pb->serial;
        std::uint64_t key = flip ? (std::uint64_t(pb->serial) << 32 | pa->serial)
                                 : (std::uint64_t(pa->serial) << 32 | pb->serial);
        // One side without contact response is enough to make the pair a trigger.
        bool trigger = !m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse();
        // Begins on overlap or a push of the solver (a bounce may turn
        // back just short of touching); lasts while the pair keeps points.
        bool begins = false;
        for (int j = 0; j < pts && !begins; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            begins = p.getDistance() <= 0 || (!trigger && p.getAppliedImpulse() > 0);
        }
        // Points at a positive distance keep an old pair alive but do not start one, so a pair
        // hovering at the edge does not report again and again.
        if (!begins && !std::binary_search(touching.begin(), touching.end(), key)) continue;
        touchNow.push_back({key, i, m, flip});
    }
    // Brings all manifolds of a pair together and makes the event order follow the serials.
    // `order` settles ties, as std::sort does not keep equal entries in place.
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
        // One key per group, in sorted order; the binary searches of the next step depend on that.
        now.push_back(key);
        if (!std::binary_search(touching.begin(), touching.end(), key)) makeEvents(i, end);
        i = end;
    }
    touching.swap(now);
}

// Events for a pair that began: touchNow[from, to) are its manifolds.
void ContactTracker::makeEvents(std::size_t from, std::size_t to) {
    const Touch& first = touchNow[from];
    btPersistentManifold* m0 = first.m;
    // X is the side with the lower serial, Y the other.
    const Proxy* px = proxyOf(first.flip ? m0->getBody1() : m0->getBody0());
    // `flip` belongs to a single manifold, so the sides and their child indices are swapped
    // together here and again for each manifold below.
    const Proxy* py = proxyOf(first.flip ? m0->getBody0() : m0->getBody1());
    const btManifoldPoint& p0 = m0->getContactPoint(0);
    Collider* cx = colliderOf(px, first.flip ? p0.m_index1 : p0.m_index0);
    Collider* cy = colliderOf(py, first.flip ? p0.m_index0 : p0.m_index1);
    if (!cx || !cy) return;
    RigidBody* bx = bodyOf(px);
    RigidBody* by = bodyOf(py);
    bool trigger = !m0->getBody0()->hasContactResponse() || !m0->getBody1()->hasContactResponse();
    if (trigger) {
        // Each side is told about the other: X's targets receive Y's collider, and the reverse.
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
    // The other's velocity minus one's own. If X falls at -5 onto a resting Y, X is told +5 and Y
    // is told -5.
    ex.collision = {by ? by->object() : cy->object(), cy, by, {}, vy - vx};
    ey.collision = {bx ? bx->object() : cx->object(), cx, bx, {}, vx - vy};
    for (std::size_t i = from; i < to; ++i) {
        const Touch& t = touchNow[i];
        for (int j = 0; j < t.m->getNumContacts(); ++j) {
            const btManifoldPoint& p = t.m->getContactPoint(j);
            // The two surfaces may be a little apart or sunk into each other, so the midpoint is
            // reported to both sides.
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

template <class F>
void ContactTracker::toBehaviours(SceneObject* const targets[2], const char* hook, F&& call) {
    for (int t = 0; t < 2; ++t) {
        SceneObject* o = targets[t];
        if (!o || o->removed() || !o->activeInHierarchy()) continue;
        auto& comps = o->components();
        // The count is taken first, so behaviours that a handler adds do not get this event; the
        // second bound covers a list that shrinks meanwhile.
        std::size_t n = comps.size();
        for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
            // Fetched anew on each round, because a handler may have changed the list.
            Component* c = comps[i].get();
            if (!c->isBehaviour() || c->removed()) continue;
            guarded(c, hook, [&] { call(static_cast<Behaviour*>(c)); });
        }
    }
}

// Call once after each collect(): the events stay in place, so a second call would send them
// again. Handlers must not lead back into collect(), which clears the lists being walked.
void ContactTracker::deliver() {
    // Handlers may spawn, remove or move objects; nothing they do adds events.
    for (auto& e : triggerEvents)
        toBehaviours(e.targets, "onTriggerEnter", [&](Behaviour* b) { b->onTriggerEnter(e.contact); });
    for (auto& e : collisionEvents)
        toBehaviours(e.targets, "onCollisionEnter", [&](Behaviour* b) { b->onCollisionEnter(e.collision); });
}

// The serial may sit in either half of a key. remove_if keeps the order of the rest, so `touching`
// stays sorted.
void ContactTracker::forget(std::uint32_t serial) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [serial](std::uint64_t k) {
                                      return std::uint32_t(k >> 32) == serial || std::uint32_t(k) == serial;
                                  }),
                   touching.end());
}

} // namespace eb::detail
