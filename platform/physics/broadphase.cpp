/*
 * Finds the pairs of boxes that overlap for Bullet, and answers ray and box queries. A proxy lives
 * in one of three stores: `bodies_`, `tree_` for static colliders at rest, or `moved_` for those
 * that setAabb touched lately; its `where`, `leaf` and `index` say which store and what place.
 * setAabb takes a static proxy out of the tree. calculateOverlappingPairs then puts quiet ones
 * back, drops pairs that came apart and adds those that meet. Since a proxy may be in any store,
 * the queries visit all three.
 */
#include "platform/physics/broadphase.hpp"

#include <LinearMath/btAabbUtil2.h>
#include <algorithm>

namespace eb::detail {

namespace {
// A static collider that has not moved for this many steps goes back to the tree.
constexpr std::uint64_t kQuietSteps = 64;

bool overlaps(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax);
}
// Both directions must agree. With group 1, mask 2 against group 2, mask 4, the second test passes
// but the first gives 1 & 4 = 0, so the two never pair.
bool groupsMeet(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) &&
           (b->m_collisionFilterGroup & a->m_collisionFilterMask);
}
} // namespace

// `leaf` counts only while `where` is Tree, `index` only for Moved and Body; code that changes
// `where` must set the matching one too.
struct SplitBroadphase::Proxy : btBroadphaseProxy {
    enum class Where { Tree, Moved, Body } where = Where::Tree;
    btDbvtNode* leaf = nullptr;
    int index = -1; // in moved_ or bodies_
    std::uint64_t lastMoved = 0;
    using btBroadphaseProxy::btBroadphaseProxy;
};

SplitBroadphase::SplitBroadphase(int bodyGroups) : bodyGroups_(bodyGroups) {}

SplitBroadphase::~SplitBroadphase() {
    // The world destroys its proxies first; these are only what it left.
    for (auto* p : moved_)
        delete p;
    for (auto* p : bodies_)
        delete p;
    struct Free : btDbvt::ICollide {
        void Process(const btDbvtNode* leaf) override { delete static_cast<Proxy*>(leaf->data); }
    } free;
    // The leaves hold proxies as plain data, so deleting one leaves the nodes being walked intact;
    // the tree frees those itself.
    if (tree_.m_root) tree_.enumLeaves(tree_.m_root, free);
}

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int,
                                                void* userPtr, int group, int mask, btDispatcher*) {
    auto* p = new Proxy(aabbMin, aabbMax, userPtr, group, mask);
    p->m_uniqueId = nextUid_++;
    // One shared bit is enough to make a body, and the choice holds for the proxy's whole life.
    if (group & bodyGroups_) {
        p->where = Proxy::Where::Body;
        p->index = static_cast<int>(bodies_.size());
        bodies_.push_back(p);
    } else {
        p->leaf = tree_.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), p);
        ++treeCount_;
    }
    return p;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* p = static_cast<Proxy*>(proxy);
    // Must come before the delete below, as the cache's pairs point at the proxy.
    pairs_.removeOverlappingPairsContainingProxy(p, dispatcher);
    switch (p->where) {
    case Proxy::Where::Tree:
        tree_.remove(p->leaf);
        --treeCount_;
        break;
    case Proxy::Where::Moved:
        removeMoved(p);
        break;
    case Proxy::Where::Body: {
        // The last body fills the gap, so removal costs the same at any size but changes the
        // order: of five bodies, removing index 1 puts the one from 4 there.
        Proxy* last = bodies_.back();
        bodies_[static_cast<std::size_t>(p->index)] = last;
        last->index = p->index;
        bodies_.pop_back();
        break;
    }
    }
    delete p;
}

// Only for a proxy in the tree. `moved_` and `movedBoxes_` run in parallel, so both grow here; the
// box is zero until setAabb fills it.
void SplitBroadphase::toMoved(Proxy* p) {
    tree_.remove(p->leaf);
    --treeCount_;
    p->leaf = nullptr;
    p->where = Proxy::Where::Moved;
    p->index = static_cast<int>(moved_.size());
    moved_.push_back(p);
    movedBoxes_.push_back({});
}

// Swaps the last entry into the gap in both arrays. `index` is reset at the end because, when p is
// itself the last entry, the line that renumbers the moved entry writes to p.
void SplitBroadphase::removeMoved(Proxy* p) {
    std::size_t i = static_cast<std::size_t>(p->index);
    moved_[i] = moved_.back();
    movedBoxes_[i] = movedBoxes_.back();
    moved_[i]->index = static_cast<int>(i);
    moved_.pop_back();
    movedBoxes_.pop_back();
    p->index = -1;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher*) {
    auto* p = static_cast<Proxy*>(proxy);
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    if (p->where == Proxy::Where::Body) return;
    // Any call counts as a move, even one with an unchanged box.
    if (p->where == Proxy::Where::Tree) toMoved(p);
    p->lastMoved = tick_;
    Box& b = movedBoxes_[static_cast<std::size_t>(p->index)];
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = aabbMin[k];
        b.hi[k] = aabbMax[k];
    }
}

void SplitBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void SplitBroadphase::addPair(Proxy* a, Proxy* b) {
    if (groupsMeet(a, b)) pairs_.addOverlappingPair(a, b); // the cache finds pairs it has
}

