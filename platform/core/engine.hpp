#pragma once
// The engine: owns the running scene and runs the frame. Timed calls and
// routines live in its scheduler, the scene list and settings in its scene
// manager, object placement in placement.cpp.
#include "platform/core/content.hpp"
#include "platform/core/device.hpp"
#include "platform/core/object.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/random.hpp"
#include "platform/core/reflect.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/scenes.hpp"
#include "platform/core/scheduler.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace eb {

// A longer frame (a stall, a breakpoint) counts as this many seconds.
inline constexpr float kMaxFrameSeconds = 0.1f;
// Fixed steps one frame may run; a frame further behind drops the rest.
inline constexpr int kMaxStepsPerFrame = 8;
// A fixed step is due this close to its time (float frame times add up short).
inline constexpr double kStepEpsilon = 1e-7;
// A timed call, wait or delayed removal is due this close to its time.
inline constexpr double kTimeEpsilon = 1e-9;

struct Time {
    float deltaTime = 0;         // scaled frame time; the step inside a physics step
    float unscaledDeltaTime = 0; // real (or fixed) frame time before scaling
    double time = 0;             // game time: sum of scaled frame times
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0; // game time not yet covered by fixed steps
};

struct Input {
    bool pointerPressed = false;  // a press began during this frame (a play press unless the UI took it)
    Vec2 pointer{-1, -1};         // in window pixels; off screen for presses with no place (keys, scripts)
    std::vector<int> keysPressed; // key codes that went down this frame
    // The back key: Escape on a desktop, the system back button on phones, a pad's B.
    static constexpr int kBackKey = 27;
    // Menu keys, with the window's own codes for them; a pad's D-pad arrives as the arrows.
    static constexpr int kEnterKey = 13;
    static constexpr int kRightKey = 0x4000004F, kLeftKey = 0x40000050, kDownKey = 0x40000051,
                         kUpKey = 0x40000052, kKeypadEnterKey = 0x40000058;
    // Pause: a pad's Start button, and the game's own when it comes back from the background.
    static constexpr int kPauseKey = 0x40000048;
    bool keyPressed(int code) const {
        for (int k : keysPressed)
            if (k == code) return true;
        return false;
    }
};

// A platform facility with hooks into the frame (physics, rendering, audio, UI).
class System {
public:
    virtual ~System() = default;
    virtual void onFrameStart() {}            // after input, before first-frame steps
    virtual void onFixedStep(float /*dt*/) {} // after the physics-step hooks
    virtual void onLateFrame(float /*dt*/) {} // tweens, shakes, particles
    virtual void onRender() {}
    virtual void onSceneUnloading() {} // a new scene was built; the running one is about to go
    virtual void onSceneLoaded() {}    // the new scene's settings are readable, its objects not yet built
};

// Runs one hook of a component; what it throws is logged and the frame goes on.
void logHookFailure(const Component* c, const char* hook, const char* what);
template <class F> void guarded(const Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        logHookFailure(c, hook, e.what());
    }
}

