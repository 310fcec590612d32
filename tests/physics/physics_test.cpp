// The physics world in scenes: contacts, bodies, colliders that code moves.
#include "platform/physics/physics.hpp"
#include "platform/physics/world.hpp"
#include "tests/support/harness.hpp"

#include <functional>
#include <gtest/gtest.h>

using eb::Json;
using eb::Vec3;
using ebtest::Harness;

namespace {

// One contact callback as one Probe saw it. A contact between two objects that both carry a Probe
// leaves two records, one from each side. For a trigger, points, relativeVelocity and rigidbody
// keep their empty defaults, because Probe has nothing to fill them from.
struct Hit {
    std::string self, kind, other, tag;
    std::vector<eb::ContactPoint> points;
    Vec3 relativeVelocity;
    const eb::Collider* collider = nullptr;
    const eb::RigidBody* rigidbody = nullptr;
    std::uint64_t step = 0;
};
// Global because the scene loader creates the Probes from JSON, so a test cannot hand them a list.
// It keeps the order of delivery across all objects, which the trigger-before-collision test
// relies on. A test that loads several scenes must clear it between them.
std::vector<Hit> g_hits;

// The world's running step count, stored with each hit so that tests can tell contacts of one step
// from contacts of different steps.
std::uint64_t stepNow() {
    return eb::engine().system<eb::PhysicsWorld>()->stats().steps;
}

// Records its contacts; can react to the first one.
class Probe : public eb::Behaviour {
public:
    // Written to Hit::self and matched by hitsOf(). object() sets it to the object's name.
    std::string label;
    bool destroySelf = false;
    bool deactivateSelf = false;
    // A zero vector means no launch, so awake() then leaves the body's velocity alone.
    Vec3 launch;
    // Sets the velocity while the scene is still being created, before the body has been through a
    // step. Without a RigidBody on the object, launch does nothing.
    void awake() override {
        if (launch == Vec3{}) return;
        if (auto* rb = get<eb::RigidBody>()) rb->setVelocity(launch);
    }
    void onTriggerEnter(const eb::TriggerContact& c) override {
        g_hits.push_back(
            {label, "trigger", c.gameObject->name(), c.tag(), {}, {}, c.other, nullptr, stepNow()});
        react();
    }
    void onCollisionEnter(const eb::Collision& c) override {
        g_hits.push_back({label, "collision", c.gameObject->name(), c.tag(), c.contacts, c.relativeVelocity,
                          c.collider, c.rigidbody, stepNow()});
        react();
    }
    // Called after the hit is stored, so a Probe that destroys or deactivates its own object still
    // leaves a record. It runs on every contact, so two contacts in one step ask for the removal
    // twice.
    void react() {
        if (destroySelf) eb::engine().destroy(object());
        if (deactivateSelf) object()->setActive(false);
    }
    // These names are the JSON keys a test scene may set on a Probe; a new option needs a line
    // here before scenes can use it.
    static void reflect(eb::TypeBuilder<Probe>& t) {
        t.field("label", &Probe::label)
            .field("destroySelf", &Probe::destroySelf)
            .field("deactivateSelf", &Probe::deactivateSelf)
            .field("launch", &Probe::launch);
    }
};

// Moves its object by its transform every frame, as enemies do.
class Mover : public eb::Behaviour {
public:
    Vec3 velocity;
    // Runs once per frame, not per physics step, and bypasses any RigidBody. With velocity -6 and
    // frames of 0.02 s the object shifts by 0.12 each frame.
    void update() override { object()->translateWorld(velocity * eb::time().deltaTime); }
    static void reflect(eb::TypeBuilder<Mover>& t) { t.field("velocity", &Mover::velocity); }
};

// Handed to each Harness. The physics components and the two test behaviours must be registered
// before a scene that names them is loaded.
void registerTypes(eb::TypeRegistry& r) {
    eb::registerPhysicsTypes(eb::Engine::current());
    r.add<Probe>("Probe");
    r.add<Mover>("Mover");
}

Json vec(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// Builds one scene object and adds a Probe labelled with its name, so every object made here
// reports its contacts. The keys of extra are merged last: they add things such as a tag or a
// scale, and replace a key of the same name.
Json object(const std::string& name, const Vec3& pos, Json components, Json extra = Json::object()) {
    components.push_back({{"type", "Probe"}, {"label", name}});
    Json o = {{"name", name}, {"position", vec(pos)}, {"components", components}};
    o.update(extra);
    return o;
}
// As in sphere() and body() below, extra is merged over the defaults, so a test states only the
// fields it cares about.
Json box(const Vec3& size, Json extra = Json::object()) {
    Json c = {{"type", "BoxCollider"}, {"size", vec(size)}};
    c.update(extra);
    return c;
}
Json sphere(float radius, Json extra = Json::object()) {
    Json c = {{"type", "SphereCollider"}, {"radius", radius}};
    c.update(extra);
    return c;
}
Json body(Json extra = Json::object()) {
    Json c = {{"type", "RigidBody"}};
    c.update(extra);
    return c;
}
// pos is the centre of the box, not its top. The usual y of -0.5 with a height of 1 puts the
// walking surface at y = 0, so a ball of radius 0.5 rests with its centre at 0.5.
Json floorAt(const std::string& name, const Vec3& pos, const Vec3& size, Json extra = Json::object()) {
    return object(name, pos, {box(size, extra)}, {{"tag", "Floor"}});
}
Json scene(Json objects, Json settings = Json::object()) {
    return {{"objects", objects}, {"settings", settings}};
}

// Returns copies in delivery order, so a result taken earlier does not grow with later steps. The
// collider and rigidbody pointers inside still refer to live components and must not be followed
// after those are destroyed.
std::vector<Hit> hitsOf(const std::string& label) {
    std::vector<Hit> out;
    for (auto& h : g_hits)
        if (h.self == label) out.push_back(h);
    return out;
}

// googletest builds a new fixture for each test, so each starts with its own engine. Cases looped
// inside one test share that engine and replace its scene with load().
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { g_hits.clear(); }
    // One fixed step per frame.
    void steps(int n) { h.frames(n, 0.02f); }
    Harness h{registerTypes};
};

} // namespace

