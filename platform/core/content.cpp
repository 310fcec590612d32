/*
 * Turns JSON into trees of SceneObjects in two passes. The first walks the JSON, makes the objects
 * and loads their components; a field that refers to another object by path only queues a step in
 * ctx.deferred. The second runs those steps once the roots are known, so a path may lead to an
 * object that comes later in the text. While loading, ctx.where holds a stack of labels from which
 * error messages take their place. Templates are parsed and built once as a test, then cached, and
 * each instance is built in a context of its own.
 */
#include "platform/core/content.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

namespace eb {

namespace {

std::string lineCol(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// buildObject refuses a key outside this list, so a misspelt one is an error and not a setting
// silently ignored. A new key must be added here as well as read there.
constexpr std::string_view kObjectKeys[] = {"name",  "tag",  "active",   "position",   "rotation",
                                            "scale", "keep", "template", "components", "children"};
// "generatedBy" names the recipe of a generated scene, so a hand edit is seen as one.
constexpr std::string_view kSceneKeys[] = {"objects", "settings", "name", "generatedBy"};

} // namespace

// The parse error is a kind of Json::exception, so its handler must come first, or the line and
// column would be lost.
Json ContentLoader::parseText(const std::string& text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string msg = e.what();
        auto p = msg.find("error: ");
        // The library counts bytes from 1 and lineCol from 0. A count of 0 is kept, because
        // subtracting 1 from it would wrap round to a huge offset.
        throw ContentError(file + ": " + lineCol(text, e.byte ? e.byte - 1 : 0) + ": malformed JSON (" +
                           (p == std::string::npos ? msg : msg.substr(p + 7)) + ")");
    } catch (const Json::exception& e) {
        // A number too large for any type, for one: refused like malformed JSON.
        std::string msg = e.what();
        // The library's bracketed tag ends with "] ", so the message proper begins 2 characters
        // further on. Without a tag the whole message is kept.
        auto p = msg.find("] ");
        throw ContentError(file + ": malformed JSON (" + (p == std::string::npos ? msg : msg.substr(p + 2)) +
                           ")");
    }
}

Json ContentLoader::parseFile(const std::filesystem::path& file) {
    std::string error;
    auto text = readFile(file, fileLimit::kContent, &error);
    if (!text) throw ContentError(error);
    return parseText(*text, file.string());
}

// Follows the path part by part. A leading slash picks the first root of that name and ignores
// `from`; otherwise the walk starts at `from`, which is also the answer for an empty path. Among
// children of one name the first wins. Null when a part is not found or ".." climbs above a root.
SceneObject* ContentLoader::resolvePath(SceneObject* from, const std::string& path,
                                        const std::vector<SceneObject*>& roots) {
    std::string_view rest = path;
    SceneObject* cur = from;
    if (!rest.empty() && rest[0] == '/') {
        rest.remove_prefix(1);
        auto slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        cur = nullptr;
        for (auto* r : roots)
            if (r->name() == first) {
                cur = r;
                break;
            }
        if (!cur) return nullptr;
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    while (cur && !rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // After the last part there is no slash, and npos + 1 would wrap to 0 and give the same
        // text again without end, so the rest is emptied explicitly.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Lets "A//B" and "A/" pass as "A/B" and "A".
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            // The parent of a root is null, which ends the loop with a null result even if more
            // parts follow.
            cur = cur->parent();
            continue;
        }
        SceneObject* next = nullptr;
        for (auto* c : cur->children())
            if (c->name() == part) {
                next = c;
                break;
            }
        cur = next;
    }
    return cur;
}

// Loads one entry of "components" through the type's reflected fields. Unknown types and fields
// are errors. The label added by the caller gets the type's name, as in "components[0]
// (AudioSource)", and is popped by the caller.
void ContentLoader::loadComponent(SceneObject& obj, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a component must be a JSON object");
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) ctx.fail("a component needs a \"type\" string");
    const std::string& type = t->get_ref<const std::string&>();
    const TypeInfo* info = engine.types().find(type);
    if (!info) ctx.fail("unknown component type \"" + type + "\"");
    ctx.where.back() += " (" + info->name + ")";
    auto comp = info->create();
    // Fields load before the component joins the object, so a failure leaves nothing behind.
    comp->owner_ = &obj;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        if (key == "enabled") {
            // `enabled` is a member of Behaviour, so the cast below is valid only after this
            // check.
            if (!comp->isBehaviour()) ctx.fail("\"enabled\" applies to behaviours only");
            ctx.where.emplace_back("enabled");
            FieldCodec<bool>::load(static_cast<Behaviour&>(*comp).enabled, *it, ctx);
            ctx.where.pop_back();
            continue;
        }
        const FieldInfo* f = info->field(key);
        if (!f) ctx.fail("unknown field \"" + key + "\" of " + info->name);
        ctx.where.emplace_back(key);
        // A codec may queue a deferred step that keeps the address of the field. Only the owning
        // pointer is moved into the object afterwards; the component itself stays where it is.
        f->load(*comp, *it, ctx);
        ctx.where.pop_back();
    }
    obj.addComponent(std::move(comp), info);
}

