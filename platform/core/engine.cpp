/*
 * Drives a running scene frame by frame and moves objects in and out of it. Objects enter through
 * registerObject, then activateTree works out which of them became active and fires their enable,
 * disable and awake hooks; start waits for runStarts in a frame. Leaving takes two steps:
 * markRemoved stops a subtree's work and flags it, then purgeRemoved drops it from the lists of
 * raw pointers before letting go of the objects. Scene changes and ordinary destroys both use that
 * pair. While an engine works, Engine::Use makes it the process-wide current one.
 */
#include "platform/core/engine.hpp"

#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"

#include <algorithm>
#include <exception>
#include <optional>

namespace eb {

namespace {
// Non-owning, and null while no engine exists. It is a plain global without a lock, so engines
// have to take turns on one thread.
Engine* g_current = nullptr;
// Every engine alive, oldest first: the current one falls back to the newest.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> all;
    return all;
}
} // namespace

Engine& engineOf(const Component& c) {
    // registerObject sets the object's engine, so an object still being built also falls through
    // to current(), which terminates when there is no engine.
    SceneObject* o = c.object();
    return o && o->engine() ? *o->engine() : Engine::current();
}

// Scopes nest like a stack: frame() may open one, and a scene load inside it another. Each puts
// back the engine it found, so they have to end in reverse order.
Engine::Use::Use(Engine& engine) : previous_(g_current) {
    g_current = &engine;
}
Engine::Use::~Use() {
    g_current = previous_;
}

// A faulty behaviour must not take the frame down with it.
void logHookFailure(const Component* c, const char* hook, const char* what) {
    // Reads for example "Exception in Door.start: bad index"; a component without type info is
    // written as "component".
    log::error(std::string("Exception in ") + (c->typeInfo() ? c->typeInfo()->name : "component") + "." +
               hook + ": " + what);
}

// Scaled game time, so it stands still while timeScale is 0. Without an engine it reads 0 instead
// of terminating as Engine::current() would.
double routineClock() {
    return g_current ? g_current->time().time : 0.0;
}
std::uint64_t routineFrame() {
    return g_current ? g_current->time().frameCount : 0;
}

void Routine::promise_type::unhandled_exception() {
    try {
        // The coroutine calls this from inside its own catch handler, so the bare throw raises the
        // same exception again to sort it by type. Returning normally then ends that routine
        // alone.
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("Exception in a routine: ") + e.what());
    } catch (...) {
        log::error("Exception in a routine");
    }
}

// ---------------------------------------------------------------- Behaviour

void Behaviour::invoke(std::string_view operation, float delaySeconds) {
    engineOf(*this).invoke(this, operation, delaySeconds);
}
void Behaviour::cancelInvoke() {
    engineOf(*this).cancelInvokes(this);
}
void Behaviour::startRoutine(Routine&& routine) {
    engineOf(*this).startRoutine(this, std::move(routine));
}
bool Behaviour::startRoutine(std::string_view name) {
    return engineOf(*this).startRoutine(this, name);
}
void Behaviour::stopAllRoutines() {
    engineOf(*this).stopRoutines(this);
}

// ---------------------------------------------------------------- SceneObject

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Outside a scene only the flag changes; activateTree reads it once the object is registered.
    // Under an inactive parent nothing flips, so no hook runs.
    if (inScene_ && engine_) engine_->onActiveChanged(this);
}

void SceneObject::addComponent(std::shared_ptr<Component> c, const TypeInfo* type) {
    c->owner_ = this;
    if (!type && engine_) {
        // typeid on a reference to a polymorphic object gives its most derived type, which is the
        // key the registry is searched by.
        const Component& dynamic = *c;
        type = engine_->types().find(std::type_index(typeid(dynamic)));
    }
    c->type_ = type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // An object that is already active gets its hooks here, because activateTree acts only on
    // objects whose state flips. For others they wait for that flip.
    if (inScene_ && activeInHierarchy_ && engine_) {
        if (!raw->isBehaviour()) {
            raw->enabledNotified_ = true;
            raw->onEnable();
        } else {
            std::vector<Behaviour*> created;
            auto* b = static_cast<Behaviour*>(raw);
            // Marked first so that a later createBehaviours does not pick it up again. Its awake
            // runs before addComponent returns, its start in a later runStarts.
            b->created_ = true;
            created.push_back(b);
            engine_->runCreation(created);
        }
    }
}