// Checks one contact from both sides: each side names the other, and normals and relative velocity
// point opposite ways. 150 steps are 3 s, long enough to land and settle.
TEST_F(PhysicsTest, BallDroppedOnAFloorReportsOneContactOnTheFloor) {
    ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}),
                              object("Ball", {0, 2, 0}, {body(), sphere(0.5f)}, {{"tag", "Player"}})})));
    h.get<Probe>("Floor")->enabled = false; // contacts reach disabled behaviours too
    steps(150);
    auto ball = hitsOf("Ball");
    // Exactly one, although the ball goes on touching the floor for the rest of the run: only the
    // start of a contact is reported.
    ASSERT_EQ(ball.size(), 1u);
    EXPECT_EQ(ball[0].kind, "collision");
    EXPECT_EQ(ball[0].other, "Floor");
    EXPECT_EQ(ball[0].tag, "Floor");
    ASSERT_FALSE(ball[0].points.empty());
    for (auto& p : ball[0].points) {
        EXPECT_NEAR(p.point.y, 0, 0.05f);
        EXPECT_GT(p.normal.y, 0.99f); // from the floor towards the ball
    }
    // The centre falls 1.5 units, from 2 to 0.5, so it lands at about sqrt(2 * 9.81 * 1.5) = 5.4
    // units per second. The bound of 4 leaves room for the solver.
    EXPECT_GT(ball[0].relativeVelocity.y, 4); // the floor rushing up at the falling ball
    EXPECT_EQ(ball[0].collider, h.get<eb::BoxCollider>("Floor"));
    // The floor has a collider but no RigidBody, so there is no body to name.
    EXPECT_EQ(ball[0].rigidbody, nullptr);

    auto floor = hitsOf("Floor");
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(floor[0].other, "Ball");
    EXPECT_EQ(floor[0].tag, "Player");
    EXPECT_LT(floor[0].points[0].normal.y, -0.99f);
    EXPECT_LT(floor[0].relativeVelocity.y, -4);
    EXPECT_EQ(floor[0].rigidbody, h.get<eb::RigidBody>("Ball"));

    EXPECT_NEAR(h.find("Ball")->position().y, 0.5f, 0.02f);
    EXPECT_LT(h.get<eb::RigidBody>("Ball")->velocity().length(), 0.05f);
}

// Bounciness may come from the collider's own fields or from a PhysicsMaterial component. In the
// last case the collider says 1 and the material 0, so a ball that stays down shows that the
// material was used.
TEST_F(PhysicsTest, BouncingBallReportsEveryLanding) {
    struct Case {
        const char* name;
        Json ballCollider;
        Json ballExtra; // more components
        Json floorCollider;
        bool bounces;
    } cases[] = {
        {"collider fields", {{"bounciness", 0.9}}, Json::array(), {{"bounciness", 0.9}}, true},
        {"material, maximum",
         Json::object(),
         {{{"type", "PhysicsMaterial"}, {"bounciness", 0.9}, {"bounceCombine", "maximum"}}},
         Json::object(),
         true},
        {"material wins over the collider",
         {{"bounciness", 1}},
         {{{"type", "PhysicsMaterial"}, {"bounciness", 0}}},
         Json::object(),
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_hits.clear();
        Json comps = {body(), sphere(0.5f, c.ballCollider)};
        for (auto& e : c.ballExtra)
            comps.push_back(e);
        ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}, c.floorCollider),
                                  object("Ball", {0, 3, 0}, comps)})));
        // 200 steps are 4 s. The 2.5 unit drop takes about 0.71 s; with a rebound of 0.9 the next
        // landings come near 2.0 s and 3.2 s, which gives the three reports asked for below.
        steps(200);
        auto ball = hitsOf("Ball");
        if (!c.bounces) {
            EXPECT_EQ(ball.size(), 1u);
            continue;
        }
        ASSERT_GE(ball.size(), 3u);
        // Each report is a new landing after a flight, not chatter of one contact.
        for (std::size_t i = 1; i < ball.size(); ++i)
            EXPECT_GE(ball[i].step - ball[i - 1].step, 5u);
        EXPECT_EQ(hitsOf("Floor").size(), ball.size());
    }
}