// Makes one object and, by recursion, those below it. Each object enters `built` before its
// children. The parent's list holds plain pointers, so the shared pointers in `built` are what
// keep the children alive.
std::shared_ptr<SceneObject> ContentLoader::buildObject(const Json& j, SceneObject* parent, LoadContext& ctx,
                                                        std::vector<std::shared_ptr<SceneObject>>& built) {
    if (!j.is_object()) ctx.fail("an object must be a JSON object");
    // Restores the depth when a failure throws as well. The count belongs to the loader and not to
    // the context, so objects inside templates add to that of the tree around them. With a limit
    // of 128, the 129th level fails.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(depth_);
    if (depth_ > kMaxDepth) ctx.fail("objects nest more than " + std::to_string(kMaxDepth) + " deep");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
            ctx.fail("unknown object key \"" + it.key() + "\"");

    std::shared_ptr<SceneObject> obj;
    if (auto t = j.find("template"); t != j.end()) {
        // An instance of a template, with its placement and name overridden.
        if (!t->is_string()) ctx.fail("\"template\" must be a template name");
        TemplateRef tr;
        try {
            tr = getTemplate(t->get<std::string>());
        } catch (const ContentError& e) {
            // Failing again puts the place of this instance in front of the template's own
            // message.
            ctx.fail(e.what());
        }
        std::vector<std::shared_ptr<SceneObject>> sub;
        // buildOne runs the template's deferred steps before it returns, when the root has neither
        // its parent nor its new name. Paths inside a template therefore see only the template:
        // "/Ball/Glow" still resolves in an instance renamed "Ball2", and ".." from its root finds
        // nothing.
        obj = buildOne(tr.data->root, tr.data->file, sub);
        built.insert(built.end(), sub.begin(), sub.end());
        if (j.contains("components") || j.contains("children"))
            ctx.fail("a template instance takes no \"components\" or \"children\"");
    } else {
        obj = std::make_shared<SceneObject>();
        built.push_back(obj);
    }
    obj->engine_ = &engine;
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj.get());
    }
    // Loads a key into its member when the key is present. An absent key leaves the member alone:
    // at its default for a plain object, at the template's value for an instance.
    auto field = [&](const char* key, auto& target) {
        if (auto it = j.find(key); it != j.end()) {
            ctx.where.emplace_back(key);
            FieldCodec<std::decay_t<decltype(target)>>::load(target, *it, ctx);
            ctx.where.pop_back();
        }
    };
    field("name", obj->name_);
    field("tag", obj->tag_);
    // The name is loaded first so that later errors can show it, as in objects[2] "Ball". This
    // reference must not be used after the next field(), which pushes onto ctx.where and may move
    // its strings.
    auto& place = ctx.where.back();
    place += " \"";
    place += obj->name_;
    place += '"';
    field("active", obj->activeSelf_);
    field("keep", obj->keep_);
    field("position", obj->localPosition_);
    field("rotation", obj->localRotation_);
    field("scale", obj->localScale_);

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) ctx.fail("\"components\" must be a list");
        SceneObject* saved = ctx.object;
        // Reference fields take ctx.object as the start of their relative paths, so it has to be
        // this object while its components load.
        ctx.object = obj.get();
        const Json& list = *it;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.where.push_back("components" + indexLabel(i));
            loadComponent(*obj, list[i], ctx);
            ctx.where.pop_back();
        }
        ctx.object = saved;
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) ctx.fail("\"children\" must be a list");
        const Json& list = *it;
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.where.push_back("children" + indexLabel(i));
            buildObject(list[i], obj.get(), ctx, built);
            ctx.where.pop_back();
        }
    }
    return obj;
}