// ---------------------------------------------------------------- Engine

Engine::Engine(Options options)
    : options_(std::move(options)), random_(options_.seed), scenes_(options_.contentDir), scheduler_(time_) {
    // The initialisers above read options_ and time_, which works because the class declares both
    // ahead of random_, scenes_ and scheduler_. Keep that order when adding members.
    loader_ = std::make_unique<ContentLoader>(*this);
    g_current = this;
    liveEngines().push_back(this);
}

Engine::~Engine() {
    {
        // Hooks fired during shutdown must find this engine as the current one. Objects go before
        // the systems, so an onDisable can still reach a system. The scope closes before the
        // fallback below, since its end rewrites g_current.
        Use use(*this);
        shutdown();
        systems_.clear();
    }
    std::erase(liveEngines(), this);
    // With engines A, B and C made in that order, destroying a current C makes B current;
    // destroying A instead leaves C in place.
    if (g_current == this) g_current = liveEngines().empty() ? nullptr : liveEngines().back();
}

Engine& Engine::current() {
    if (!g_current) {
        log::error("No engine is running");
        std::terminate();
    }
    return *g_current;
}
bool Engine::exists() {
    return g_current != nullptr;
}

bool Engine::loadSceneNow(std::string_view name) {
    Use use(*this);
    const SceneEntry* listed = scenes_.listed(name);
    if (!listed) return false;
    SceneEntry entry = *listed; // the load may replace the list
    // Optional so that the document can be read inside the try block and still outlive it for the
    // build below.
    std::optional<ContentDocument> doc;
    try {
        doc = ContentDocument::read(entry.file);
    } catch (const ContentError& e) {
        log::error(std::string("Scene '") + entry.name + "' could not be loaded: " + e.what());
        return false;
    }
    const std::string file = entry.file.string();
    return enterScene([&](auto& built, Json& settings) { loader_->buildScene(*doc, file, built, settings); },
                      entry.name, buildIndexOf(entry.name));
}

bool Engine::loadSceneFromJson(const Json& scene, const std::string& name, int buildIndex,
                               const std::string& file) {
    Use use(*this);
    return enterScene([&](auto& built, Json& settings) { loader_->buildScene(scene, file, built, settings); },
                      name, buildIndex);
}

// Only ContentError counts as a refusal; another exception from build passes to the caller. Either
// way the old scene is untouched, as nothing is changed before build returns.
bool Engine::enterScene(const std::function<void(std::vector<std::shared_ptr<SceneObject>>&, Json&)>& build,
                        const std::string& name, int buildIndex) {
    std::vector<std::shared_ptr<SceneObject>> built;
    Json settings;
    // Build first: a bad scene is refused and the running scene stays.
    try {
        build(built, settings);
    } catch (const ContentError& e) {
        log::error(std::string("Scene could not be loaded: ") + e.what());
        return false;
    }

    for (auto& s : systems_)
        s->onSceneUnloading();
    // Roots alone are judged, since markRemoved takes the children along. A kept root therefore
    // carries its whole subtree into the next scene.
    for (auto& o : objects_)
        if (!o->parent_ && !o->keep_ && !o->removed_) markRemoved(o.get());
    // The queue holds raw pointers, so it is emptied before purgeRemoved lets go of the objects
    // behind them.
    removeQueue_.clear();
    purgeRemoved();
    prefs_.flush();

    scenes_.entered(name, buildIndex, std::move(settings));
    // Before the scene's own creation lines, so a log reads scene by scene.
    log::info("scene started: " + name);
    for (auto& s : systems_)
        s->onSceneLoaded();
    objects_.reserve(objects_.size() + built.size());
    for (auto& o : built)
        registerObject(o);
    // Every object has its id and engine before the first hook runs. Activation then goes root by
    // root, so an awake in an early root runs before later roots have been activated.
    for (auto& o : built)
        if (!o->parent_) activateTree(o.get());
    return true;
}

void Engine::registerObject(const std::shared_ptr<SceneObject>& o) {
    // Ids count up from 1 and are not handed out again by this engine, even after a scene change.
    // Registering does not activate: callers follow it with activateTree.
    o->id_ = nextId_++;
    o->engine_ = this;
    o->inScene_ = true;
    objects_.push_back(o);
}