// Neither object is pushed here; the enemy's transform simply carries its trigger through the
// target. A pair in which neither side has a RigidBody reports nothing, even when one or both are
// triggers.
TEST_F(PhysicsTest, TriggerMovedByItsTransformReportsOncePerSideWhenOneSideHasABody) {
    struct Case {
        const char* name;
        Json target;   // components of the object in the enemy's way
        bool parented; // the enemy's collider on a child of the moved object
        int expected;
    } cases[] = {
        {"dynamic body", {body({{"useGravity", false}}), sphere(0.5f)}, false, 1},
        {"dynamic body, collider on a child", {body({{"useGravity", false}}), sphere(0.5f)}, true, 1},
        {"kinematic body", {body({{"isKinematic", true}}), box({1, 1, 1})}, false, 1},
        {"static solid", {box({1, 1, 1})}, false, 0},
        {"static trigger", {box({1, 1, 1}, {{"isTrigger", true}})}, false, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_hits.clear();
        Json trigger = box({1, 1, 1}, {{"isTrigger", true}});
        Json mover = {{"type", "Mover"}, {"velocity", vec({-6, 0, 0})}};
        // In the parented form the Mover sits on the group and the trigger on its child. The
        // child's local position never changes, so the contact is found only if the collider
        // follows its world position.
        Json enemy = c.parented
                         ? Json{{"name", "Group"},
                                {"position", vec({5, 0, 0})},
                                {"components", {mover}},
                                {"children", {object("Enemy", {0, 0, 0}, {trigger}, {{"tag", "Enemy"}})}}}
                         : object("Enemy", {5, 0, 0}, {trigger, mover}, {{"tag", "Enemy"}});
        ASSERT_TRUE(h.load(scene({object("Target", {0, 0, 0}, c.target), enemy})));
        // 120 steps at -6 units per second cover 14.4 units, from x = 5 to -9.4. The overlap with
        // the target lasts from about x = 1 to -1, so both its start and its end lie inside the
        // run.
        steps(120); // passes right through and well beyond
        auto target = hitsOf("Target");
        auto mine = hitsOf("Enemy");
        ASSERT_EQ(static_cast<int>(target.size()), c.expected);
        ASSERT_EQ(static_cast<int>(mine.size()), c.expected);
        // With no hits expected the lists are empty, and the indexing below would read past their
        // end.
        if (!c.expected) continue;
        EXPECT_EQ(target[0].kind, "trigger");
        EXPECT_EQ(target[0].other, "Enemy");
        EXPECT_EQ(target[0].tag, "Enemy");
        EXPECT_EQ(target[0].collider, h.find("Enemy")->get<eb::Collider>());
        EXPECT_EQ(mine[0].other, "Target");
    }
}

// Solid contacts need a dynamic body on at least one side. Kinematic against static or against
// kinematic overlaps silently, unlike the trigger case above, where a kinematic body is enough.
TEST_F(PhysicsTest, KinematicBodiesMeetOnlyDynamicOnesInCollisions) {
    struct Case {
        const char* name;
        Json target;
        int expected;
    } cases[] = {
        {"dynamic body", {body({{"useGravity", false}}), sphere(0.5f)}, 1},
        {"static collider", {box({1, 1, 1})}, 0},
        {"kinematic body", {body({{"isKinematic", true}}), box({1, 1, 1})}, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_hits.clear();
        Json pusher = object("Pusher", {4, 0, 0},
                             {body({{"isKinematic", true}}),
                              box({1, 1, 1}),
                              {{"type", "Mover"}, {"velocity", vec({-3, 0, 0})}}});
        ASSERT_TRUE(h.load(scene({object("Target", {0, 0, 0}, c.target), pusher})));
        // 60 steps at -3 units per second take the pusher from x = 4 to 0.4. Its face meets the
        // target when its centre is at x = 1, after about 1 s.
        steps(60);
        EXPECT_EQ(static_cast<int>(hitsOf("Target").size()), c.expected);
        EXPECT_EQ(static_cast<int>(hitsOf("Pusher").size()), c.expected);
        // A kinematic body goes where code puts it, gravity or not; a dynamic one is pushed along.
        EXPECT_NEAR(h.find("Pusher")->position().y, 0, 1e-5f);
        if (c.expected) {
            // The pusher ends at x = 0.4 with its front face at -0.1, so a ball of radius 0.5 that
            // was really pushed has its centre near -0.6 or beyond.
            EXPECT_LT(h.find("Target")->position().x, -0.5f);
        }
    }
}

// The floors meet at x = 0, right under the ball. Which of the two is reported first is left open;
// only the shared step and the two different names are checked.
TEST_F(PhysicsTest, PairsThatBeginInOneStepReportEach) {
    // On the seam of two floors: both touch in the same step.
    ASSERT_TRUE(
        h.load(scene({floorAt("Left", {-1, -0.5f, 0}, {2, 1, 2}), floorAt("Right", {1, -0.5f, 0}, {2, 1, 2}),
                      object("Ball", {0, 2, 0}, {body(), sphere(0.5f)})})));
    steps(100);
    auto ball = hitsOf("Ball");
    ASSERT_EQ(ball.size(), 2u);
    EXPECT_EQ(ball[0].step, ball[1].step);
    EXPECT_NE(ball[0].other, ball[1].other);
    EXPECT_EQ(hitsOf("Left").size(), 1u);
    EXPECT_EQ(hitsOf("Right").size(), 1u);
}

// Both zones are 3 units wide and contain the ball from the start, so a single step opens all
// three of its contacts and their order can be compared.
TEST_F(PhysicsTest, TriggerContactsComeBeforeCollisionContactsOfTheirStep) {
    // The ball starts resting on the floor, inside two trigger zones.
    Json zone = box({3, 3, 3}, {{"isTrigger", true}});
    ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}),
                              object("ZoneA", {0, 0.5f, 0}, {zone}), object("ZoneB", {0.5f, 0.5f, 0}, {zone}),
                              object("Ball", {0, 0.5f, 0}, {body(), sphere(0.5f)})})));
    steps(1);
    auto ball = hitsOf("Ball");
    ASSERT_EQ(ball.size(), 3u);
    EXPECT_EQ(ball[0].kind, "trigger");
    EXPECT_EQ(ball[1].kind, "trigger");
    EXPECT_NE(ball[0].other, ball[1].other);
    EXPECT_EQ(ball[2].kind, "collision");
    // Every trigger contact of the step was delivered before the first collision contact.
    std::size_t lastTrigger = 0, firstCollision = g_hits.size();
    // Looks at the hits of all objects, not just the ball's. firstCollision starts at the list's
    // size and takes the minimum, while lastTrigger is overwritten by each later trigger, so one
    // late trigger is enough to fail the check.
    for (std::size_t i = 0; i < g_hits.size(); ++i) {
        if (g_hits[i].kind == "trigger")
            lastTrigger = i;
        else
            firstCollision = std::min(firstCollision, i);
    }
    EXPECT_LT(lastTrigger, firstCollision);
    steps(50);
    EXPECT_EQ(hitsOf("Ball").size(), 3u); // staying inside reports nothing more
}

