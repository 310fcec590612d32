#pragma once
// Reflection: each component type declares, in one place, the fields content
// may set, the operations content may bind, its named routines and its
// class-wide fields (reset to their start values for every fresh run).
//
//   static void reflect(eb::TypeBuilder<PlayerController>& t) {
//       t.field("moveSpeed", &PlayerController::moveSpeed)
//        .field("fillAmount", &PlayerController::fillAmount, &PlayerController::setFillAmount)
//        .op("AllowCollision", &PlayerController::AllowCollision)
//        .routine("SpawnWaves", &PlayerController::SpawnWaves)
//        .classField("lives", &PlayerController::lives, 3);
//   }
//
// A field with a setter loads through it, so content passes the same checks
// as code. Every field reads back as JSON (the developer overlay shows it).
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"
#include "platform/core/statics.hpp"

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eb {

using Json = nlohmann::json;

// A content error names the file and the place in it.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TemplateData;
class LoadContext;

// A stored template object that can be spawned.
struct TemplateRef {
    std::shared_ptr<const TemplateData> data;
    std::string name;
    explicit operator bool() const { return data != nullptr; }
};

// A loaded asset (sound clip, picture, fade curve...). T provides
//   static std::shared_ptr<T> loadAsset(const std::string& path, std::string& error);
template <class T> struct AssetRef {
    std::shared_ptr<T> ptr;
    std::string path;
    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return ptr != nullptr; }
};