class Engine {
public:
    struct Options {
        std::filesystem::path contentDir;
        std::filesystem::path dataDir;
        std::uint64_t seed = 0;
    };
    explicit Engine(Options options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose frame, scene load or spawn is running; outside of those
    // the one made last. Two engines side by side each run as the current one.
    static Engine& current();
    static bool exists();
    class Use; // makes an engine the current one for a scope

    TypeRegistry& types() { return types_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Prefs& prefs() { return prefs_; }
    Random& random() { return random_; }
    Assets& assets() { return assets_; }
    Device& device() { return device_; }
    ContentLoader& loader() { return *loader_; }
    const Options& options() const { return options_; }

    template <class T> T* addSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        systems_.push_back(std::move(s));
        return raw;
    }
    template <class T> T* system() const {
        for (auto& s : systems_)
            if (auto* p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }

    // ---- Services a run lends its engine (ads, analytics) ----
    // Looked up by their interface; the run owns them (see Lent below).
    template <class T> T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T> void lendService(T* service) {
        if (service)
            services_[std::type_index(typeid(T))] = service;
        else
            services_.erase(std::type_index(typeid(T)));
    }

    SceneManager& scenes() { return scenes_; }
    const SceneManager& scenes() const { return scenes_; }
    Scheduler& scheduler() { return scheduler_; }

    // ---- Settings (content/settings.json) ----
    bool loadSettings(std::string& error) { return scenes_.loadSettings(error); }
    // A string setting; a missing one logs a warning and reads as `def`.
    std::string setting(std::string_view key, const std::string& def = "") const {
        return scenes_.setting(key, def);
    }
    Json& settings() { return scenes_.settings(); }

    // ---- Scenes ----
    // The scene list (build order). Reads content/scenes.json.
    bool loadSceneList(std::string& error) { return scenes_.loadSceneList(error); }
    void setSceneList(std::vector<SceneEntry> list) { scenes_.setSceneList(std::move(list)); }
    const std::vector<SceneEntry>& sceneList() const { return scenes_.sceneList(); }
    int buildIndexOf(std::string_view name) const { return scenes_.buildIndexOf(name); }
    // Requests take effect at the end of the frame. Unknown names log an error.
    void loadScene(std::string_view name) { scenes_.request(name); }
    void loadScene(int buildIndex) { scenes_.request(buildIndex); }
    // Loads at once (start-up, tests). False when refused; the running scene stays.
    bool loadSceneNow(std::string_view name);
    bool loadSceneFromJson(const Json& scene, const std::string& name, int buildIndex,
                           const std::string& file);
    const std::string& sceneName() const { return scenes_.name(); }
    int sceneBuildIndex() const { return scenes_.buildIndex(); }
    const Json& sceneSettings() const { return scenes_.sceneSettings(); }
    bool sceneLoadPending() const { return scenes_.pending(); }

    // ---- Objects ----
    SceneObject* createObject(const std::string& name, SceneObject* parent = nullptr);
    // Spawns a template (creation steps run inside the call).
    SceneObject* spawn(const TemplateRef& t, const Vec3& position, const Quat& rotation,
                       SceneObject* parent = nullptr);
    SceneObject* spawn(const TemplateRef& t);
    void destroy(SceneObject* obj, float delaySeconds = 0);
    void keepAcrossLoads(SceneObject* obj);
    const std::vector<std::shared_ptr<SceneObject>>& objects() const { return objects_; }
    SceneObject* findByName(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    // Active objects only, as the game's look-ups expect.
    template <class T> T* findObjectOfType() const {
        for (auto& o : objects_)
            if (!o->removed_ && o->activeInHierarchy_)
                if (auto* c = o->get<T>()) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (!o->removed_ && o->activeInHierarchy_)
                for (auto* c : o->getAll<T>())
                    out.push_back(c);
        return out;
    }

    // ---- Frame ----
    // One whole frame with the given real frame time (seconds).
    void frame(float realDeltaSeconds);

    // ---- Timed calls and routines (the scheduler's) ----
    void invoke(Behaviour* b, std::string_view operation, float delay) {
        scheduler_.invoke(b, operation, delay);
    }
    void cancelInvokes(Behaviour* b) { scheduler_.cancelInvokes(b); }
    void startRoutine(Behaviour* b, Routine&& r) { scheduler_.startRoutine(b, std::move(r)); }
    bool startRoutine(Behaviour* b, std::string_view name) { return scheduler_.startRoutine(b, name); }
    void stopRoutines(Behaviour* b) { scheduler_.stopRoutines(b); }
    std::size_t routineCount() const { return scheduler_.routineCount(); }

    // Calls a behaviour's registered operation by name (bindings, timeline events).
    static bool callOperation(Component& c, std::string_view op);
    static bool callOperation(Component& c, std::string_view op, const std::string& arg);

    // Removes everything and clears state (end of a run or test).
    void shutdown();

private:
    friend class SceneObject;
    friend struct ContentLoader;
    void registerObject(const std::shared_ptr<SceneObject>& o);
    void activateTree(SceneObject* root);
    void onActiveChanged(SceneObject* obj);
    void createBehaviours(SceneObject* obj, std::vector<Behaviour*>& out);
    void runCreation(const std::vector<Behaviour*>& list);
    void runStarts();
    void runFixedSteps();
    void runUpdates();
    void endOfFrame();
    void removeNow(SceneObject* obj);
    // Takes a subtree out of the scene at once (children first); freed by purgeRemoved.
    void markRemoved(SceneObject* obj);
    // Drops removed objects from every list, in an order that frees nothing still listed.
    void purgeRemoved();
    // Builds a scene with `build` (which throws ContentError), then replaces the running one with it.
    bool enterScene(const std::function<void(std::vector<std::shared_ptr<SceneObject>>&, Json&)>& build,
                    const std::string& name, int buildIndex);
    // Behaviours that take part in the frame's steps (update, fixedUpdate).
    static bool stepping(const Behaviour* b) {
        return !b->removed_ && b->enabled && b->owner_->activeInHierarchy_;
    }
    void disableComponents(SceneObject* obj);
    void enableComponents(SceneObject* obj);

    Options options_;
    TypeRegistry types_;
    Time time_;
    Input input_;
    Prefs prefs_;
    Random random_;
    Assets assets_;
    Device device_;
    std::unique_ptr<ContentLoader> loader_;
    std::vector<std::unique_ptr<System>> systems_;
    SceneManager scenes_;
    Scheduler scheduler_;
    std::unordered_map<std::type_index, void*> services_;

    std::vector<std::shared_ptr<SceneObject>> objects_;
    std::uint32_t nextId_ = 1;
    std::vector<Behaviour*> startQueue_;
    std::vector<Behaviour*> updateList_;
    bool updateListDirty_ = false;
    std::vector<SceneObject*> removeQueue_;
    struct DelayedRemoval {
        Ref<SceneObject> obj;
        double at;
    };
    std::vector<DelayedRemoval> delayedRemovals_;
};

class Engine::Use {
public:
    explicit Use(Engine& engine);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Engine* previous_;
};

// A service owned by its holder and lent to an engine while it lives: the
// engine finds it by the interface T until the holder goes, then no longer.
// The engine must outlive the holder.
template <class T> class Lent {
public:
    Lent() = default;
    Lent(Engine& engine, std::unique_ptr<T> service) { reset(engine, std::move(service)); }
    ~Lent() { reset(); }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

    void reset(Engine& engine, std::unique_ptr<T> service) {
        reset();
        engine_ = &engine;
        service_ = std::move(service);
        engine.lendService<T>(service_.get());
    }
    // Taken back from the engine before it is destroyed, so nothing reaches a dead service.
    void reset() {
        if (engine_ && engine_->service<T>() == service_.get()) engine_->lendService<T>(nullptr);
        engine_ = nullptr;
        service_.reset();
    }
    T* get() const { return service_.get(); }
    T* operator->() const { return service_.get(); }
    explicit operator bool() const { return service_ != nullptr; }

private:
    Engine* engine_ = nullptr;
    std::unique_ptr<T> service_;
};

// The engine a component's object lives in; the current one before it has an object.
Engine& engineOf(const Component& c);

// Short-hands for behaviours.
inline Engine& engine() {
    return Engine::current();
}
inline Time& time() {
    return Engine::current().time();
}
inline Prefs& prefs() {
    return Engine::current().prefs();
}
inline Random& random() {
    return Engine::current().random();
}
inline bool pointerPressed() {
    return Engine::current().input().pointerPressed;
}

} // namespace eb
