#pragma once
// A broadphase for worlds of many static colliders and few bodies.
//
// Static colliders only ever pair with bodies, so they are never tested
// against each other: the ones that stay put sit in a tree, built once; the
// ones code moves lately sit in a flat list that only the bodies scan. Bodies
// (proxies in `bodyGroups`) are checked against the tree, the list and each
// other once per step. Pairs end when their boxes stop overlapping.
#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <cstdint>
#include <vector>

namespace eb::detail {

class SplitBroadphase : public btBroadphaseInterface {
public:
    explicit SplitBroadphase(int bodyGroups);
    ~SplitBroadphase() override;
    SplitBroadphase(const SplitBroadphase&) = delete;
    SplitBroadphase& operator=(const SplitBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

    // Static colliders in the tree and in the list of recent movers.
    int treeSize() const { return treeCount_; }
    int movedSize() const { return static_cast<int>(moved_.size()); }

    struct Proxy;

private:
    struct Box {
        float lo[3], hi[3];
    };
    void toMoved(Proxy* p);
    void removeMoved(Proxy* p);
    void addPair(Proxy* a, Proxy* b);

    int bodyGroups_;
    btHashedOverlappingPairCache pairs_;
    btDbvt tree_;
    int treeCount_ = 0;
    std::vector<Proxy*> moved_;
    std::vector<Box> movedBoxes_;
    std::vector<Proxy*> bodies_;
    btAlignedObjectArray<const btDbvtNode*> rayStack_;
    int nextUid_ = 1;
    std::uint64_t tick_ = 0;
};

} // namespace eb::detail