// Builds the top-level objects and then settles the references between them. When something
// throws, `built` and `roots` keep what was added so far, so the caller must discard it.
void ContentLoader::build(const Json& objects, const std::string& file,
                          std::vector<std::shared_ptr<SceneObject>>& built,
                          std::vector<SceneObject*>& roots) {
    LoadContext ctx;
    ctx.file = file;
    ctx.assets = &engine.assets();
    // Holds `roots` by reference: the list is still growing here and is complete only when the
    // deferred steps run.
    ctx.resolve = [&roots](SceneObject* from, const std::string& path) {
        return resolvePath(from, path, roots);
    };
    if (!objects.is_array()) throw ContentError(file + ": \"objects\" must be a list");
    const Json& list = objects;
    built.reserve(built.size() + list.size());
    roots.reserve(roots.size() + list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        ctx.where = {"objects" + indexLabel(i)};
        auto o = buildObject(list[i], nullptr, ctx, built);
        roots.push_back(o.get());
    }
    ctx.where.clear();
    // These steps carry the place they were queued at, so their errors do not need ctx.where.
    for (auto& d : ctx.deferred)
        d();
}

void ContentLoader::buildScene(const Json& scene, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& built, Json& settings) {
    if (!scene.is_object()) throw ContentError(file + ": a scene must be a JSON object");
    for (auto it = scene.begin(); it != scene.end(); ++it)
        if (std::find(std::begin(kSceneKeys), std::end(kSceneKeys), it.key()) == std::end(kSceneKeys))
            throw ContentError(file + ": unknown scene key \"" + it.key() + "\"");
    if (auto g = scene.find("generatedBy"); g != scene.end() && !g->is_string())
        throw ContentError(file + ": \"generatedBy\" must name the recipe as a string");
    auto s = scene.find("settings");
    // Missing settings become an empty object, and missing objects an empty list below, so {} is a
    // valid scene. `settings` is overwritten before the objects are built, even if building then
    // fails.
    settings = s != scene.end() ? *s : Json::object();
    if (!settings.is_object()) throw ContentError(file + ": \"settings\" must be an object");
    std::vector<SceneObject*> roots;
    static const Json kNoObjects = Json::array();
    auto objects = scene.find("objects");
    build(objects != scene.end() ? *objects : kNoObjects, file, built, roots);
}

// Builds a single tree with its own context and the new object as its only root. An absolute path
// inside it must therefore begin with that object's name.
std::shared_ptr<SceneObject> ContentLoader::buildOne(const Json& object, const std::string& file,
                                                     std::vector<std::shared_ptr<SceneObject>>& built) {
    std::vector<SceneObject*> roots;
    LoadContext ctx;
    ctx.file = file;
    ctx.assets = &engine.assets();
    ctx.resolve = [&roots](SceneObject* from, const std::string& path) {
        return resolvePath(from, path, roots);
    };
    ctx.where = {"template"};
    auto o = buildObject(object, nullptr, ctx, built);
    roots.push_back(o.get());
    ctx.where.clear();
    for (auto& d : ctx.deferred)
        d();
    return o;
}