// The ball lands on the seam of two floors, so it has two contacts in one step. The first already
// asks for its destruction, and the second must still reach both sides.
TEST_F(PhysicsTest, AnObjectRemovedInAContactStillGetsTheOtherContactsOfThatStep) {
    ASSERT_TRUE(
        h.load(scene({floorAt("Left", {-1, -0.5f, 0}, {2, 1, 2}), floorAt("Right", {1, -0.5f, 0}, {2, 1, 2}),
                      object("Ball", {0, 2, 0}, {body(), sphere(0.5f)})})));
    h.find("Ball")->get<Probe>()->destroySelf = true;
    steps(100);
    EXPECT_EQ(hitsOf("Ball").size(), 2u);
    EXPECT_EQ(h.find("Ball"), nullptr);
    EXPECT_EQ(hitsOf("Left").size() + hitsOf("Right").size(), 2u);
    // The physics world has to drop the body along with the object, or it would go on simulating
    // something the scene no longer has.
    EXPECT_EQ(h.engine().system<eb::PhysicsWorld>()->stats().bodies, 0);
}

TEST_F(PhysicsTest, AnInactiveObjectTakesPartInNoContactsAndMeetsAgainWhenActive) {
    ASSERT_TRUE(h.load(scene(
        {floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}), object("Ball", {0, 2, 0}, {body(), sphere(0.5f)})})));
    // The pointer stays usable through the test because the ball is only deactivated, never
    // destroyed.
    eb::SceneObject* ball = h.find("Ball");
    ball->get<Probe>()->deactivateSelf = true;
    steps(100);
    ASSERT_EQ(hitsOf("Floor").size(), 1u);
    EXPECT_FALSE(ball->activeSelf());
    float y = ball->position().y;
    steps(20);
    // Compared exactly, without a tolerance: even a tiny fall would mean that the body was still
    // being stepped.
    EXPECT_EQ(ball->position().y, y); // not simulated while inactive
    EXPECT_EQ(hitsOf("Floor").size(), 1u);
    // Switched off before reactivation, or the new contact would deactivate the ball again.
    ball->get<Probe>()->deactivateSelf = false;
    ball->setActive(true);
    steps(20);
    EXPECT_EQ(hitsOf("Floor").size(), 2u); // a new contact: the pair had gone
    EXPECT_EQ(hitsOf("Ball").size(), 2u);
}

