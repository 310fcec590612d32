#include "platform/core/engine.hpp"

#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"

#include <algorithm>
#include <exception>

namespace eb {

namespace {
Engine* g_current = nullptr;

// A faulty behaviour must not take the frame down with it.
template <class F> void guarded(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error(std::string("Exception in ") + (c->typeInfo() ? c->typeInfo()->name : "component") + "." +
                   hook + ": " + e.what());
    }
}
} // namespace

double routineClock() {
    return g_current ? g_current->time().time : 0.0;
}
std::uint64_t routineFrame() {
    return g_current ? g_current->time().frameCount : 0;
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("Exception in a routine: ") + e.what());
    } catch (...) {
        log::error("Exception in a routine");
    }
}

// ---------------------------------------------------------------- Behaviour

void Behaviour::invoke(std::string_view operation, float delaySeconds) {
    Engine::current().invoke(this, operation, delaySeconds);
}
void Behaviour::cancelInvoke() {
    Engine::current().cancelInvokes(this);
}
void Behaviour::startRoutine(Routine&& routine) {
    Engine::current().startRoutine(this, std::move(routine));
}
bool Behaviour::startRoutine(std::string_view name) {
    return Engine::current().startRoutine(this, name);
}
void Behaviour::stopAllRoutines() {
    Engine::current().stopRoutines(this);
}

// ---------------------------------------------------------------- SceneObject

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (inScene_ && engine_) engine_->onActiveChanged(this);
}

Vec3 SceneObject::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}
Quat SceneObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}
Vec3 SceneObject::lossyScale() const {
    return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}
Vec3 SceneObject::transformPoint(const Vec3& local) const {
    return position() + rotation() * scale(lossyScale(), local);
}

void SceneObject::setPosition(const Vec3& p) {
    if (!parent_) return setLocalPosition(p);
    Vec3 s = parent_->lossyScale();
    Vec3 local = parent_->rotation().conjugate() * (p - parent_->position());
    setLocalPosition(
        {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0});
}
void SceneObject::setRotation(const Quat& q) {
    setLocalRotation(parent_ ? parent_->rotation().conjugate() * q : q);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPlacement) {
    if (parent == parent_) return;
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) return; // no cycles
    Vec3 wp = position();
    Quat wr = rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPlacement) {
        setPosition(wp);
        setRotation(wr);
    }
    ++version_;
    if (inScene_ && engine_) engine_->onActiveChanged(this);
}

SceneObject* SceneObject::findChild(std::string_view path) const {
    return ContentLoader::resolvePath(const_cast<SceneObject*>(this), std::string(path), {});
}

SceneObject* SceneObject::root() {
    SceneObject* r = this;
    while (r->parent_)
        r = r->parent_;
    return r;
}

void SceneObject::addComponent(std::shared_ptr<Component> c, const TypeInfo* type) {
    c->owner_ = this;
    if (!type && engine_) type = engine_->types().find(std::type_index(typeid(*c)));
    c->type_ = type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (inScene_ && activeInHierarchy_ && engine_) {
        if (!raw->isBehaviour()) {
            raw->enabledNotified_ = true;
            raw->onEnable();
        } else {
            std::vector<Behaviour*> created;
            auto* b = static_cast<Behaviour*>(raw);
            b->created_ = true;
            created.push_back(b);
            engine_->runCreation(created);
        }
    }
}

// ---------------------------------------------------------------- Engine

Engine::Engine(Options options) : options_(std::move(options)), random_(options_.seed) {
    loader_ = std::make_unique<ContentLoader>(*this);
    g_current = this;
}

