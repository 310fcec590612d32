/*
 * Builds scene objects from JSON scenes and templates. Text is parsed into a Json or a simdjson
 * tree, and both go through the same node-based path: buildSceneOf, buildRoots, then buildObject,
 * which recurses into children and hands components to loadComponent. Object paths are queued in
 * the LoadContext while building and resolved once all the roots of that build exist, so a field
 * can name an object that comes later. Templates are parsed once, tried out and cached by
 * getTemplate. Bad content ends in a ContentError that tells the place.
 */
#include "platform/core/content.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <algorithm>
#include <optional>
#include <simdjson.h>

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

// buildObject refuses a key outside this list, so a new object key must be added here as well as
// read there.
constexpr std::string_view kObjectKeys[] = {"name",  "tag",  "active",   "position",   "rotation",
                                            "scale", "keep", "template", "components", "children"};

} // namespace

// The parser's byte position counts from 1, hence the minus one; 0 is kept as the start of the
// text. The library's own prefix is cut from the message where it is found.
Json ContentLoader::parseText(const std::string& text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string msg = e.what();
        auto p = msg.find("error: ");
        throw ContentError(file + ": " + lineCol(text, e.byte ? e.byte - 1 : 0) + ": malformed JSON (" +
                           (p == std::string::npos ? msg : msg.substr(p + 7)) + ")");
    } catch (const Json::exception& e) {
        // A number too large for any type, for one: refused like malformed JSON.
        std::string msg = e.what();
        // The library's messages open with a bracketed identifier, which is dropped.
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

// A leading slash starts at the root with that name; other paths start at `from`. "/Shop/Ball" is
// the child Ball of the root Shop, and "../Ball" is a sibling of `from`. Names match exactly and
// the first of equal names wins. An empty path gives `from` itself; a missing part, or ".." above
// a root, gives null.
SceneObject* ContentLoader::resolvePath(SceneObject* from, const std::string& path,
                                        const std::vector<SceneObject*>& roots) {
    std::string_view rest = path;
    SceneObject* cur = from;
    if (!rest.empty() && rest[0] == '/') {
        rest.remove_prefix(1);
        auto slash = rest.find('/');
        std::string_view first = rest.substr(0, slash);
        // Cleared so that an unknown root yields null instead of falling back to `from`.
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
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Empty parts are skipped, so "A//B" and a trailing slash work like "A/B".
        if (part == "." || part.empty()) continue;
        if (part == "..") {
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

// ---- parsed trees ----
// The builder reads content through a node: a Json (code, tests, templates)
// or a simdjson element (scene files). An object reads as its members sorted
// by key, the last of equal keys winning, which is how a Json keeps them: both
// trees build the same objects and fail with the same message.

namespace {

// The key is a view into the parsed tree, so the tree must outlive the member.
template <class Node> struct Member {
    std::string_view key;
    Node value;
};

// `list` must be sorted by key without duplicates, because find searches it by halves. The nodes'
// members() functions establish that order.
template <class Node> class Members {
public:
    std::vector<Member<Node>> list;
    const Node* find(std::string_view key) const {
        auto it = std::lower_bound(list.begin(), list.end(), key,
                                   [](const Member<Node>& m, std::string_view k) { return m.key < k; });
        return it != list.end() && it->key == key ? &it->value : nullptr;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
};

// Borrows a Json that must outlive it. string() may be called after isString() has said yes.
struct JsonNode {
    const Json* j;
    bool isObject() const { return j->is_object(); }
    bool isArray() const { return j->is_array(); }
    bool isString() const { return j->is_string(); }
    std::string_view string() const { return j->get_ref<const std::string&>(); }
    // Calls f with the value as a Json, as the field codecs take it.
    template <class F> void asJson(F&& f) const { f(*j); }
    Json json() const { return *j; }
    // Declines each type, so values from a Json go through the field codecs.
    template <class T> bool read(T&) const { return false; }
    std::vector<JsonNode> elements() const {
        std::vector<JsonNode> out;
        out.reserve(j->size());
        for (auto& e : *j)
            out.push_back({&e});
        return out;
    }
    Members<JsonNode> members() const {
        Members<JsonNode> m;
        m.list.reserve(j->size());
        for (auto it = j->begin(); it != j->end(); ++it)
            m.list.push_back({it.key(), {&*it}});
        return m;
    }
};

namespace dom = simdjson::dom;

// Copies an element and all below it into a Json. The unchecked reads are valid because the switch
// has already settled the type. Assigning by key lets the last of equal keys win.
Json toJson(dom::element e) {
    switch (e.type()) {
    case dom::element_type::ARRAY: {
        Json a = Json::array();
        for (dom::element x : dom::array(e))
            a.push_back(toJson(x));
        return a;
    }
    case dom::element_type::OBJECT: {
        Json o = Json::object();
        for (dom::key_value_pair kv : dom::object(e))
            o[std::string(kv.key)] = toJson(kv.value);
        return o;
    }
    case dom::element_type::INT64: {
        // Json keeps whole numbers that are not negative as unsigned.
        const std::int64_t v = e.get_int64().value_unsafe();
        return v >= 0 ? Json(static_cast<std::uint64_t>(v)) : Json(v);
    }
    case dom::element_type::UINT64:
        return e.get_uint64().value_unsafe();
    case dom::element_type::DOUBLE:
        return e.get_double().value_unsafe();
    case dom::element_type::STRING:
        return std::string(e.get_string().value_unsafe());
    case dom::element_type::BOOL:
        return e.get_bool().value_unsafe();
    case dom::element_type::NULL_VALUE:
        break;
    }
    return nullptr;
}

// A light handle into memory owned by the parser, valid as long as the ContentDocument that holds
// it. The overloads of read() avoid building a Json for common fields.
struct DomNode {
    dom::element e;
    bool isObject() const { return e.type() == dom::element_type::OBJECT; }
    bool isArray() const { return e.type() == dom::element_type::ARRAY; }
    bool isString() const { return e.type() == dom::element_type::STRING; }
    std::string_view string() const { return e.get_string().value_unsafe(); }
    template <class F> void asJson(F&& f) const { f(toJson(e)); }
    Json json() const { return toJson(e); }
    // Reads the common kinds in place; false leaves it to the codec, which also words the errors.
    bool read(std::string& v) const {
        if (!isString()) return false;
        v = string();
        return true;
    }
    bool read(bool& v) const { return e.get(v) == simdjson::SUCCESS; }
    // Writes three floats from the address of x, so x, y and z must lie next to each other in
    // Vec3.
    bool read(Vec3& v) const { return floats(&v.x, 3); }
    // A rotation is written as three angles, not as four quaternion components. They go to a
    // temporary first, so a refused list leaves v as it was.
    bool read(Quat& v) const {
        Vec3 deg;
        if (!floats(&deg.x, 3)) return false;
        v = Quat::euler(deg);
        return true;
    }
    // Demands exactly n numbers. When it returns false, out may already be partly written: [1, 2,
    // "x"] stores two values first. The caller then has to use the codec.
    bool floats(float* out, std::size_t n) const {
        dom::array a;
        if (e.get(a) != simdjson::SUCCESS || a.size() != n) return false;
        std::size_t i = 0;
        for (dom::element x : a) {
            // As Json converts: whole numbers from their integer, others from the double.
            switch (x.type()) {
            case dom::element_type::INT64:
                out[i++] = static_cast<float>(x.get_int64().value_unsafe());
                break;
            case dom::element_type::UINT64:
                out[i++] = static_cast<float>(x.get_uint64().value_unsafe());
                break;
            case dom::element_type::DOUBLE:
                out[i++] = static_cast<float>(x.get_double().value_unsafe());
                break;
            default:
                return false;
            }
        }
        return true;
    }
    std::vector<DomNode> elements() const {
        dom::array a(e);
        std::vector<DomNode> out;
        out.reserve(a.size());
        for (dom::element x : a)
            out.push_back({x});
        return out;
    }
    Members<DomNode> members() const {
        dom::object o(e);
        Members<DomNode> m;
        m.list.reserve(o.size());
        for (dom::key_value_pair kv : o)
            m.list.push_back({kv.key, {kv.value}});
        // Objects have a handful of keys: an insertion sort, stable, so that of
        // equal keys the last stays last; then only it is kept.
        for (std::size_t i = 1; i < m.list.size(); ++i)
            for (std::size_t k = i; k > 0 && m.list[k].key < m.list[k - 1].key; --k)
                std::swap(m.list[k], m.list[k - 1]);
        // Running unique backwards keeps the last of each group and packs the survivors at the end
        // of the list; base() is where they start. For a1 a2 b, the tail becomes a2 b and the one
        // leftover in front is erased.
        auto last =
            std::unique(m.list.rbegin(), m.list.rend(),
                        [](const Member<DomNode>& a, const Member<DomNode>& b) { return a.key == b.key; });
        m.list.erase(m.list.begin(), last.base());
        return m;
    }
};

} // namespace

// root points into memory of the parser, so the two must stay together. json is set only when the
// fast parser failed, and root is not to be used then.
struct ContentDocument::Impl {
    dom::parser parser;
    dom::element root;
    // Text the fast parser refuses but Json takes (a byte order mark, a
    // whole number past 64 bits, nesting past its depth limit).
    std::optional<Json> json;
};

// The special members are defined here because unique_ptr needs the complete Impl to destroy it.
ContentDocument::ContentDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ContentDocument::ContentDocument(ContentDocument&&) noexcept = default;
ContentDocument& ContentDocument::operator=(ContentDocument&&) noexcept = default;
ContentDocument::~ContentDocument() = default;

// Parses with simdjson and falls back to Json on any error. The text may go when this returns,
// since the parser keeps its tree and strings in buffers of its own.
ContentDocument ContentDocument::read(const std::filesystem::path& file) {
    std::string error;
    auto text = readFile(file, fileLimit::kContent, &error);
    if (!text) throw ContentError(error);
    auto impl = std::make_unique<Impl>();
    // The parser reads a little past the end: padding, not a copy.
    static_assert(kReadPadding >= simdjson::SIMDJSON_PADDING);
    // The last argument of parse forbids it to copy the text, so the spare capacity has to be in
    // place beforehand.
    text->reserve(text->size() + kReadPadding);
    auto parsed = impl->parser.parse(text->data(), text->size(), false);
    if (parsed.error() == simdjson::SUCCESS)
        impl->root = parsed.value_unsafe();
    else // Json names the error's line and column, or reads what the fast parser does not.
        impl->json = ContentLoader::parseText(*text, file.string());
    return ContentDocument(std::move(impl));
}

// Creates the component by its type name and fills its fields through their codecs. Members come
// sorted by key, so the order in the file has no effect. Fields that are not mentioned keep the
// values create() gave them. The caller must have pushed a place for the component, which gets the
// type name added.
template <class Node> void ContentLoader::loadComponent(SceneObject& obj, Node j, LoadContext& ctx) {
    if (!j.isObject()) ctx.fail("a component must be a JSON object");
    const auto members = j.members();
    const Node* t = members.find("type");
    if (!t || !t->isString()) ctx.fail("a component needs a \"type\" string");
    const std::string_view type = t->string();
    const TypeInfo* info = engine.types().find(type);
    if (!info) ctx.fail("unknown component type \"" + std::string(type) + "\"");
    ctx.where.back() += " (" + info->name + ")";
    auto comp = info->create();
    // Fields load before the component joins the object, so a failure leaves nothing behind.
    comp->owner_ = &obj;
    for (auto& [key, val] : members.list) {
        if (key == "type") continue;
        if (key == "enabled") {
            if (!comp->isBehaviour()) ctx.fail("\"enabled\" applies to behaviours only");
            ctx.where.emplace_back("enabled");
            val.asJson([&](const Json& v) {
                FieldCodec<bool>::load(static_cast<Behaviour&>(*comp).enabled, v, ctx);
            });
            ctx.where.pop_back();
            continue;
        }
        const FieldInfo* f = info->field(key);
        if (!f) ctx.fail("unknown field \"" + std::string(key) + "\" of " + info->name);
        ctx.where.emplace_back(key);
        val.asJson([&](const Json& v) { f->load(*comp, v, ctx); });
        ctx.where.pop_back();
    }
    // This moves the pointer, not the component. Queued object paths hold addresses of its fields,
    // so it has to stay where it is.
    obj.addComponent(std::move(comp), info);
}

// Builds one object with its components and children and returns it. `built` receives the owning
// pointers of the whole subtree, while a parent links its children by raw pointers, so `built`
// must keep them alive. Keys are checked before anything is created.
template <class Node>
std::shared_ptr<SceneObject> ContentLoader::buildObject(Node j, SceneObject* parent, LoadContext& ctx,
                                                        std::vector<std::shared_ptr<SceneObject>>& built) {
    if (!j.isObject()) ctx.fail("an object must be a JSON object");
    // Counts the depth in the loader, not in the context, so it carries on through templates: an
    // instance at depth 3 builds its template's root at depth 4. The destructor restores the count
    // when an exception leaves the function too.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(depth_);
    if (depth_ > kMaxDepth) ctx.fail("objects nest more than " + std::to_string(kMaxDepth) + " deep");
    const auto members = j.members();
    for (auto& m : members.list)
        if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), m.key) == std::end(kObjectKeys))
            ctx.fail("unknown object key \"" + std::string(m.key) + "\"");

    std::shared_ptr<SceneObject> obj;
    if (const Node* t = members.find("template")) {
        // An instance of a template, with its placement and name overridden.
        if (!t->isString()) ctx.fail("\"template\" must be a template name");
        TemplateRef tr;
        try {
            tr = getTemplate(std::string(t->string()));
        } catch (const ContentError& e) {
            // Raised again through the context, so the message also tells which instance asked for
            // the template.
            ctx.fail(e.what());
        }
        std::vector<std::shared_ptr<SceneObject>> sub;
        // buildOne uses a context of its own and resolves the template's paths before returning.
        // They therefore see the template's root as the only root, under its original name and
        // still without a parent.
        obj = buildOne(tr.data->root, tr.data->file, sub);
        built.insert(built.end(), sub.begin(), sub.end());
        if (members.contains("components") || members.contains("children"))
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
    // A missing key leaves the target alone, which keeps the default or, for an instance, the
    // template's value. The direct read is tried first; if it declines, the codec loads the value
    // or reports the error under this key.
    auto field = [&](const char* key, auto& target) {
        if (const Node* it = members.find(key)) {
            if (it->read(target)) return;
            ctx.where.emplace_back(key);
            it->asJson(
                [&](const Json& v) { FieldCodec<std::decay_t<decltype(target)>>::load(target, v, ctx); });
            ctx.where.pop_back();
        }
    };
    // The name is loaded first so that later errors can show it, as in: objects[0] "Ball".
    field("name", obj->name_);
    field("tag", obj->tag_);
    // A reference into ctx.where, which a later push may move in memory. It must not be used after
    // the next call of field().
    auto& place = ctx.where.back();
    place += " \"";
    place += obj->name_;
    place += '"';
    field("active", obj->activeSelf_);
    field("keep", obj->keep_);
    field("position", obj->localPosition_);
    field("rotation", obj->localRotation_);
    field("scale", obj->localScale_);

    if (const Node* it = members.find("components")) {
        if (!it->isArray()) ctx.fail("\"components\" must be a list");
        // Object paths in component fields start from ctx.object, so it points at this object
        // while its components load and is then put back.
        SceneObject* saved = ctx.object;
        ctx.object = obj.get();
        const auto list = it->elements();
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.where.push_back("components" + indexLabel(i));
            loadComponent(*obj, list[i], ctx);
            ctx.where.pop_back();
        }
        ctx.object = saved;
    }
    if (const Node* it = members.find("children")) {
        if (!it->isArray()) ctx.fail("\"children\" must be a list");
        const auto list = it->elements();
        for (std::size_t i = 0; i < list.size(); ++i) {
            ctx.where.push_back("children" + indexLabel(i));
            // Children share the context, so their paths are queued with the rest and can reach
            // any object of the same document.
            buildObject(list[i], obj.get(), ctx, built);
            ctx.where.pop_back();
        }
    }
    return obj;
}

// Builds each root, then runs the queued path lookups. A failure throws and leaves what was made
// so far in `built`, so the caller must discard it.
template <class Node>
void ContentLoader::buildRoots(Node objects, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& built,
                               std::vector<SceneObject*>& roots) {
    LoadContext ctx;
    ctx.file = file;
    ctx.assets = &engine.assets();
    // Holds `roots` by reference: the lookups run later and must see the complete list.
    ctx.resolve = [&roots](SceneObject* from, const std::string& path) {
        return resolvePath(from, path, roots);
    };
    if (!objects.isArray()) throw ContentError(file + ": \"objects\" must be a list");
    const auto list = objects.elements();
    built.reserve(built.size() + list.size());
    roots.reserve(roots.size() + list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        ctx.where = {"objects" + indexLabel(i)};
        auto o = buildObject(list[i], nullptr, ctx, built);
        roots.push_back(o.get());
    }
    ctx.where.clear();
    // Must run before ctx goes out of scope, because the queued functions keep a pointer to it.
    // Each carries its own place for errors, so the cleared list is not missed.
    for (auto& d : ctx.deferred)
        d();
}

void ContentLoader::build(const Json& objects, const std::string& file,
                          std::vector<std::shared_ptr<SceneObject>>& built,
                          std::vector<SceneObject*>& roots) {
    buildRoots(JsonNode{&objects}, file, built, roots);
}

// Settings are filled in before the objects are built. A scene without settings gets an empty
// object, but an explicit null is refused. A scene without objects is valid and builds nothing;
// "name" is accepted and not read.
template <class Node>
void ContentLoader::buildSceneOf(Node scene, const std::string& file,
                                 std::vector<std::shared_ptr<SceneObject>>& built, Json& settings) {
    if (!scene.isObject()) throw ContentError(file + ": a scene must be a JSON object");
    const auto members = scene.members();
    for (auto& m : members.list)
        if (m.key != "objects" && m.key != "settings" && m.key != "name")
            throw ContentError(file + ": unknown scene key \"" + std::string(m.key) + "\"");
    const Node* s = members.find("settings");
    settings = s ? s->json() : Json::object();
    if (!settings.is_object()) throw ContentError(file + ": \"settings\" must be an object");
    std::vector<SceneObject*> roots;
    static const Json kNoObjects = Json::array();
    if (const Node* objects = members.find("objects"))
        buildRoots(*objects, file, built, roots);
    else
        buildRoots(JsonNode{&kNoObjects}, file, built, roots);
}

void ContentLoader::buildScene(const Json& scene, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& built, Json& settings) {
    buildSceneOf(JsonNode{&scene}, file, built, settings);
}

void ContentLoader::buildScene(const ContentDocument& scene, const std::string& file,
                               std::vector<std::shared_ptr<SceneObject>>& built, Json& settings) {
    const auto& impl = scene.impl();
    // Picks the tree that ContentDocument::read filled in.
    if (impl.json)
        buildSceneOf(JsonNode{&*impl.json}, file, built, settings);
    else
        buildSceneOf(DomNode{impl.root}, file, built, settings);
}

// Builds a single object as the only root of its own context. The result is both returned and,
// with its children, added to `built`.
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
    auto o = buildObject(JsonNode{&object}, nullptr, ctx, built);
    // Added before the queued lookups run, so that a path such as "/Ball" can find the root
    // itself.
    roots.push_back(o.get());
    ctx.where.clear();
    for (auto& d : ctx.deferred)
        d();
    return o;
}

// Returns the cached template or loads it. Names may contain folders, so "balls/red" reads
// balls/red.json under the templates folder, but a leading slash or ".." is refused.
TemplateRef ContentLoader::getTemplate(const std::string& name) {
    if (auto it = templates_.find(name); it != templates_.end()) return {it->second, name};
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
        throw ContentError("bad template name \"" + name + "\"");
    // Names still being tried out are on this list and not yet in the cache. If A contains B and B
    // contains A, the second request for A stops here instead of recursing without end.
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
        // The trial objects are dropped at the end of this block; what is kept is the parsed JSON.
        std::vector<std::shared_ptr<SceneObject>> scratch;
        buildOne(data->root, data->file, scratch);
    } catch (...) {
        loadingTemplates_.pop_back();
        throw;
    }
    loadingTemplates_.pop_back();
    // Cached after the trial has succeeded, so a failed template is read again at the next
    // request.
    templates_[name] = data;
    return {data, name};
}