TEST_F(PhysicsTest, ImpulseChangesVelocityByImpulseOverMass) {
    for (float mass : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(mass);
        ASSERT_TRUE(h.load(scene(
            {object("Ball", {0, 0, 0}, {body({{"mass", mass}, {"useGravity", false}}), sphere(0.5f)})})));
        auto* rb = h.get<eb::RigidBody>("Ball");
        // Before the first step the body is not in the world yet.
        rb->addImpulse({0, 10, 0});
        // The new velocity can be read at once, without waiting for a step. For mass 2 an impulse
        // of 10 gives 5.
        EXPECT_NEAR(rb->velocity().y, 10 / mass, 1e-5f);
        steps(1);
        Vec3 v0 = rb->velocity();
        rb->addImpulse({3, 0, -1});
        // Taken as a difference because the body still carries 10 / mass upwards from the first
        // impulse.
        Vec3 dv = rb->velocity() - v0;
        EXPECT_NEAR(dv.x, 3 / mass, 1e-5f);
        EXPECT_NEAR(dv.y, 0, 1e-5f);
        EXPECT_NEAR(dv.z, -1 / mass, 1e-5f);
        float y = h.find("Ball")->position().y;
        steps(1);
        // One step of 0.02 s at 10 / mass: 0.1 units for mass 2. The sideways impulse must not
        // change the climb.
        EXPECT_NEAR(h.find("Ball")->position().y - y, 10 / mass * 0.02f, 1e-4f);
    }
}

TEST_F(PhysicsTest, VelocitySetAtCreationIsKept) {
    // Written out by hand because object() would add a Probe of its own, and this one needs the
    // launch field.
    Json ball = {{"name", "Ball"},
                 {"components",
                  {body({{"useGravity", false}}),
                   sphere(0.5f),
                   {{"type", "Probe"}, {"label", "Ball"}, {"launch", vec({3, 0, 0})}}}}};
    ASSERT_TRUE(h.load(scene({ball})));
    steps(10);
    EXPECT_NEAR(h.get<eb::RigidBody>("Ball")->velocity().x, 3, 1e-5f);
    // 10 steps of 0.02 s at 3 units per second make 0.6.
    EXPECT_NEAR(h.find("Ball")->position().x, 0.6f, 1e-4f);

    // A body added by code, given a velocity before it is ever stepped.
    auto* o = h.engine().createObject("Added");
    o->setPosition({10, 0, 0});
    o->add<eb::SphereCollider>();
    auto* rb = o->add<eb::RigidBody>();
    rb->useGravity = false;
    rb->setVelocity({0, 0, 2});
    steps(5);
    EXPECT_NEAR(o->position().z, 0.2f, 1e-4f);
}

// The floors lie 16 units apart with nothing between them. The body must take up the new position
// and fall from there; if it kept its own, the ball would stay at or return to the near floor.
TEST_F(PhysicsTest, SettingTheObjectsPositionTeleportsItsBody) {
    ASSERT_TRUE(
        h.load(scene({floorAt("Near", {0, -0.5f, 0}, {4, 1, 4}), floorAt("Far", {20, -0.5f, 0}, {4, 1, 4}),
                      object("Ball", {0, 1, 0}, {body(), sphere(0.5f)})})));
    steps(50);
    ASSERT_EQ(hitsOf("Near").size(), 1u);
    // The drop from y = 2 takes about 0.55 s, well within the 1.2 s that follow.
    h.find("Ball")->setPosition({20, 2, 0});
    steps(60);
    Vec3 p = h.find("Ball")->position();
    EXPECT_NEAR(p.x, 20, 0.01f);
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_EQ(hitsOf("Far").size(), 1u);
}