SceneObject* Engine::createObject(const std::string& name, SceneObject* parent) {
    Use use(*this);
    auto o = std::make_shared<SceneObject>(name);
    registerObject(o);
    // Linked before activation, because activateTree takes its starting state from the parent. A
    // child made under an inactive parent gets no awake until that parent is switched on.
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o.get());
    }
    activateTree(o.get());
    return o.get();
}

SceneObject* Engine::spawn(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                           SceneObject* parent) {
    Use use(*this);
    if (!t) {
        log::error("Cannot spawn: no template given");
        return nullptr;
    }
    std::vector<std::shared_ptr<SceneObject>> built;
    std::shared_ptr<SceneObject> root;
    try {
        // Nothing is registered or linked yet, so when this throws, the half-built objects simply
        // go with the local vector.
        root = loader_->buildOne(t.data->root, t.data->file, built);
    } catch (const ContentError& e) {
        log::error(std::string("Cannot spawn template \"") + t.name + "\": " + e.what());
        return nullptr;
    }
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root.get());
    }
    // Placed before activation, so awake and onEnable hooks already see the object where it was
    // asked to be.
    root->setPosition(position);
    root->setRotation(rotation);
    for (auto& o : built)
        registerObject(o);
    activateTree(root.get());
    return root.get();
}

SceneObject* Engine::spawn(const TemplateRef& t) {
    // Passed on so that the other overload logs the missing template.
    if (!t) return spawn(t, {}, {});
    Vec3 p{};
    Quat r{};
    // Uses the placement stored in the template: "position": [1, 2, 3] spawns at (1, 2, 3), while
    // a missing entry or one without exactly three values leaves zero.
    if (auto it = t.data->root.find("position");
        it != t.data->root.end() && it->is_array() && it->size() == 3)
        p = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    if (auto it = t.data->root.find("rotation");
        it != t.data->root.end() && it->is_array() && it->size() == 3)
        r = Quat::euler({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()});
    return spawn(t, p, r);
}

void Engine::activateTree(SceneObject* root) {
    bool parentActive = root->parent_ ? root->parent_->activeInHierarchy_ : true;
    std::vector<SceneObject*> on, off;
    // Walk, recording objects whose active-in-hierarchy flips.
    struct Walk {
        static void go(SceneObject* o, bool parentActive, std::vector<SceneObject*>& on,
                       std::vector<SceneObject*>& off) {
            // With an active root, a switched-off child and a switched-on grandchild, only the
            // root ends up active: the child passes false down whatever the grandchild's own flag
            // says.
            bool now = parentActive && o->activeSelf_;
            if (now != o->activeInHierarchy_) {
                o->activeInHierarchy_ = now;
                (now ? on : off).push_back(o);
            }
            for (auto* c : o->children_)
                go(c, now, on, off);
        }
    };
    Walk::go(root, parentActive, on, off);
    // Hooks wait until the walk is over, so they cannot disturb the recursion. They run in passes
    // over the whole tree: disables, enables, then awakes, so each awake finds the tree's plain
    // components already enabled.
    for (auto* o : off)
        disableComponents(o);
    for (auto* o : on)
        enableComponents(o);
    std::vector<Behaviour*> created;
    for (auto* o : on)
        createBehaviours(o, created);
    runCreation(created);
}

void Engine::onActiveChanged(SceneObject* obj) {
    if (obj->removed_) return;
    activateTree(obj);
}

void Engine::enableComponents(SceneObject* obj) {
    for (auto& c : obj->components_)
        if (!c->isBehaviour() && !c->enabledNotified_) {
            // Pairs each onEnable with one onDisable. Set before the hook, so a hook that throws
            // still counts as notified and gets its onDisable later.
            c->enabledNotified_ = true;
            guarded(c.get(), "onEnable", [&] { c->onEnable(); });
        }
}

void Engine::disableComponents(SceneObject* obj) {
    for (auto& c : obj->components_) {
        if (c->isBehaviour()) {
            // Deactivating ends a behaviour's routines, and enableComponents does not bring them
            // back. Timed calls are not cancelled here; markRemoved does that.
            stopRoutines(static_cast<Behaviour*>(c.get()));
        } else if (c->enabledNotified_) {
            c->enabledNotified_ = false;
            guarded(c.get(), "onDisable", [&] { c->onDisable(); });
        }
    }
}

