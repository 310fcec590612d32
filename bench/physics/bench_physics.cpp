// One physics step of a course: a bouncing ball on 40 floor boxes and N
// triggers that move every step by their transform, through the engine and
// through plain Bullet calls on the same world.
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/physics.hpp"
#include "tests/support/temp_dir.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr float kDt = 0.02f;
constexpr int kFloors = 40;
// The course runs along X from 0 to 400.
constexpr float kFloorLength = 10, kCourse = kFloors * kFloorLength;
constexpr float kBallSpeed = 8, kBallRadius = 0.5f;
constexpr int kLanes = 20;
constexpr int kWarmUp = 100;

// Triggers run in 20 lanes (5 across, 4 high), evenly spaced along the
// course; the lowest lane skims the floor, the middle column meets the ball.
struct Lane {
    float x, y, z, speed;
};
// Both benchmarks take their triggers from here, so they start from identical positions and
// speeds.
std::vector<Lane> triggerLayout(int n) {
    std::vector<Lane> out;
    // Rounded up so a partly filled last row still fits: 100 triggers give 5 per lane, 80 apart,
    // and 101 give 6.
    int perLane = (n + kLanes - 1) / kLanes;
    float spacing = kCourse / static_cast<float>(perLane);
    for (int i = 0; i < n; ++i) {
        // Neighbouring indices go to different lanes, and k is the place within the lane. With n =
        // 100, i = 47 gives lane 7 and k = 2, so x = 160 + 2.59 = 162.59, y = 2.05, z = 0 and
        // speed 3.75. The 0.37 shift per lane keeps lanes from lining up.
        int lane = i % kLanes, k = i / kLanes;
        out.push_back({std::fmod(static_cast<float>(k) * spacing + static_cast<float>(lane) * 0.37f, kCourse),
                       0.55f + 1.5f * static_cast<float>(lane / 5), -3 + 1.5f * static_cast<float>(lane % 5),
                       2 + 0.25f * static_cast<float>(lane)});
    }
    return out;
}

// Advances a trigger along -X and wraps it to the far end of the course.
float advance(float x, float speed) {
    // Adding the course length keeps the overshoot, so spacing within a lane survives the wrap: at
    // speed 2 a step is 0.04, and x = 0.01 becomes -0.03, then 399.97. One addition is enough
    // because a step is far shorter than the course.
    x -= speed * kDt;
    return x < 0 ? x + kCourse : x;
}

// ---------------------------------------------------------------- engine

class BenchTrigger : public eb::Behaviour {
public:
    // Filled from the scene's "speed" entry through reflect.
    float speed = 0;
    void fixedUpdate() override {
        eb::Vec3 p = object()->position();
        p.x = advance(p.x, speed);
        object()->setPosition(p);
    }
    static void reflect(eb::TypeBuilder<BenchTrigger>& t) { t.field("speed", &BenchTrigger::speed); }
};

// Drives the ball along the course and counts contacts as they begin, with triggers and floors in
// one total, to match what PlainWorld counts.
class BenchBall : public eb::Behaviour {
public:
    int contacts = 0;
    eb::RigidBody* rb = nullptr;
    // Looked up once here so that the fixed steps don't pay for the search.
    void awake() override { rb = get<eb::RigidBody>(); }
    void fixedUpdate() override {
        eb::Vec3 v = rb->velocity();
        // Only the vertical speed is left to the physics, which keeps the bounce; X is held
        // constant and Z is zeroed so the ball stays on the middle line.
        rb->setVelocity({kBallSpeed, v.y, 0});
        // Past x = 398 the ball returns to its starting x at its current height, before it can run
        // off the last floor.
        if (object()->position().x > kCourse - 2) object()->setPosition({2, object()->position().y, 0});
    }
    void onTriggerEnter(const eb::TriggerContact&) override { ++contacts; }
    void onCollisionEnter(const eb::Collision&) override { ++contacts; }
};