// ---- LoadContext and codecs ----

std::string LoadContext::place() const {
    // Gives text such as: file: objects[2] / components[0] (Type). With an empty list it is the
    // file alone.
    std::string s = file;
    for (std::size_t i = 0; i < where.size(); ++i)
        s += (i == 0 ? ": " : " / ") + where[i];
    return s;
}

// Always throws. Callers depend on that and go on without a return, for example using a pointer
// they have just tested.
void LoadContext::fail(const std::string& what) const {
    throw ContentError(place() + ": " + what);
}

// Wording for error messages. Signed and unsigned integers read the same, as the difference means
// nothing to someone editing content.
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

// The length must match exactly, and whole numbers are accepted as well. Elements before a bad one
// have already been written when this fails.
void loadFloats(float* out, std::size_t n, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != n) ctx.fail("expected a list of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) ctx.fail("expected a list of " + std::to_string(n) + " numbers");
        out[i] = j[i].get<float>();
    }
}

// Takes hex text or a list. "#ff8000" gives 1, 128/255 (about 0.502), 0 and, with no fourth pair,
// alpha 1. List values are taken as they are, without scaling or clamping.
void FieldCodec<Color>::load(Color& v, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
            s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        // Setting bit 0x20 turns a capital letter into a small one, so F and f both give 15. The
        // check above has already ruled out other characters.
        auto digit = [&](std::size_t i) {
            const char c = s[i];
            return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        };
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

// A null clears the target at once; a string is queued until the objects exist. The start object,
// path and place are copied now because the context moves on, while the context itself is kept by
// pointer and must still exist when the queue runs.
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
    LoadContext* c = &ctx;
    ctx.deferred.push_back([=] {
        SceneObject* o = c->resolve(from, path);
        if (!o) throw ContentError(place + ": no object at path \"" + path + "\"");
        apply(o, place, path);
    });
}