Engine::~Engine() {
    shutdown();
    systems_.clear();
    if (g_current == this) g_current = nullptr;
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

bool Engine::loadSceneList(std::string& error) {
    auto file = options_.contentDir / "scenes.json";
    try {
        Json j = ContentLoader::parseFile(file);
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw ContentError(file.string() + ": expected { \"scenes\": [names...] }");
        std::vector<SceneEntry> list;
        for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
            auto& n = j["scenes"][i];
            if (!n.is_string())
                throw ContentError(file.string() + ": scenes[" + std::to_string(i) +
                                   "] must be a scene name");
            std::string name = n.get<std::string>();
            if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
                throw ContentError(file.string() + ": scenes[" + std::to_string(i) + "] is not a valid name");
            list.push_back({name, options_.contentDir / "scenes" / (name + ".json")});
        }
        sceneList_ = std::move(list);
        return true;
    } catch (const ContentError& e) {
        error = e.what();
        return false;
    }
}

bool Engine::loadSettings(std::string& error) {
    auto file = options_.contentDir / "settings.json";
    try {
        Json j = ContentLoader::parseFile(file);
        if (!j.is_object()) throw ContentError(file.string() + ": settings must be a JSON object");
        settings_ = std::move(j);
        return true;
    } catch (const ContentError& e) {
        error = e.what();
        return false;
    }
}

std::string Engine::setting(std::string_view key, const std::string& def) const {
    auto it = settings_.find(std::string(key));
    if (it == settings_.end() || !it->is_string()) {
        log::warning("Setting \"" + std::string(key) + "\" is missing from settings.json");
        return def;
    }
    return it->get<std::string>();
}

int Engine::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < sceneList_.size(); ++i)
        if (sceneList_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Engine::loadScene(std::string_view name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("Scene '" + std::string(name) +
                   "' couldn't be loaded because it has not been added to the build settings");
        return;
    }
    pendingLoad_ = std::make_pair(std::string(name), idx);
}

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(sceneList_.size())) {
        log::error("Cannot load scene with build index " + std::to_string(buildIndex) +
                   ": it is not in the scene list");
        return;
    }
    pendingLoad_ = std::make_pair(sceneList_[static_cast<std::size_t>(buildIndex)].name, buildIndex);
}

bool Engine::loadSceneNow(std::string_view name) {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("Scene '" + std::string(name) +
                   "' couldn't be loaded because it has not been added to the build settings");
        return false;
    }
    auto& entry = sceneList_[static_cast<std::size_t>(idx)];
    Json j;
    try {
        j = ContentLoader::parseFile(entry.file);
    } catch (const ContentError& e) {
        log::error(std::string("Scene '") + entry.name + "' could not be loaded: " + e.what());
        return false;
    }
    return loadSceneFromJson(j, entry.name, idx, entry.file.string());
}

void Engine::doPendingLoad() {
    auto req = *pendingLoad_;
    pendingLoad_.reset();
    loadSceneNow(req.first);
}

bool Engine::buildScene(const Json& scene, const std::string& file,
                        std::vector<std::shared_ptr<SceneObject>>& built, Json& settings) {
    try {
        if (!scene.is_object()) throw ContentError(file + ": a scene must be a JSON object");
        for (auto& [k, v] : scene.items())
            if (k != "objects" && k != "settings" && k != "name")
                throw ContentError(file + ": unknown scene key \"" + k + "\"");
        settings = scene.value("settings", Json::object());
        if (!settings.is_object()) throw ContentError(file + ": \"settings\" must be an object");
        std::vector<SceneObject*> roots;
        static const Json kNoObjects = Json::array();
        auto objects = scene.find("objects");
        loader_->build(objects == scene.end() ? kNoObjects : *objects, file, built, roots);
        return true;
    } catch (const ContentError& e) {
        log::error(std::string("Scene could not be loaded: ") + e.what());
        return false;
    }
}