// Gives the cached template or reads, checks and caches it. A template enters the cache only after
// its test build succeeds, so a failed one is read again at the next call.
TemplateRef ContentLoader::getTemplate(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return {it->second, name};
    // A leading slash would make the path operator replace the templates folder instead of adding
    // to it. Names with a folder in them, such as "fx/spark", are accepted.
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
        throw ContentError("bad template name \"" + name + "\"");
    // Holds the names whose test build is under way. If A contains B and B contains A, the second
    // request for A finds it here, and the recursion ends with an error.
    if (std::find(loadingTemplates_.begin(), loadingTemplates_.end(), name) != loadingTemplates_.end())
        throw ContentError("template \"" + name + "\" contains itself");
    auto file = engine.options().contentDir / "templates" / (name + ".json");
    if (!std::filesystem::exists(file))
        throw ContentError("no template \"" + name + "\" (" + file.string() + ")");
    auto data = std::make_shared<TemplateData>();
    data->name = name;
    data->file = file.string();
    data->root = parseFile(file);
    // Checked once by building it, so a bad template fails at load, not mid-game.
    loadingTemplates_.push_back(name);
    try {
        // Owns the objects of the test build, which are dropped at the end of this block.
        std::vector<std::shared_ptr<SceneObject>> scratch;
        buildOne(data->root, data->file, scratch);
    } catch (...) {
        // Without this, a later request for the same name would be reported as a template that
        // contains itself, not with its real error.
        loadingTemplates_.pop_back();
        throw;
    }
    loadingTemplates_.pop_back();
    templates_[name] = data;
    return {data, name};
}

// ---- LoadContext and codecs ----

std::string LoadContext::place() const {
    // Joins the file and the labels, for example: level.json: objects[2] "Ball" / components[0]
    // (AudioSource) / clip.
    std::string s = file;
    for (std::size_t i = 0; i < where.size(); ++i)
        s += (i == 0 ? ": " : " / ") + where[i];
    return s;
}

// Never returns. Callers rely on this and go on after a check as if its condition held.
void LoadContext::fail(const std::string& what) const {
    throw ContentError(place() + ": " + what);
}

std::string jsonKind(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "a whole number";
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

std::string indexLabel(std::size_t i) {
    std::string s(1, '[');
    s += std::to_string(i);
    s += ']';
    return s;
}

// Whole numbers are accepted too. Values are written as they are read, so a wrong element leaves
// the earlier ones already changed.
void loadFloats(float* out, std::size_t n, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != n) ctx.fail("expected a list of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) ctx.fail("expected a list of " + std::to_string(n) + " numbers");
        out[i] = j[i].get<float>();
    }
}

// Takes hex text or a list. List components are used as given, without division by 255. In both
// forms alpha is 1 when left out.
void FieldCodec<Color>::load(Color& v, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // The characters are already checked as hex, and in ASCII the digits sort before the
        // letters. Setting bit 0x20 makes a letter lower case: 'F' becomes 'f', which gives 15.
        auto digit = [&](std::size_t i) {
            const char c = s[i];
            return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        };
        // Reads the pair of digits number i after the '#'. In "#ff8000", byte(1) reads "80", which
        // is 8 * 16 + 0 = 128, or about 0.502.
        auto byte = [&](std::size_t i) {
            return static_cast<float>(digit(1 + 2 * i) * 16 + digit(2 + 2 * i)) / 255.0f;
        };
        v = {byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        ctx.fail("expected a colour [r, g, b] or [r, g, b, a]");
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) ctx.fail("colour components must be numbers");
        c[i] = j[i].get<float>();
    }
    v = {c[0], c[1], c[2], c[3]};
}

// Null clears the reference at once; a path is looked up later. The start object, place and path
// are copied now, because the context moves on to other fields before the step runs.
void deferObjectPath(
    const Json& j, LoadContext& ctx, std::function<void()> clear,
    std::function<void(SceneObject*, const std::string& place, const std::string& path)> apply) {
    if (j.is_null()) {
        clear();
        return;
    }
    if (!j.is_string()) ctx.fail("expected an object path, got " + jsonKind(j));
    std::string path = j.get<std::string>();
    SceneObject* from = ctx.object;
    std::string place = ctx.place();
    // Capturing ctx itself with [=] would copy the whole context. The pointer requires the context
    // to outlive its steps, which holds because build and buildOne run them before their context
    // goes away.
    LoadContext* c = &ctx;
    ctx.deferred.push_back([=] {
        SceneObject* o = c->resolve(from, path);
        if (!o) throw ContentError(place + ": no object at path \"" + path + "\"");
        apply(o, place, path);
    });
}