void FieldCodec<Ref<SceneObject>>::load(Ref<SceneObject>& v, const Json& j, LoadContext& ctx) {
    // The queued function writes through this address, so v must not move before the queue has
    // run.
    Ref<SceneObject>* target = &v;
    deferObjectPath(
        j, ctx, [target] { *target = nullptr; },
        [target](SceneObject* o, const std::string&, const std::string&) { *target = o; });
}

// Runs the operation on the first component whose type name matches; later ones of that type are
// not tried. A missing target, no matching component or a thrown exception all give false.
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

// Keys, component type and operation are checked at once, so a misspelt operation fails at load.
// Whether the target object has that component can be checked only when its path is resolved.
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
    // The presence of the key decides, not its content: an empty "arg" still selects the
    // operations that take a string.
    v.hasArg = j.contains("arg");
    v.arg = str("arg", false);
    const TypeInfo* info = Engine::current().types().find(v.component);
    if (!info) ctx.fail("unknown component type \"" + v.component + "\" in binding");
    if (v.hasArg ? !info->stringOps.count(v.op) : !info->ops.count(v.op))
        ctx.fail(v.component + " has no operation \"" + v.op + "\"" + (v.hasArg ? " taking a string" : ""));
    Binding* target = &v;
    std::string component = v.component;
    // The path is wrapped as a JSON string, so the null case cannot occur and the clear function
    // is empty.
    deferObjectPath(
        Json(path), ctx, [] {},
        [target, component](SceneObject* o, const std::string& place, const std::string& p) {
            bool found = false;
            for (auto& comp : o->components())
                if (comp->typeInfo() && comp->typeInfo()->name == component) found = true;
            if (!found) throw ContentError(place + ": object \"" + p + "\" has no " + component);
            target->target = o;
        });
}

Json FieldCodec<Binding>::save(const Binding& v) {
    Json j{{"target", savePath(v.target.get())}, {"component", v.component}, {"op", v.op}};
    // Written only when it was given, so that loading looks the operation up in the same table
    // again.
    if (v.hasArg) j["arg"] = v.arg;
    return j;
}

// Walks up to the root, putting each name in front: "/Ball" becomes "/Shop/Ball". The result has
// the absolute form that resolvePath takes.
std::string objectPath(const SceneObject& o) {
    std::string path;
    for (const SceneObject* p = &o; p; p = p->parent())
        path.insert(0, "/" + p->name());
    return path;
}

// Loaded at once instead of queued, as a template comes from its own file and needs no other
// object of the scene. Null gives an empty reference.
void FieldCodec<TemplateRef>::load(TemplateRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("expected a template name, got " + jsonKind(j));
    try {
        v = Engine::current().loader().getTemplate(j.get<std::string>());
    } catch (const ContentError& e) {
        ctx.fail(e.what());
    }
}

} // namespace eb