// Scale reaches a collider from its own object or from a parent. A ball of radius 0.5 scaled by 2
// rests at 1.
TEST_F(PhysicsTest, ColliderSizeFollowsWorldScale) {
    struct Case {
        const char* name;
        Vec3 courseScale, ballScale;
        float rest; // height the ball comes to rest at
    } cases[] = {
        {"unscaled", {1, 1, 1}, {1, 1, 1}, 0.5f},
        {"floor scaled through its parent", {1, 3, 1}, {1, 1, 1}, 0.5f},
        {"ball scaled", {1, 1, 1}, {2, 2, 2}, 1.0f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The floor's top is at 0 whatever the parent's scale: its centre moves down with it.
        Json course = {{"name", "Course"},
                       {"position", vec({0, 0, 0})},
                       {"scale", vec(c.courseScale)},
                       {"children", {floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20})}}};
        // With a course scale of 3 the floor's centre moves to y = -1.5 and its half height grows
        // to 1.5, so its top stays at 0. If the collider ignored the scale, its top would be at -1
        // and the ball would rest at -0.5.
        ASSERT_TRUE(h.load(scene(
            {course, object("Ball", {0, 3, 0}, {body(), sphere(0.5f)}, {{"scale", vec(c.ballScale)}})})));
        steps(150);
        EXPECT_NEAR(h.find("Ball")->position().y, c.rest, 0.02f);
    }
}

// One body may own colliders on several child objects. The frozen X and Z rotations keep the cart
// upright on its single round wheel, so the resting heights can be worked out.
TEST_F(PhysicsTest, CollidersBelowABodyArePartOfIt) {
    // A cart body with its wheel and a sensor on children.
    Json cart = {{"name", "Cart"},
                 {"position", vec({0, 3, 0})},
                 {"components",
                  {body({{"freezeRotationX", true}, {"freezeRotationZ", true}}),
                   {{"type", "Probe"}, {"label", "Cart"}}}},
                 {"children",
                  {object("Wheel", {0, -1, 0}, {sphere(0.5f)}),
                   object("Sensor", {0, 0, 0}, {sphere(2.0f, {{"isTrigger", true}})})}}};
    ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}), cart})));
    steps(150);
    // The wheel hangs 1 below the cart and has a radius of 0.5, which puts the cart's origin 1.5
    // above the floor.
    EXPECT_NEAR(h.find("Cart")->position().y, 1.5f, 0.02f); // resting on its wheel
    EXPECT_NEAR(h.find("Wheel")->position().y, 0.5f, 0.02f);

    auto floor = hitsOf("Floor");
    // The sensor reaches 2 below the cart's origin and the wheel only 1.5, so the falling cart's
    // trigger contact comes first. That fixes the order of the two records.
    ASSERT_EQ(floor.size(), 2u); // the sensor (it has a body) and the wheel
    EXPECT_EQ(floor[0].kind, "trigger");
    EXPECT_EQ(floor[0].other, "Sensor");
    EXPECT_EQ(floor[1].kind, "collision");
    EXPECT_EQ(floor[1].other, "Cart"); // a collision names the body; its collider is the wheel
    EXPECT_EQ(floor[1].collider, h.get<eb::SphereCollider>("Wheel"));
    EXPECT_EQ(floor[1].rigidbody, h.get<eb::RigidBody>("Cart"));
    // Both the collider's object and the body's object hear of it.
    EXPECT_EQ(hitsOf("Wheel").size(), 1u);
    EXPECT_EQ(hitsOf("Sensor").size(), 1u);
    // The cart has no collider of its own; it hears the sensor's trigger contact and the wheel's
    // collision through its body.
    EXPECT_EQ(hitsOf("Cart").size(), 2u);
    EXPECT_EQ(h.get<eb::SphereCollider>("Wheel")->attachedRigidbody(), h.get<eb::RigidBody>("Cart"));
}

TEST_F(PhysicsTest, SameInputsGiveTheSameRun) {
    // Results go out through references because ASSERT_TRUE can only be used in a function that
    // returns void. It leaves just this lambda, not the whole test.
    auto play = [](std::vector<Vec3>& track, std::vector<std::uint64_t>& hitSteps) {
        // A new engine for each run, so that nothing carries over from the first to the second.
        Harness run{registerTypes};
        g_hits.clear();
        Json enemy = object(
            "Enemy", {6, 0.5f, 0},
            {box({1, 1, 1}, {{"isTrigger", true}}), {{"type", "Mover"}, {"velocity", vec({-2, 0, 0})}}});
        ASSERT_TRUE(run.load(scene({floorAt("Floor", {0, -0.5f, 0}, {40, 1, 4}, {{"bounciness", 0.8}}), enemy,
                                    object("Ball", {0, 3, 0.3f},
                                           {body(),
                                            sphere(0.5f, {{"bounciness", 0.8}}),
                                            {{"type", "Mover"}, {"velocity", vec({1, 0, 0})}}})})));
        for (int i = 0; i < 200; ++i) {
            // Frames of 1/60 s are shorter than the 0.02 s step, so some frames run no step at
            // all. This also covers how frame time is gathered into steps.
            run.frames(1, 1.0f / 60);
            track.push_back(run.find("Ball")->position());
        }
        for (auto& hit : g_hits)
            hitSteps.push_back(hit.step);
    };
    std::vector<Vec3> a, b;
    std::vector<std::uint64_t> ha, hb;
    play(a, ha);
    play(b, hb);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ha, hb);
    // Two empty lists would be equal too; this makes sure that contacts did take place.
    EXPECT_GT(ha.size(), 3u);
}