eb::Json vec(float x, float y, float z) {
    return eb::Json::array({x, y, z});
}

// Floor boxes are centred at x = 5, 15, up to 395, and at y = -0.5 with height 1, so they join end
// to end with their top at y = 0. Sizes, positions and bounce must agree with PlainWorld for the
// two results to be comparable.
eb::Json courseScene(int n) {
    eb::Json objs = eb::Json::array();
    for (int i = 0; i < kFloors; ++i)
        objs.push_back(
            {{"name", "Floor" + std::to_string(i)},
             {"tag", "Floor"},
             {"position", vec(kFloorLength * (static_cast<float>(i) + 0.5f), -0.5f, 0)},
             {"components",
              {{{"type", "BoxCollider"}, {"size", vec(kFloorLength, 1, 8)}, {"bounciness", 0.7}}}}});
    int i = 0;
    for (auto& t : triggerLayout(n))
        objs.push_back({{"name", "Enemy" + std::to_string(i++)},
                        {"tag", "Enemy"},
                        {"position", vec(t.x, t.y, t.z)},
                        {"components",
                         {{{"type", "BoxCollider"}, {"isTrigger", true}},
                          {{"type", "BenchTrigger"}, {"speed", t.speed}}}}});
    objs.push_back({{"name", "Ball"},
                    {"tag", "Player"},
                    {"position", vec(2, 1.5f, 0)},
                    {"components",
                     {{{"type", "RigidBody"}},
                      {{"type", "SphereCollider"}, {"radius", kBallRadius}, {"bounciness", 0.7}},
                      {{"type", "BenchBall"}}}}});
    return {{"objects", objs}};
}