void Engine::createBehaviours(SceneObject* obj, std::vector<Behaviour*>& out) {
    for (auto& c : obj->components_)
        if (c->isBehaviour()) {
            auto* b = static_cast<Behaviour*>(c.get());
            // Keeps awake to one call per behaviour, however often its object is switched off and
            // on.
            if (!b->created_) {
                b->created_ = true;
                out.push_back(b);
            }
        }
}

void Engine::runCreation(const std::vector<Behaviour*>& list) {
    for (auto* b : list) {
        if (b->removed_) continue;
        b->queuedStart_ = true;
        // Queued ahead of its own awake, so behaviours spawned inside that awake start after it.
        startQueue_.push_back(b);
        guarded(b, "awake", [&] { b->awake(); });
    }
}

void Engine::runStarts() {
    // Behaviours created during this step start next frame.
    std::size_t n = startQueue_.size();
    std::vector<Behaviour*> waiting;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = startQueue_[i];
        if (b->removed_) continue;
        // A disabled or inactive behaviour keeps its place in line and is looked at again next
        // frame.
        if (!b->enabled || !b->owner_->activeInHierarchy_) {
            waiting.push_back(b);
            continue;
        }
        b->queuedStart_ = false;
        b->started_ = true;
        // Listed before start runs, so it already takes part in this frame's fixed steps and
        // update.
        updateList_.push_back(b);
        guarded(b, "start", [&] { b->start(); });
    }
    // Take a queue of A, B, C with B disabled, where A's start spawns D: A and C start now, and
    // the next queue is B, D.
    waiting.insert(waiting.end(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n), startQueue_.end());
    startQueue_ = std::move(waiting);
}

void Engine::runFixedSteps() {
    double& acc = time_.fixedAccumulator;
    // A 0.05 s frame with 0.02 s steps runs two steps and carries about 0.01 s into the next
    // frame.
    acc += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    float frameDt = time_.deltaTime;
    while (acc + kStepEpsilon >= step && steps < kMaxStepsPerFrame) {
        acc -= step;
        ++steps;
        time_.inFixedStep = true;
        // Hooks that read deltaTime get the step length here; the frame's own value is put back
        // after each step.
        time_.deltaTime = time_.fixedDeltaTime;
        // Behaviours started by a step's hooks join at the next step.
        std::size_t n = updateList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = updateList_[i];
            if (stepping(b)) guarded(b, "fixedUpdate", [b] { b->fixedUpdate(); });
        }
        for (auto& s : systems_)
            s->onFixedStep(time_.fixedDeltaTime);
        time_.inFixedStep = false;
        time_.deltaTime = frameDt;
    }
    // At timeScale 4 a 0.1 s frame owes 0.4 s, or 20 steps of 0.02. Eight run and the remaining
    // 0.24 s is dropped. A debt of one step or less is carried over.
    if (steps == kMaxStepsPerFrame && acc > step) acc = 0; // too far behind: drop the rest
}

void Engine::runUpdates() {
    std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i]; // update() may have started others, moving the list
        if (stepping(b)) guarded(b, "update", [b] { b->update(); });
    }
}

bool Engine::callOperation(Component& c, std::string_view op) {
    auto* info = c.typeInfo();
    if (!info) return false;
    auto it = info->ops.find(std::string(op));
    if (it == info->ops.end()) return false;
    it->second(c);
    return true;
}

// Looks only among the operations that take a string; one registered without an argument is not
// found here. False means an unregistered type or an unknown name, and nothing was called.
bool Engine::callOperation(Component& c, std::string_view op, const std::string& arg) {
    auto* info = c.typeInfo();
    if (!info) return false;
    auto it = info->stringOps.find(std::string(op));
    if (it == info->stringOps.end()) return false;
    it->second(c, arg);
    return true;
}

void Engine::destroy(SceneObject* obj, float delaySeconds) {
    if (!obj || obj->removed_) return;
    if (delaySeconds > 0) {
        // Due by game time: asked at 10.0 with a delay of 2.5, it goes at 12.5, and it waits while
        // timeScale is 0. The entry holds a Ref because the object may go sooner.
        delayedRemovals_.push_back({obj, time_.time + delaySeconds});
        return;
    }
    if (obj->pendingRemoval_) return;
    // Repeated calls queue the object once. It stays in the scene, and the find functions still
    // return it, until endOfFrame.
    obj->pendingRemoval_ = true;
    removeQueue_.push_back(obj);
}