TEST_F(PhysicsTest, KeptObjectsKeepTheirBodiesAcrossSceneLoads) {
    ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}),
                              object("Ball", {0, 0, 0}, {body({{"useGravity", false}}), sphere(0.5f)})})));
    auto* ball = h.find("Ball");
    h.engine().keepAcrossLoads(ball);
    ball->get<eb::RigidBody>()->setVelocity({2, 0, 0});
    steps(5);
    // The new scene has no objects, so whatever the physics world still holds must belong to the
    // kept ball. The old floor has to be gone from the static colliders.
    ASSERT_TRUE(h.load(scene(Json::array(), {{"gravity", vec({0, -10, 0})}}), "Next"));
    auto stats = h.engine().system<eb::PhysicsWorld>()->stats();
    EXPECT_EQ(stats.bodies, 1);
    EXPECT_EQ(stats.staticColliders, 0);
    float x = ball->position().x;
    steps(5);
    // 5 steps at 2 units per second make 0.2: the body has kept its velocity as well as its place
    // in the world.
    EXPECT_NEAR(ball->position().x - x, 0.2f, 1e-4f);
    EXPECT_NEAR(ball->get<eb::RigidBody>()->velocity().x, 2, 1e-5f);
}

TEST_F(PhysicsTest, GravityComesFromTheSceneSettings) {
    struct Case {
        Json gravity;
        Vec3 expected;
        bool error;
    } cases[] = {
        {nullptr, {0, -9.81f, 0}, false},
        {vec({0, -20, 0}), {0, -20, 0}, false},
        {vec({1, 0, 0}), {1, 0, 0}, false},
        {"down", {0, -9.81f, 0}, true},
        {Json::array({0, -1}), {0, -9.81f, 0}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.gravity.dump());
        Json settings = Json::object();
        // A null case leaves the key out altogether, which tests the default. The malformed values
        // further down must fall back to that same default, with a message.
        if (!c.gravity.is_null()) settings["gravity"] = c.gravity;
        eb::log::startCapture();
        ASSERT_TRUE(h.load(scene({object("Ball", {0, 0, 0}, {body(), sphere(0.5f)})}, settings)));
        EXPECT_EQ(eb::physicsGravity(), c.expected);
        // Compares presence with the expected flag, so a message on good settings fails just as a
        // missing one on bad settings does.
        EXPECT_EQ(h.logText().find("settings \"gravity\" must be [x, y, z] numbers") != std::string::npos,
                  c.error);
        // 10 steps are 0.2 s, so a gravity of -20 should give a speed of -4, and the default -9.81
        // about -1.96.
        steps(10);
        Vec3 v = h.get<eb::RigidBody>("Ball")->velocity();
        EXPECT_NEAR(v.x, c.expected.x * 0.2f, 1e-3f);
        EXPECT_NEAR(v.y, c.expected.y * 0.2f, 1e-3f);
    }
}

// Each message must name the component, the object and the scene, so that whoever wrote the scene
// can find the bad value. The load itself still succeeds.
TEST_F(PhysicsTest, BadColliderAndBodyValuesAreReportedAndTheGameGoesOn) {
    struct Case {
        Json components;
        const char* message;
    } cases[] = {
        {{body(), sphere(-1)}, "SphereCollider on 'Thing' in scene 'Test': radius must be above 0"},
        {{body(), box({1, 0, 1})},
         "BoxCollider on 'Thing' in scene 'Test': size must be above 0 on every axis"},
        {{body({{"mass", 0}}), sphere(0.5f)}, "RigidBody on 'Thing' in scene 'Test': mass must be above 0"},
        {{body({{"drag", -1}}), sphere(0.5f)},
         "RigidBody on 'Thing' in scene 'Test': drag must not be negative"},
        {{sphere(0.5f), {{"type", "PhysicsMaterial"}, {"bounceCombine", "most"}}},
         "PhysicsMaterial on 'Thing' in scene 'Test': bounceCombine: unknown combine mode \"most\""},
        {{body(), {{"type", "CapsuleCollider"}, {"direction", 3}}},
         "CapsuleCollider on 'Thing' in scene 'Test': direction must be 0 (X), 1 (Y) or 2 (Z), got 3"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.message);
        eb::log::startCapture();
        ASSERT_TRUE(h.load(scene({object("Thing", {0, 0, 0}, c.components)})));
        // More than one step, so that a check repeated in each step would show up as several lines
        // below.
        steps(3);
        int lines = 0;
        for (auto& l : eb::log::captured())
            lines += l.text.find(c.message) != std::string::npos;
        EXPECT_EQ(lines, 1) << h.logText(); // once, not every step
    }
}