void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    ++tick_;
    // Quiet colliders are looked for on every 16th pass only. One last moved at tick 5 stays at
    // tick 64 (59 steps) and goes back at tick 80.
    if (tick_ % 16 == 0)
        for (std::size_t i = moved_.size(); i-- > 0;) {
            // The walk runs backwards because removeMoved refills slot i with the last entry,
            // which has been looked at already; a forward walk would skip it.
            Proxy* p = moved_[i];
            if (tick_ - p->lastMoved < kQuietSteps) continue;
            removeMoved(p);
            p->where = Proxy::Where::Tree;
            p->leaf = tree_.insert(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax), p);
            ++treeCount_;
        }

    // Returning true makes the cache drop the pair. Only boxes are compared, so a changed group or
    // mask does not end a pair here.
    struct Apart : btOverlapCallback {
        bool processOverlap(btBroadphasePair& pair) override {
            return !overlaps(pair.m_pProxy0, pair.m_pProxy1);
        }
    } apart;
    pairs_.processAllOverlappingPairs(&apart, dispatcher);

    struct Collect : btDbvt::ICollide {
        SplitBroadphase* self;
        Proxy* body;
        void Process(const btDbvtNode* leaf) override {
            self->addPair(body, static_cast<Proxy*>(leaf->data));
        }
    } collect;
    collect.self = this;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        Proxy* b = bodies_[i];
        // A zero mask fails groupsMeet against everything, so the scans can be skipped.
        if (!b->m_collisionFilterMask) continue;
        collect.body = b;
        if (tree_.m_root)
            tree_.collideTV(tree_.m_root, btDbvtVolume::FromMM(b->m_aabbMin, b->m_aabbMax), collect);
        const float lo[3] = {b->m_aabbMin.x(), b->m_aabbMin.y(), b->m_aabbMin.z()};
        const float hi[3] = {b->m_aabbMax.x(), b->m_aabbMax.y(), b->m_aabbMax.z()};
        const Box* boxes = movedBoxes_.data();
        for (std::size_t j = 0, n = movedBoxes_.size(); j < n; ++j) {
            const Box& m = boxes[j];
            // Plain `&` evaluates all six comparisons without branching, which suits a long flat
            // scan. Boxes that just touch count as a hit.
            bool hit = (m.lo[0] <= hi[0]) & (m.hi[0] >= lo[0]) & (m.lo[1] <= hi[1]) & (m.hi[1] >= lo[1]) &
                       (m.lo[2] <= hi[2]) & (m.hi[2] >= lo[2]);
            if (hit) addPair(b, moved_[j]);
        }
        // Starting at i + 1 tests each two bodies once: for three bodies, 0-1, 0-2 and 1-2.
        for (std::size_t j = i + 1; j < bodies_.size(); ++j)
            if (overlaps(b, bodies_[j])) addPair(b, bodies_[j]);
    }
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                              const btVector3& aabbMax) {
    struct Hit : btDbvt::ICollide {
        btBroadphaseRayCallback* cb;
        void Process(const btDbvtNode* leaf) override { cb->process(static_cast<Proxy*>(leaf->data)); }
    } hit;
    hit.cb = &callback;
    if (tree_.m_root)
        tree_.rayTestInternal(tree_.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse, callback.m_signs,
                              callback.m_lambda_max, aabbMin, aabbMax, rayStack_, hit);
    // A box from 2 to 3 on one axis, swept by a shape from -0.5 to 0.5, becomes 1.5 to 3.5, so a
    // thin ray can stand in for the shape.
    auto test = [&](Proxy* p) {
        // Boxes grow by the swept shape's extent, as the tree does it.
        btVector3 bounds[2] = {p->m_aabbMin - aabbMax, p->m_aabbMax - aabbMin};
        btScalar tmin;
        // The length limit is read afresh for each box, so a callback that shortens it rules out
        // later, farther boxes.
        if (btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0,
                       callback.m_lambda_max))
            callback.process(p);
    };
    for (auto* p : moved_)
        test(p);
    for (auto* p : bodies_)
        test(p);
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback) {
    struct Hit : btDbvt::ICollide {
        btBroadphaseAabbCallback* cb;
        void Process(const btDbvtNode* leaf) override { cb->process(static_cast<Proxy*>(leaf->data)); }
    } hit;
    hit.cb = &callback;
    if (tree_.m_root) tree_.collideTV(tree_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), hit);
    // Groups and masks are not looked at here; the callback gets every proxy whose box overlaps.
    for (auto* list : {&moved_, &bodies_})
        for (auto* p : *list)
            if (TestAabbAgainstAabb2(aabbMin, aabbMax, p->m_aabbMin, p->m_aabbMax)) callback.process(p);
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    // Starts inside out, so the first box merged in replaces both corners.
    aabbMin = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    aabbMax = -aabbMin;
    if (tree_.m_root) {
        aabbMin = tree_.m_root->volume.Mins();
        aabbMax = tree_.m_root->volume.Maxs();
    }
    for (auto* list : {&moved_, &bodies_})
        for (auto* p : *list) {
            aabbMin.setMin(p->m_aabbMin);
            aabbMax.setMax(p->m_aabbMax);
        }
    // Still inside out means there are no proxies at all; the result is then a zero box at the
    // origin.
    if (aabbMin.x() > aabbMax.x()) aabbMin = aabbMax = btVector3(0, 0, 0);
}

} // namespace eb::detail