void FieldCodec<Ref<SceneObject>>::load(Ref<SceneObject>& v, const Json& j, LoadContext& ctx) {
    // The field is written through this pointer in the deferred step, so it must keep its address
    // until then.
    Ref<SceneObject>* target = &v;
    deferObjectPath(
        j, ctx, [target] { *target = nullptr; },
        [target](SceneObject* o, const std::string&, const std::string&) { *target = o; });
}

// Calls the operation on the first component of the named type and looks no further, even if that
// one fails. False also when the target is gone or has no such component.
bool Binding::call() const {
    SceneObject* o = target.get();
    if (!o) return false;
    for (auto& c : o->components()) {
        if (!c->typeInfo() || c->typeInfo()->name != component) continue;
        // A failing handler must not keep the next ones (a save after a purchase) from running.
        try {
            return hasArg ? Engine::callOperation(*c, op, arg) : Engine::callOperation(*c, op);
        } catch (const std::exception& e) {
            log::error(component + "." + op + " failed: " + e.what());
            return false;
        }
    }
    return false;
}

// Checks in two stages: the component type and operation now, against the registered types, and
// the target object in a deferred step.
void FieldCodec<Binding>::load(Binding& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("expected a binding { \"target\", \"component\", \"op\" [, \"arg\"] }");
    for (auto& [k, val] : j.items())
        if (k != "target" && k != "component" && k != "op" && k != "arg")
            ctx.fail("unknown binding key \"" + k + "\"");
    auto str = [&](const char* key, bool required) -> std::string {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) ctx.fail(std::string("a binding needs \"") + key + "\"");
            return {};
        }
        if (!it->is_string()) ctx.fail(std::string("binding \"") + key + "\" must be a string");
        return it->get<std::string>();
    };
    std::string path = str("target", true);
    v.component = str("component", true);
    v.op = str("op", true);
    // The presence of the key decides, not its text: an empty "arg" still selects the operations
    // that take a string.
    v.hasArg = j.contains("arg");
    v.arg = str("arg", false);
    const TypeInfo* info = Engine::current().types().find(v.component);
    if (!info) ctx.fail("unknown component type \"" + v.component + "\" in binding");
    v.component = info->name; // an older name binds the type under its own
    if (v.hasArg ? !info->stringOps.count(v.op) : !info->ops.count(v.op))
        ctx.fail(v.component + " has no operation \"" + v.op + "\"" + (v.hasArg ? " taking a string" : ""));
    Binding* target = &v;
    std::string component = v.component;
    // Json(path) is a string, so the null case cannot arise and the clearing step is empty.
    deferObjectPath(
        Json(path), ctx, [] {},
        [target, component](SceneObject* o, const std::string& place, const std::string& p) {
            // Compares with the type's own name, which is why v.component was replaced by
            // info->name above.
            bool found = false;
            for (auto& comp : o->components())
                if (comp->typeInfo() && comp->typeInfo()->name == component) found = true;
            if (!found) throw ContentError(place + ": object \"" + p + "\" has no " + component);
            target->target = o;
        });
}

Json FieldCodec<Binding>::save(const Binding& v) {
    Json j{{"target", savePath(v.target.get())}, {"component", v.component}, {"op", v.op}};
    // Written only when set, since loading takes the mere presence of "arg" as a choice of
    // operation.
    if (v.hasArg) j["arg"] = v.arg;
    return j;
}

// Climbs to the root and puts each name in front: for B under A, "/B" becomes "/A/B", the absolute
// form resolvePath reads. Siblings of one name share a path, which then leads to the first of
// them.
std::string objectPath(const SceneObject& o) {
    std::string path;
    for (const SceneObject* p = &o; p; p = p->parent())
        path.insert(0, "/" + p->name());
    return path;
}

void FieldCodec<TemplateRef>::load(TemplateRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("expected a template name, got " + jsonKind(j));
    try {
        // Not deferred: the template is read and checked here. A template with a field that names
        // the template itself is thus refused as containing itself.
        v = Engine::current().loader().getTemplate(j.get<std::string>());
    } catch (const ContentError& e) {
        ctx.fail(e.what());
    }
}

} // namespace eb