void Engine::keepAcrossLoads(SceneObject* obj) {
    if (!obj) return;
    // A scene change looks at roots only, so a kept child would otherwise go with its parent.
    if (obj->parent_) obj->setParent(nullptr, true);
    obj->keep_ = true;
}

void Engine::markRemoved(SceneObject* obj) {
    if (obj->removed_) return;
    for (auto* c : obj->children_)
        markRemoved(c);
    // Runs before the flags below are set, so onDisable still sees its object in the scene.
    disableComponents(obj);
    for (auto& c : obj->components_) {
        if (c->isBehaviour()) cancelInvokes(static_cast<Behaviour*>(c.get()));
        c->removed_ = true;
    }
    obj->removed_ = true;
    obj->inScene_ = false;
    obj->activeInHierarchy_ = false;
}

void Engine::purgeRemoved() {
    // The test reads removed_ through raw pointers, so these lists must be filtered while objects_
    // still owns the behaviours.
    auto gone = [](Behaviour* b) { return b->removed_; };
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), gone), updateList_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone), startQueue_.end());
    // Routine frames go before their behaviours can be freed.
    scheduler_.dropRemoved();
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->removed_; }),
                   objects_.end());
}

void Engine::endOfFrame() {
    if (!delayedRemovals_.empty()) {
        // Entries not yet due move to the front and due ones to the back, both in their old order.
        // The due ones are copied out and join removeQueue_, so they leave in this same frame.
        auto due =
            std::stable_partition(delayedRemovals_.begin(), delayedRemovals_.end(),
                                  [&](const DelayedRemoval& d) { return d.at > time_.time + kTimeEpsilon; });
        std::vector<DelayedRemoval> now(due, delayedRemovals_.end());
        delayedRemovals_.erase(due, delayedRemovals_.end());
        for (auto& d : now)
            if (auto* o = d.obj.get()) destroy(o);
    }
    if (!removeQueue_.empty()) {
        for (auto* o : removeQueue_) {
            // Happens when a parent and its child were both queued: the child already went with
            // the parent.
            if (o->removed_) continue;
            SceneObject* parent = o->parent_;
            markRemoved(o);
            if (parent && !parent->removed_) {
                auto& sib = parent->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            }
        }
        removeQueue_.clear();
        purgeRemoved();
    }
    // Loaded after the removals, when the frame's hooks have finished with the old scene's
    // objects.
    if (auto name = scenes_.takeRequest()) loadSceneNow(*name);
    prefs_.flushIfStale();
}

void Engine::frame(float realDeltaSeconds) {
    Use use(*this);
    ++time_.frameCount;
    // A negative time counts as 0. A 0.5 s stall at timeScale 0.5 gives 0.1 s unscaled and 0.05 s
    // of game time.
    float real = std::clamp(realDeltaSeconds, 0.0f, kMaxFrameSeconds);
    time_.unscaledDeltaTime = real;
    time_.deltaTime = real * time_.timeScale;
    time_.time += time_.deltaTime;
    for (auto& s : systems_)
        s->onFrameStart();
    runStarts();
    runFixedSteps();
    runUpdates();
    scheduler_.runTimedCalls();
    scheduler_.runRoutines();
    for (auto& s : systems_)
        s->onLateFrame(time_.deltaTime);
    for (auto& s : systems_)
        s->onRender();
    endOfFrame();
    // Cleared last, so a press set before the frame is seen by all its steps and by no later
    // frame.
    input_.pointerPressed = false;
    input_.pointer = {-1, -1};
    input_.keysPressed.clear();
}

SceneObject* Engine::findByName(std::string_view name) const {
    // Searches in registration order, so the oldest active object wins when names repeat.
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->removed_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

void Engine::shutdown() {
    // Kept objects go too, unlike on a scene change. The scheduler and raw pointer lists are
    // emptied before objects_. Systems, game time and the id counter stay as they are.
    for (auto& o : objects_)
        if (!o->parent_ && !o->removed_) markRemoved(o.get());
    scheduler_.clear();
    delayedRemovals_.clear();
    removeQueue_.clear();
    updateList_.clear();
    startQueue_.clear();
    objects_.clear();
    scenes_.cancelRequest();
}

} // namespace eb