// The drawn position runs one step behind the simulated one, so it always has two known positions
// to blend between.
TEST_F(PhysicsTest, InterpolatedBodiesDrawBetweenSteps) {
    ASSERT_TRUE(h.load(scene(
        {object("Ball", {0, 0, 0}, {body({{"useGravity", false}, {"interpolate", true}}), sphere(0.5f)})})));
    auto* rb = h.get<eb::RigidBody>("Ball");
    rb->setVelocity({1, 0, 0});
    h.frames(3, 0.02f);
    // Three steps at speed 1 have put the body at x = 0.06, and this half step moves nothing. The
    // drawn x lies midway between 0.04 and 0.06, at 0.05, which is 0.01 behind; another 0.005 s
    // brings it to 0.055.
    h.frames(1, 0.01f); // half way to the next step
    EXPECT_NEAR(rb->renderPosition().x, h.find("Ball")->position().x - 0.01f, 1e-4f);
    h.frames(1, 0.005f);
    EXPECT_NEAR(rb->renderPosition().x, h.find("Ball")->position().x - 0.005f, 1e-4f);
    rb->interpolate = false;
    EXPECT_EQ(rb->renderPosition(), h.find("Ball")->position());
}

// Colliders and bodies are edited directly through their fields while the ball rests on the floor,
// so the physics world has to notice the change without being told.
TEST_F(PhysicsTest, ChangesMadeByCodeTakeEffectAtTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> change;
        bool ballFalls;
    } cases[] = {
        {"floor's centre moved away",
         [](Harness& t) {
             // The floor is 20 wide, so its collider now spans x = 20 to 40 and nothing is left
             // under the ball at 0.
             t.get<eb::BoxCollider>("Floor")->center = {30, 0, 0};
         },
         true},
        {"floor made a trigger", [](Harness& t) { t.get<eb::BoxCollider>("Floor")->isTrigger = true; }, true},
        {"floor shrunk under the ball",
         [](Harness& t) {
             // Still 1 high, so the top stays at y = 0, and the narrow post left under the ball's
             // centre goes on holding it up.
             t.get<eb::BoxCollider>("Floor")->size = {0.2f, 1, 0.2f};
         },
         false},
        {"ball made kinematic, floor removed",
         [](Harness& t) {
             t.get<eb::RigidBody>("Ball")->isKinematic = true;
             t.engine().destroy(t.find("Floor"));
         },
         false},
        {"ball's body given no gravity, floor removed",
         [](Harness& t) {
             t.get<eb::RigidBody>("Ball")->useGravity = false;
             t.engine().destroy(t.find("Floor"));
         },
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_hits.clear();
        ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}),
                                  object("Ball", {0, 0.5f, 0}, {body(), sphere(0.5f)})})));
        steps(20);
        c.change(h);
        // In 0.6 s a ball set loose falls about 1.8 units, from 0.5 to well below 0, so the sign
        // of y tells the two outcomes apart.
        steps(30);
        EXPECT_EQ(h.find("Ball")->position().y < 0, c.ballFalls) << h.find("Ball")->position().y;
    }
    // Turned into a trigger while touching: the ball is now inside a trigger.
    g_hits.clear();
    ASSERT_TRUE(h.load(scene({floorAt("Floor", {0, -0.5f, 0}, {20, 1, 20}),
                              object("Ball", {0, 0.5f, 0}, {body(), sphere(0.5f)})})));
    steps(20);
    h.get<eb::BoxCollider>("Floor")->isTrigger = true;
    steps(2);
    auto ball = hitsOf("Ball");
    // The first is the collision from landing on the solid floor, the second the trigger contact
    // that begins once the floor has changed.
    ASSERT_EQ(ball.size(), 2u);
    EXPECT_EQ(ball[1].kind, "trigger");

    // A body added by code to an object that had only a collider.
    auto* rock = h.engine().createObject("Rock");
    rock->setPosition({5, 5, 0});
    rock->add<eb::SphereCollider>();
    steps(5);
    // A collider without a body is static, so the rock hangs in the air at exactly the height it
    // was given.
    EXPECT_EQ(rock->position().y, 5);
    rock->add<eb::RigidBody>();
    // 0.6 s of falling takes the rock from 5 to about 3.2, so the body added later is simulated.
    steps(30);
    EXPECT_LT(rock->position().y, 4);
}