bool Engine::loadSceneFromJson(const Json& scene, const std::string& name, int buildIndex,
                               const std::string& file) {
    std::vector<std::shared_ptr<SceneObject>> built;
    Json settings;
    // Build first: a bad scene is refused and the running scene stays.
    if (!buildScene(scene, file, built, settings)) return false;

    for (auto& s : systems_)
        s->onSceneUnloading();
    std::vector<SceneObject*> gone;
    for (auto& o : objects_)
        if (!o->parent_ && !o->keep_ && !o->removed_) markRemoved(o.get(), gone);
    removeQueue_.clear();
    purgeRemoved();
    prefs_.flush();

    sceneName_ = name;
    sceneIndex_ = buildIndex;
    sceneSettings_ = settings;
    // Before the scene's own creation lines, so a log reads scene by scene.
    log::info("scene started: " + name);
    for (auto& s : systems_)
        s->onSceneLoaded();
    for (auto& o : built)
        registerObject(o);
    std::vector<Behaviour*> created;
    std::vector<SceneObject*> order;
    for (auto& o : built)
        if (!o->parent_) activateTree(o.get());
    return true;
}

void Engine::registerObject(const std::shared_ptr<SceneObject>& o) {
    o->id_ = nextId_++;
    o->engine_ = this;
    o->inScene_ = true;
    objects_.push_back(o);
}

SceneObject* Engine::createObject(const std::string& name, SceneObject* parent) {
    auto o = std::make_shared<SceneObject>(name);
    registerObject(o);
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o.get());
    }
    activateTree(o.get());
    return o.get();
}

SceneObject* Engine::spawn(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                           SceneObject* parent) {
    if (!t) {
        log::error("Cannot spawn: no template given");
        return nullptr;
    }
    std::vector<std::shared_ptr<SceneObject>> built;
    std::shared_ptr<SceneObject> root;
    try {
        root = loader_->buildOne(t.data->root, t.data->file, built);
    } catch (const ContentError& e) {
        log::error(std::string("Cannot spawn template \"") + t.name + "\": " + e.what());
        return nullptr;
    }
    if (parent) {
        root->parent_ = parent;
        parent->children_.push_back(root.get());
    }
    root->setPosition(position);
    root->setRotation(rotation);
    for (auto& o : built)
        registerObject(o);
    activateTree(root.get());
    return root.get();
}

SceneObject* Engine::spawn(const TemplateRef& t) {
    if (!t) return spawn(t, {}, {});
    Vec3 p{};
    Quat r{};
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

void Engine::setActive(SceneObject* obj, bool active) {
    if (obj) obj->setActive(active);
}

void Engine::enableComponents(SceneObject* obj) {
    for (auto& c : obj->components_)
        if (!c->isBehaviour() && !c->enabledNotified_) {
            c->enabledNotified_ = true;
            guarded(c.get(), "onEnable", [&] { c->onEnable(); });
        }
}

void Engine::disableComponents(SceneObject* obj) {
    for (auto& c : obj->components_) {
        if (c->isBehaviour()) {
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
        if (!b->enabled || !b->owner_->activeInHierarchy_) {
            waiting.push_back(b);
            continue;
        }
        b->queuedStart_ = false;
        b->started_ = true;
        updateList_.push_back(b);
        guarded(b, "start", [&] { b->start(); });
    }
    waiting.insert(waiting.end(), startQueue_.begin() + static_cast<std::ptrdiff_t>(n), startQueue_.end());
    startQueue_ = std::move(waiting);
}

void Engine::runFixedSteps() {
    accumulator_ += time_.deltaTime;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    float frameDt = time_.deltaTime;
    while (accumulator_ + 1e-7 >= step && steps < 8) {
        accumulator_ -= step;
        ++steps;
        time_.inFixedStep = true;
        time_.deltaTime = time_.fixedDeltaTime;
        std::size_t n = updateList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = updateList_[i];
            if (b->removed_ || !b->enabled || !b->owner_->activeInHierarchy_) continue;
            guarded(b, "fixedUpdate", [&] { b->fixedUpdate(); });
        }
        for (auto& s : systems_)
            s->onFixedStep(time_.fixedDeltaTime);
        time_.inFixedStep = false;
        time_.deltaTime = frameDt;
    }
    if (steps == 8 && accumulator_ > step) accumulator_ = 0; // too far behind: drop the rest
}

void Engine::runUpdates() {
    std::size_t n = updateList_.size();
    Behaviour** list = updateList_.data();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b->removed_ || !b->enabled || !b->owner_->activeInHierarchy_) continue;
        try {
            b->update();
        } catch (const std::exception& e) {
            log::error(std::string("Exception in ") + (b->typeInfo() ? b->typeInfo()->name : "behaviour") +
                       ".update: " + e.what());
        }
        list = updateList_.data(); // update() may have started others
    }
}

