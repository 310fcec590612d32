#pragma once
// Contacts of the physics world: the pairs touching after each step, kept
// sorted by key so a pair that began is found in one pass, and the trigger
// and collision events that go to both sides.
#include "platform/physics/records.hpp"

#include <cstdint>
#include <vector>

namespace eb::detail {

class ContactTracker {
public:
    // After a step: the pairs touching now; those that began become events.
    void collect(btCollisionDispatcher& dispatcher, std::uint64_t stepNow, float stepDtNow);
    // Hands the step's events to the behaviours of both sides (trigger contacts first).
    void deliver();
    // A record that goes (or changes kind) ends its pairs: meeting again is a new contact.
    void forget(std::uint32_t serial);
    int touchingPairs() const { return static_cast<int>(touching.size()); }

private:
    struct Touch {
        std::uint64_t key;
        int order;
        btPersistentManifold* m;
        bool flip;
    };
    struct TriggerEvent {
        SceneObject* targets[2];
        TriggerContact contact;
    };
    struct CollisionEvent {
        SceneObject* targets[2];
        Collision collision;
    };

    void makeEvents(std::size_t from, std::size_t to);
    Vec3 velocityOf(const Proxy* p) const;
    static Collider* colliderOf(const Proxy* p, int childIndex);
    static RigidBody* bodyOf(const Proxy* p);
    static void targetsOf(Collider* c, RigidBody* rb, SceneObject* out[2]);
    template <class F> static void toBehaviours(SceneObject* const targets[2], const char* hook, F&& call);

    std::vector<std::uint64_t> touching; // pair keys touching after the last step, sorted
    std::vector<Touch> touchNow;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<CollisionEvent> collisionEvents;
    std::uint64_t step = 0;
    float stepDt = 0.02f;
};

} // namespace eb::detail