// Loads, caches and hands out assets by path below the content root.
class Assets {
public:
    template <class T> std::shared_ptr<T> get(const std::string& path, std::string& error) {
        auto key = std::make_pair(std::type_index(typeid(T)), path);
        auto it = cache_.find(key);
        if (it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        auto p = T::loadAsset(path, error);
        if (p) cache_[key] = p;
        return p;
    }
    void clear() { cache_.clear(); }

private:
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

// How one C++ type is read from a JSON value. Specialise for new kinds.
template <class T, class = void> struct FieldCodec;

class LoadContext {
public:
    // Where in the content we are, for error messages.
    std::string file;
    std::vector<std::string> where;
    SceneObject* object = nullptr; // object whose component is being loaded
    // Resolves a path (see ContentLoader) from the object being loaded.
    std::function<SceneObject*(SceneObject* from, const std::string& path)> resolve;
    std::function<TemplateRef(const std::string& name)> loadTemplate;
    Assets* assets = nullptr;
    // Reference fields resolve after the whole tree exists (forward references).
    std::vector<std::function<void()>> deferred;

    [[noreturn]] void fail(const std::string& what) const;
    std::string place() const;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<Json(const Component&)> read;
};

// A class-wide (static) field: read for the overlay, reset for a fresh run.
struct ClassFieldInfo {
    std::string name;
    std::function<Json()> read;
    std::function<void()> reset;
};

// The JSON a field reads back as; kinds without a writer read as a note.
template <class T> Json saveField(const T& v);

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::unordered_map<std::string, std::function<void(Component&)>> ops;
    std::unordered_map<std::string, std::function<void(Component&, const std::string&)>> stringOps;
    std::unordered_map<std::string, std::function<Routine(Component&)>> routines;
    std::vector<ClassFieldInfo> classFields;

    // Puts every class-wide field back to its start value.
    void resetClassFields() const {
        for (auto& f : classFields)
            f.reset();
    }
    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
};

// Fields that resolve after the whole tree exists; they load in place only.
template <class T> struct DeferredField : std::false_type {};
template <class T> struct DeferredField<Ref<T>> : std::true_type {};
template <class T> struct DeferredField<std::vector<T>> : DeferredField<T> {};
struct Binding;
template <> struct DeferredField<Binding> : std::true_type {};

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& field(const std::string& name, M C::*member) {
        info_.fields.push_back({name,
                                [member](Component& c, const Json& j, LoadContext& ctx) {
                                    FieldCodec<M>::load(static_cast<C&>(static_cast<T&>(c)).*member, j, ctx);
                                },
                                [member](const Component& c) {
                                    return saveField(static_cast<const C&>(static_cast<const T&>(c)).*member);
                                }});
        return *this;
    }
    // A field whose loaded value goes through the setter; `get` is the member or a getter.
    template <class Get, class Set> TypeBuilder& field(const std::string& name, Get get, Set set) {
        using M = std::remove_cvref_t<std::invoke_result_t<Get, const T&>>;
        static_assert(!DeferredField<M>::value,
                      "object references resolve late and cannot go through a setter");
        static_assert(std::is_invocable_v<Set, T&, M>, "the setter must take the field's value");
        info_.fields.push_back(
            {name,
             [get, set](Component& c, const Json& j, LoadContext& ctx) {
                 T& self = static_cast<T&>(c);
                 M v = std::invoke(get, std::as_const(self));
                 FieldCodec<M>::load(v, j, ctx);
                 std::invoke(set, self, std::move(v));
             },
             [get](const Component& c) { return saveField(std::invoke(get, static_cast<const T&>(c))); }});
        return *this;
    }
    // A class-wide field, put back to `start` for every fresh run.
    template <class V>
    TypeBuilder& classField(const std::string& name, V* field, std::type_identity_t<V> start = V{}) {
        info_.classFields.push_back(
            {name, [field] { return saveField(*field); }, [field, start] { *field = start; }});
        return *this;
    }
    template <class C>
    requires std::is_base_of_v<C, T> TypeBuilder& op(const std::string& name, void (C::*fn)()) {
        info_.ops[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(const std::string&)) {
        info_.stringOps[name] = [fn](Component& c, const std::string& s) { (static_cast<T&>(c).*fn)(s); };
        return *this;
    }
    TypeBuilder& routine(const std::string& name, Routine (T::*fn)()) {
        info_.routines[name] = [fn](Component& c) { return (static_cast<T&>(c).*fn)(); };
        return *this;
    }

private:
    TypeInfo& info_;
};

// Every component type content can name. Filled by one explicit list of
// registration calls per subsystem.
class TypeRegistry {
public:
    template <class T> void add(const std::string& name) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        TypeBuilder<T> b(*info);
        if constexpr (requires { T::reflect(b); }) T::reflect(b);
        // The reset registry outlives engines: it keeps its own copy of the declaration.
        if (!info->classFields.empty()) Statics::add(name, info->classFields);
        byType_[info->type] = info.get();
        byName_[name] = std::move(info);
    }
    // An older name of a registered type, so content written before a rename
    // still loads. The type keeps its own name everywhere else. Throws when the
    // type is not registered or the old name is taken.
    void alias(const std::string& oldName, std::string_view name) {
        const TypeInfo* info = find(name);
        if (!info)
            throw std::logic_error("alias \"" + oldName + "\" of unregistered type \"" + std::string(name) +
                                   "\"");
        if (find(oldName)) throw std::logic_error("alias \"" + oldName + "\" already names a type");
        aliases_[oldName] = info;
    }
    const TypeInfo* find(std::string_view name) const {
        if (auto it = byName_.find(name); it != byName_.end()) return it->second.get();
        auto alias = aliases_.find(name);
        return alias == aliases_.end() ? nullptr : alias->second;
    }
    const TypeInfo* find(std::type_index t) const {
        auto it = byType_.find(t);
        return it == byType_.end() ? nullptr : it->second;
    }
    std::vector<const TypeInfo*> all() const {
        std::vector<const TypeInfo*> v;
        for (auto& [n, i] : byName_)
            v.push_back(i.get());
        return v;
    }

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::string, const TypeInfo*, std::less<>> aliases_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

// ---- Field codecs -------------------------------------------------------

std::string jsonKind(const Json& j);
// "[i]" for error places.
std::string indexLabel(std::size_t i);

template <> struct FieldCodec<bool> {
    static void load(bool& v, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected true or false, got " + jsonKind(j));
        v = j.get<bool>();
    }
    static Json save(bool v) { return v; }
};
template <> struct FieldCodec<int> {
    static void load(int& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number_integer()) ctx.fail("expected a whole number, got " + jsonKind(j));
        auto x = j.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) ctx.fail("number out of range");
        v = static_cast<int>(x);
    }
    static Json save(int v) { return v; }
};
template <> struct FieldCodec<float> {
    static void load(float& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number()) ctx.fail("expected a number, got " + jsonKind(j));
        v = j.get<float>();
    }
    static Json save(float v) { return v; }
};
template <> struct FieldCodec<std::string> {
    static void load(std::string& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a string, got " + jsonKind(j));
        v = j.get<std::string>();
    }
    static Json save(const std::string& v) { return v; }
};
void loadFloats(float* out, std::size_t n, const Json& j, LoadContext& ctx);
template <> struct FieldCodec<Vec2> {
    static void load(Vec2& v, const Json& j, LoadContext& ctx) { loadFloats(&v.x, 2, j, ctx); }
    static Json save(const Vec2& v) { return {v.x, v.y}; }
};
template <> struct FieldCodec<Vec3> {
    static void load(Vec3& v, const Json& j, LoadContext& ctx) { loadFloats(&v.x, 3, j, ctx); }
    static Json save(const Vec3& v) { return {v.x, v.y, v.z}; }
};
// Colours: [r, g, b], [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <> struct FieldCodec<Color> {
    static void load(Color& v, const Json& j, LoadContext& ctx);
    static Json save(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};
