#pragma once
// Scene objects, components, behaviours and the handles that refer to them.
#include "platform/core/math.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

class SceneObject;
class Component;
struct TypeInfo;
struct Collision;
struct TriggerContact;
class Engine;

// Common base so handles can share one liveness rule.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // True once the object has actually been removed (end of frame, scene unload).
    bool removed() const { return removed_; }

protected:
    friend class Engine;
    friend class SceneObject;
    bool removed_ = false;
};

// Weak handle: reads as absent once its target has been removed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) w_ = std::static_pointer_cast<T>(static_cast<Object*>(p)->shared_from_this());
    }
    T* get() const {
        T* p = raw_();
        return (p && !static_cast<const Object*>(p)->removed()) ? p : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { w_.reset(); }

private:
    T* raw_() const {
        // The scene owns live objects, so the pointer stays valid while not removed.
        if (w_.expired()) return nullptr;
        return w_.lock().get();
    }
    std::weak_ptr<T> w_;
};

// Strong slot: keeps a component (and its object) callable after its scene
// has gone; the object still reads as removed.
template <class T> class Keep {
public:
    Keep() = default;
    Keep(T* p) { *this = p; }
    Keep& operator=(T* p);
    Keep& operator=(std::nullptr_t) {
        p_.reset();
        owner_.reset();
        return *this;
    }
    T* get() const { return p_.get(); }
    T* operator->() const { return p_.get(); }
    explicit operator bool() const { return p_ != nullptr; }
    // Whether the held behaviour's object is still in a scene.
    bool live() const { return p_ && !p_->removed(); }

private:
    std::shared_ptr<T> p_;
    std::shared_ptr<Object> owner_;
};

class Component : public Object {
public:
    SceneObject* object() const { return owner_; }
    const TypeInfo* typeInfo() const { return type_; }
    template <class T> T* get() const;

    // Built-in components (physics, rendering...); behaviours use the hooks below.
    // onEnable: its object became active in the scene (load, spawn, setActive, added in code), before any
    //   behaviour's awake of that change; registers with systems. Fields are loaded; other objects may not
    //   be.
    // onDisable: its object went inactive or is being removed; unregisters. Must not remove or spawn.
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual bool isBehaviour() const { return false; }

private:
    friend class Engine;
    friend class SceneObject;
    friend struct ContentLoader;
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabledNotified_ = false;
};

class Routine;

// A game behaviour. Its hooks, in the order a frame reaches them; a hook that
// throws is logged and the frame goes on.
class Behaviour : public Component {
public:
    // awake: once, when its object is first active in the scene, inside the load, spawn or setActive call,
    //   after every reference field of the scene resolved; may find, spawn and set up others.
    virtual void awake() {}
    // start: once, at the start of the first frame after awake in which it is enabled and active.
    virtual void start() {}
    // update: every frame while enabled and active, after the fixed steps; scaled time in time().deltaTime.
    virtual void update() {}
    // fixedUpdate: every fixed step (0..8 a frame) while enabled and active, before the physics step.
    virtual void fixedUpdate() {}
    // onTriggerEnter / onCollisionEnter: after a physics step, once when a contact begins, enabled or not
    //   (active objects only); may remove, spawn and move objects.
    virtual void onTriggerEnter(const TriggerContact&) {}
    virtual void onCollisionEnter(const Collision&) {}
    // Removal (Engine::destroy) takes effect at the end of the frame; routines and timed calls end with it.
    bool isBehaviour() const override { return true; }

    bool enabled = true;

    // Timed call of one of this behaviour's registered operations.
    void invoke(std::string_view operation, float delaySeconds);
    void cancelInvoke();
    // Waiting routines; they end with this behaviour's object.
    void startRoutine(Routine&& routine);
    bool startRoutine(std::string_view name);
    void stopAllRoutines();

    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class Engine;
    friend class SceneObject;
    bool created_ = false;
    bool started_ = false;
    bool queuedStart_ = false;
};

class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "Object") : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Local placement relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        ++version_;
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = q.normalized();
        ++version_;
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        ++version_;
    }
    void setLocalEulerAngles(const Vec3& deg) { setLocalRotation(Quat::euler(deg)); }
    Vec3 localEulerAngles() const { return localRotation_.toEuler(); }

    // World placement.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(const Vec3& deg) { setRotation(Quat::euler(deg)); }
    // Moves along the object's own axes.
    void translate(const Vec3& delta) { setPosition(position() + rotation() * delta); }
    void translateWorld(const Vec3& delta) { setPosition(position() + delta); }
    // Rotates about the object's own axes, Euler degrees.
    void rotate(const Vec3& deg) { setLocalRotation(localRotation_ * Quat::euler(deg)); }
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    // Bumped whenever the local placement of this object changes.
    std::uint64_t version() const { return version_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    void setParent(SceneObject* parent, bool keepWorldPlacement = true);
    // "Child/Grandchild" below this object.
    SceneObject* findChild(std::string_view path) const;
    SceneObject* root();

    template <class T> T* get() const;
    template <class T> std::vector<T*> getAll() const;
    template <class T> T* getInChildren() const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    // Adds a component made in code (content normally adds them).
    template <class T> T* add();
    void addComponent(std::shared_ptr<Component> c, const TypeInfo* type);

    bool keptAcrossLoads() const { return keep_; }
    bool pendingRemoval() const { return pendingRemoval_; }
    std::uint32_t id() const { return id_; }
    Engine* engine() const { return engine_; }

private:
    friend class Engine;
    friend struct ContentLoader;

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool keep_ = false;
    bool pendingRemoval_ = false;
    bool inScene_ = false;
    std::uint32_t id_ = 0;
    std::uint64_t version_ = 0;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Engine* engine_ = nullptr;
};

template <class T> T* SceneObject::get() const {
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
    return out;
}
template <class T> T* SceneObject::getInChildren() const {
    if (auto* p = get<T>()) return p;
    for (auto* ch : children_)
        if (auto* p = ch->getInChildren<T>()) return p;
    return nullptr;
}
template <class T> T* SceneObject::add() {
    auto c = std::make_shared<T>();
    T* raw = c.get();
    addComponent(std::move(c), nullptr);
    return raw;
}
template <class T> T* Component::get() const {
    return owner_ ? owner_->get<T>() : nullptr;
}

template <class T> Keep<T>& Keep<T>::operator=(T* p) {
    if (!p) return *this = nullptr;
    p_ = std::static_pointer_cast<T>(static_cast<Object*>(p)->shared_from_this());
    SceneObject* o = p->object();
    owner_ = o ? o->shared_from_this() : nullptr;
    return *this;
}

} // namespace eb