void BM_PhysicsStepEngine(benchmark::State& state) {
    ebtest::TempDir dir("bench_physics");
    {
        // The inner scope destroys the engine before the temporary folder goes.
        eb::Engine engine({dir / "content", dir / "data", 1});
        eb::log::setLevel(eb::LogLevel::Error);
        eb::registerPhysicsTypes(engine);
        engine.types().add<BenchTrigger>("BenchTrigger");
        engine.types().add<BenchBall>("BenchBall");
        if (!engine.loadSceneFromJson(courseScene(static_cast<int>(state.range(0))), "Course", 0,
                                      "course.json")) {
            state.SkipWithError("scene did not load");
            return;
        }
        // 100 steps are 2 simulated seconds, enough for the ball to be bouncing and moving among
        // the triggers before timing.
        for (int i = 0; i < kWarmUp; ++i)
            engine.frame(kDt);
        auto* ball = engine.findObjectOfType<BenchBall>();
        // Drops the warm-up contacts, since the counter is divided by timed iterations only.
        ball->contacts = 0;
        for (auto _ : state)
            engine.frame(kDt); // one fixed step each
        state.counters["contacts/step"] =
            benchmark::Counter(ball->contacts, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_PhysicsStepEngine)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- plain Bullet

struct PlainWorld {
    // The world keeps pointers to the configuration, dispatcher, broadphase and solver, so they're
    // declared before it and outlive it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents: 5, 0.5 and 4 make the same 10 by 1 by 8 box as in the scene. One
    // shape serves all floors, and bodies only point to it.
    btBoxShape floorShape{btVector3(kFloorLength / 2, 0.5f, 4)};
    btBoxShape triggerShape{btVector3(0.5f, 0.5f, 0.5f)};
    btSphereShape ballShape{kBallRadius};
    std::vector<std::unique_ptr<btRigidBody>> floors;
    std::vector<std::unique_ptr<btCollisionObject>> triggers;
    std::vector<Lane> lanes;
    std::unique_ptr<btRigidBody> ball;
    using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;
    // touching holds the last step's pairs in sorted order; now and begun are refilled each step.
    // As members they keep their capacity, so steps seldom allocate.
    std::vector<Pair> touching, now, begun;
    int contacts = 0;

    explicit PlainWorld(int n) : lanes(triggerLayout(n)) {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (int i = 0; i < kFloors; ++i) {
            // Mass 0 makes the body static, so it needs no inertia.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &floorShape);
            info.m_startWorldTransform.setOrigin(
                btVector3(kFloorLength * (static_cast<float>(i) + 0.5f), -0.5f, 0));
            info.m_restitution = 0.7f;
            floors.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(floors.back().get());
        }
        for (auto& l : lanes) {
            auto t = std::make_unique<btCollisionObject>();
            t->setCollisionShape(&triggerShape);
            // Without a contact response the trigger still produces contact points but doesn't
            // push the ball.
            t->setCollisionFlags(t->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            t->getWorldTransform().setOrigin(btVector3(l.x, l.y, l.z));
            world.addCollisionObject(t.get());
            triggers.push_back(std::move(t));
        }
        btVector3 inertia;
        // For a solid sphere this is 0.4 * mass * radius squared, here 0.1 on each axis.
        ballShape.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &ballShape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(2, 1.5f, 0));
        info.m_restitution = 1; // times the floor's 0.7
        ball = std::make_unique<btRigidBody>(info);
        // Keeps Bullet from putting the ball to sleep, which would stop the motion being measured.
        ball->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(ball.get());
    }
    ~PlainWorld() {
        // The bodies are declared after the world and so are freed before it; taking them out
        // first keeps the world's destructor from reaching freed objects. Going backwards keeps
        // the remaining indices valid as the array shrinks.
        for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
            world.removeCollisionObject(world.getCollisionObjectArray()[i]);
    }

    // Follows the engine scene's order: triggers move, the ball's velocity and position are set,
    // the world steps, and then new contacts are counted.
    void step() {
        for (std::size_t i = 0; i < triggers.size(); ++i) {
            lanes[i].x = advance(lanes[i].x, lanes[i].speed);
            triggers[i]->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(lanes[i].x, lanes[i].y, lanes[i].z)));
        }
        btVector3 v = ball->getLinearVelocity();
        ball->setLinearVelocity(btVector3(kBallSpeed, v.y(), 0));
        btTransform& bt = ball->getWorldTransform();
        if (bt.getOrigin().x() > kCourse - 2) bt.setOrigin(btVector3(2, bt.getOrigin().y(), 0));
        // With zero substeps allowed, Bullet advances exactly once by the time given and carries
        // no remainder over, so one call is one step.
        world.stepSimulation(kDt, 0, kDt);
        // Contacts that began: pairs with points now that had none last step.
        now.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            // A manifold can exist for a pair whose bounds overlap without touching; it has no
            // points and doesn't count.
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject *a = m->getBody0(), *b = m->getBody1();
            // Ordering by address gives a pair the same key whichever body the dispatcher lists
            // first.
            now.push_back(a < b ? Pair{a, b} : Pair{b, a});
        }
        // unique only removes neighbours and set_difference needs sorted ranges, so the sort comes
        // first. A pair with several manifolds is then counted once.
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
        begun.clear();
        // If the last step had pairs P and Q and this one has Q and R, only R is new; Q is still
        // touching and isn't counted again.
        std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(),
                            std::back_inserter(begun));
        contacts += static_cast<int>(begun.size());
        // This step's sorted pairs become the reference for the next, and the old buffer is
        // cleared for reuse there.
        touching.swap(now);
    }
};

void BM_PhysicsStepPlainBullet(benchmark::State& state) {
    PlainWorld w(static_cast<int>(state.range(0)));
    for (int i = 0; i < kWarmUp; ++i)
        w.step();
    // Reset after the same warm-up as the engine benchmark, so both contact rates cover the same
    // stretch of the course when their iteration counts match.
    w.contacts = 0;
    for (auto _ : state)
        w.step();
    state.counters["contacts/step"] = benchmark::Counter(w.contacts, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepPlainBullet)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