void Engine::invoke(Behaviour* b, std::string_view operation, float delay) {
    if (!b || !b->typeInfo() || !b->typeInfo()->ops.count(std::string(operation))) {
        log::error(
            "Trying to Invoke method: " + (b && b->typeInfo() ? b->typeInfo()->name : std::string("?")) +
            "." + std::string(operation) + " couldn't be called.");
        return;
    }
    timedCalls_.push_back({b, b->weak_from_this(), std::string(operation), time_.time + delay, timedSeq_++});
}

void Engine::cancelInvokes(Behaviour* b) {
    timedCalls_.erase(
        std::remove_if(timedCalls_.begin(), timedCalls_.end(), [b](auto& t) { return t.b == b; }),
        timedCalls_.end());
}

void Engine::runTimedCalls() {
    if (timedCalls_.empty()) return;
    std::vector<TimedCall> due;
    auto it = std::stable_partition(timedCalls_.begin(), timedCalls_.end(),
                                    [&](const TimedCall& t) { return t.at > time_.time + 1e-9; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(timedCalls_.end()));
    timedCalls_.erase(it, timedCalls_.end());
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.at != b.at ? a.at < b.at : a.seq < b.seq; });
    for (auto& t : due) {
        auto alive = t.alive.lock();
        if (!alive || t.b->removed_) continue;
        guarded(t.b, t.op.c_str(), [&] { callOperation(*t.b, t.op); });
    }
}

void Engine::startRoutine(Behaviour* b, Routine&& r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (b->removed_ || !b->owner_ || !b->owner_->activeInHierarchy_) {
        log::warning("Coroutine couldn't be started because the game object is inactive!");
        h.destroy();
        return;
    }
    h.resume(); // runs up to its first wait, as a call would
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({b, h});
}

bool Engine::startRoutine(Behaviour* b, std::string_view name) {
    auto* info = b->typeInfo();
    auto it = info ? info->routines.find(std::string(name)) : decltype(info->routines.end()){};
    if (!info || it == info->routines.end()) {
        log::error("Coroutine '" + std::string(name) + "' couldn't be started!");
        return false;
    }
    startRoutine(b, it->second(*b));
    return true;
}

void Engine::stopRoutines(Behaviour* b) {
    // Frames are destroyed in the routine step, never while one is running.
    for (auto& r : routines_)
        if (r.b == b) r.b = nullptr;
}

void Engine::runRoutines() {
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot r = routines_[i];
        if (!r.b) continue;
        Behaviour* b = r.b;
        if (b->removed_ || !b->owner_->activeInHierarchy_) {
            routines_[i].b = nullptr;
            continue;
        }
        auto& p = r.h.promise();
        if (p.frame >= time_.frameCount) continue; // waited in this very frame
        bool ready = false;
        switch (p.kind) {
        case WaitKind::Seconds:
            ready = time_.time + 1e-9 >= p.until;
            break;
        case WaitKind::Frame:
            ready = true;
            break;
        case WaitKind::Until:
            ready = !p.condition || p.condition();
            break;
        case WaitKind::None:
            ready = true;
            break;
        }
        if (!ready) continue;
        r.h.resume();
        if (r.h.done()) routines_[i].b = nullptr;
    }
    // Sweep finished and stopped routines.
    std::size_t w = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].b && !routines_[i].h.done())
            routines_[w++] = routines_[i];
        else
            routines_[i].h.destroy();
    }
    routines_.resize(w);
}