// Rotations are written as Euler degrees.
template <> struct FieldCodec<Quat> {
    static void load(Quat& v, const Json& j, LoadContext& ctx) {
        Vec3 e;
        loadFloats(&e.x, 3, j, ctx);
        v = Quat::euler(e);
    }
    static Json save(const Quat& v) { return FieldCodec<Vec3>::save(v.toEuler()); }
};
template <> struct FieldCodec<Json> {
    static void load(Json& v, const Json& j, LoadContext&) { v = j; }
    static Json save(const Json& v) { return v; }
};
template <class T> struct FieldCodec<std::vector<T>> {
    static void load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.fail("expected a list, got " + jsonKind(j));
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.where.push_back(indexLabel(i));
            FieldCodec<T>::load(v[i], j[i], ctx);
            ctx.where.pop_back();
        }
    }
    static Json save(const std::vector<T>& v) {
        Json out = Json::array();
        for (auto& x : v)
            out.push_back(saveField(x));
        return out;
    }
};

// References to objects of the same scene (or template) by path.
// "/Root/Child" of an object in its scene.
std::string objectPath(const SceneObject& o);
inline Json savePath(const SceneObject* o) {
    return o ? Json(objectPath(*o)) : Json(nullptr);
}

template <> struct FieldCodec<Ref<SceneObject>> {
    static void load(Ref<SceneObject>& v, const Json& j, LoadContext& ctx);
    static Json save(const Ref<SceneObject>& v) { return savePath(v.get()); }
};
// Reads an object path and resolves it once the whole tree exists; `apply`
// gets the object found. Null clears; a dangling path is an error.
void deferObjectPath(
    const Json& j, LoadContext& ctx, std::function<void()> clear,
    std::function<void(SceneObject*, const std::string& place, const std::string& path)> apply);

template <class T> struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void load(Ref<T>& v, const Json& j, LoadContext& ctx) {
        Ref<T>* target = &v;
        deferObjectPath(
            j, ctx, [target] { *target = nullptr; },
            [target](SceneObject* o, const std::string& place, const std::string& path) {
                T* comp = o->get<T>();
                if (!comp)
                    throw ContentError(place + ": object \"" + path +
                                       "\" has no component of the wanted type");
                *target = comp;
            });
    }
    static Json save(const Ref<T>& v) { return savePath(v ? v->object() : nullptr); }
};
template <> struct FieldCodec<TemplateRef> {
    static void load(TemplateRef& v, const Json& j, LoadContext& ctx);
    static Json save(const TemplateRef& v) { return v ? Json(v.name) : Json(nullptr); }
};
template <class T> struct FieldCodec<AssetRef<T>> {
    static void load(AssetRef<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v = {};
            return;
        }
        if (!j.is_string()) ctx.fail("expected an asset path, got " + jsonKind(j));
        v.path = j.get<std::string>();
        std::string err;
        v.ptr = ctx.assets->get<T>(v.path, err);
        if (!v.ptr) ctx.fail("cannot load asset \"" + v.path + "\"" + (err.empty() ? "" : ": " + err));
    }
    static Json save(const AssetRef<T>& v) { return v ? Json(v.path) : Json(nullptr); }
};

// Content's binding of an event (button click, toggle change, timeline
// event) to a behaviour's operation by name:
//   { "target": "/GameManager", "component": "GameManager", "op": "Restart" }
//   { "target": "/Fader", "component": "SceneFader", "op": "FadeTo", "arg": "Level 1" }
struct Binding {
    Ref<SceneObject> target;
    std::string component;
    std::string op;
    bool hasArg = false;
    std::string arg;
    // Calls the operation; false when its target is gone.
    bool call() const;
};
template <> struct FieldCodec<Binding> {
    static void load(Binding& v, const Json& j, LoadContext& ctx);
    static Json save(const Binding& v);
};

template <class T> Json saveField(const T& v) {
    if constexpr (std::is_pointer_v<T>)
        return v ? Json("(set)") : Json(nullptr);
    else if constexpr (requires { FieldCodec<T>::save(v); })
        return FieldCodec<T>::save(v);
    else if constexpr (requires { v.get()->object(); }) // a kept component (Keep<T>)
        return savePath(v.get() ? v.get()->object() : nullptr);
    else
        return Json("(not readable)");
}

} // namespace eb