bool Engine::callOperation(Component& c, std::string_view op) {
    auto* info = c.typeInfo();
    if (!info) return false;
    auto it = info->ops.find(std::string(op));
    if (it == info->ops.end()) return false;
    it->second(c);
    return true;
}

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
        delayedRemovals_.push_back({obj, time_.time + delaySeconds});
        return;
    }
    if (obj->pendingRemoval_) return;
    obj->pendingRemoval_ = true;
    removeQueue_.push_back(obj);
}

void Engine::keepAcrossLoads(SceneObject* obj) {
    if (!obj) return;
    if (obj->parent_) obj->setParent(nullptr, true);
    obj->keep_ = true;
}

void Engine::markRemoved(SceneObject* obj, std::vector<SceneObject*>& out) {
    if (obj->removed_) return;
    for (auto* c : obj->children_)
        markRemoved(c, out);
    disableComponents(obj);
    for (auto& c : obj->components_) {
        if (c->isBehaviour()) cancelInvokes(static_cast<Behaviour*>(c.get()));
        c->removed_ = true;
    }
    obj->removed_ = true;
    obj->inScene_ = false;
    obj->activeInHierarchy_ = false;
    out.push_back(obj);
}

void Engine::purgeRemoved() {
    auto gone = [](Behaviour* b) { return b->removed_; };
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), gone), updateList_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone), startQueue_.end());
    // Routine frames go before their behaviours can be freed.
    std::size_t w = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].b && !routines_[i].b->removed_)
            routines_[w++] = routines_[i];
        else
            routines_[i].h.destroy();
    }
    routines_.resize(w);
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->removed_; }),
                   objects_.end());
}

void Engine::endOfFrame() {
    if (!delayedRemovals_.empty()) {
        auto due = std::stable_partition(delayedRemovals_.begin(), delayedRemovals_.end(),
                                         [&](const DelayedRemoval& d) { return d.at > time_.time + 1e-9; });
        std::vector<DelayedRemoval> now(due, delayedRemovals_.end());
        delayedRemovals_.erase(due, delayedRemovals_.end());
        for (auto& d : now)
            if (auto* o = d.obj.get()) destroy(o);
    }
    for (auto& s : systems_)
        s->onBeforeRemovals();
    if (!removeQueue_.empty()) {
        std::vector<SceneObject*> gone;
        for (auto* o : removeQueue_) {
            if (o->removed_) continue;
            SceneObject* parent = o->parent_;
            markRemoved(o, gone);
            if (parent && !parent->removed_) {
                auto& sib = parent->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            }
        }
        removeQueue_.clear();
        purgeRemoved();
    }
    if (pendingLoad_) doPendingLoad();
    prefs_.flushIfStale();
}

void Engine::frame(float realDeltaSeconds) {
    ++time_.frameCount;
    float real = realDeltaSeconds < 0 ? 0 : (realDeltaSeconds > 0.1f ? 0.1f : realDeltaSeconds);
    time_.unscaledDeltaTime = real;
    time_.deltaTime = real * time_.timeScale;
    time_.time += time_.deltaTime;
    for (auto& s : systems_)
        s->onFrameStart();
    runStarts();
    runFixedSteps();
    runUpdates();
    runTimedCalls();
    runRoutines();
    for (auto& s : systems_)
        s->onLateFrame(time_.deltaTime);
    for (auto& s : systems_)
        s->onRender();
    if (renderHook) renderHook();
    endOfFrame();
    input_.pointerPressed = false;
    input_.keysPressed.clear();
}

SceneObject* Engine::findByName(std::string_view name) const {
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
    std::vector<SceneObject*> gone;
    for (auto& o : objects_)
        if (!o->parent_ && !o->removed_) markRemoved(o.get(), gone);
    for (auto& r : routines_)
        r.h.destroy();
    routines_.clear();
    timedCalls_.clear();
    delayedRemovals_.clear();
    removeQueue_.clear();
    updateList_.clear();
    startQueue_.clear();
    objects_.clear();
    pendingLoad_.reset();
}

} // namespace eb
