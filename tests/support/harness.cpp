/*
 * Sets up a real engine on a temporary data folder for one test, with either scene content the
 * test writes itself or an existing content folder that is only read. Both constructors go through
 * start(), which captures the log, registers types and opens the preferences. Tests then write and
 * load scenes, step frames, and look up objects or log text. Statics are process-wide, so they are
 * reset at both ends of a harness's life.
 */
#include "tests/support/harness.hpp"

#include "game/register.hpp"
#include "generated/source_tree.hpp"
#include "platform/core/files.hpp"
#include "platform/core/statics.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ebtest {

namespace fs = std::filesystem;

fs::path gameContentDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("EB_CONTENT_DIR"); env && *env) return env;
    return eb::build::kSourceContentDir;
}

Harness::Harness(std::function<void(eb::TypeRegistry&)> registerTypes, std::uint64_t seed) {
    content_ = root_.path() / "content";
    data_ = root_.path() / "data";
    fs::create_directories(content_ / "scenes");
    fs::create_directories(content_ / "templates");
    fs::create_directories(data_);
    // The folders exist before the engine is given their paths, and the scene list is written
    // after, because saveSceneList also makes the engine read it.
    start(registerTypes, seed);
    saveSceneList();
}

Harness::Harness(ContentFolder content, std::function<void(eb::TypeRegistry&)> registerTypes,
                 std::uint64_t seed)
    : content_(std::move(content.dir)), data_(root_.path() / "data"), ownContent_(false) {
    // Only the data folder is made here; the content must already hold its settings and scene
    // list, and a failure to read either fails the test.
    fs::create_directories(data_);
    start(registerTypes, seed);
    std::string error;
    EXPECT_TRUE(engine_->loadSettings(error)) << error;
    EXPECT_TRUE(engine_->loadSceneList(error)) << error;
}

void Harness::start(std::function<void(eb::TypeRegistry&)>& registerTypes, std::uint64_t seed) {
    eb::log::setLevel(eb::LogLevel::Off);
    // Capture begins before the engine exists, so messages from its construction and from type
    // registration are kept too.
    eb::log::startCapture();
    engine_ = std::make_unique<eb::Engine>(eb::Engine::Options{content_, data_, seed});
    // An empty function selects the game's own types.
    if (registerTypes)
        registerTypes(engine_->types());
    else
        registerGameTypes(*engine_);
    eb::Statics::resetAll();
    engine_->prefs().open(data_ / "prefs.json");
}

Harness::~Harness() {
    // The engine goes first, while the statics and the log capture its objects may use are still
    // there.
    engine_.reset();
    eb::Statics::resetAll();
    eb::log::stopCapture();
}

void Harness::writable() const {
    if (!ownContent_)
        throw std::logic_error("the harness reads " + content_.string() +
                               " and never writes to it; give test content a Harness of its own");
}

void Harness::writeFile(const std::string& relative, const std::string& text) {
    writable();
    EXPECT_TRUE(eb::writeFileAtomic(content_ / relative, text)) << relative;
}

void Harness::writeTemplate(const std::string& name, const eb::Json& object) {
    writeFile("templates/" + name + ".json", object.dump(1));
    // Templates already loaded are dropped, so one rewritten in the middle of a test is read
    // again.
    engine_->loader().clearTemplates();
}

void Harness::saveSceneList() {
    writeFile("scenes.json", eb::Json{{"scenes", scenes_}}.dump());
    std::string err;
    engine_->loadSceneList(err);
}

void Harness::writeScene(const std::string& name, const eb::Json& scene) {
    writeFile("scenes/" + name + ".json", scene.dump(1));
    // A name is listed once: writing "Level" twice replaces its file but leaves the list alone.
    if (std::find(scenes_.begin(), scenes_.end(), name) == scenes_.end()) {
        scenes_.push_back(name);
        saveSceneList();
    }
}

bool Harness::load(const eb::Json& scene, const std::string& name) {
    writable();
    writeScene(name, scene);
    return engine_->loadSceneNow(name);
}

bool Harness::loadNamed(const std::string& name) {
    return engine_->loadSceneNow(name);
}

void Harness::frames(int n, float dt) {
    for (int i = 0; i < n; ++i)
        engine_->frame(dt);
}

void Harness::pressFrame(float dt) {
    engine_->input().pointerPressed = true;
    engine_->frame(dt);
}

void Harness::seconds(float s, float dt) {
    // The small margin absorbs rounding. Fifty steps of 0.02f add up to just under 1, and without
    // it a wait of one second would run a 51st frame.
    double end = engine_->time().time + s - 1e-6;
    while (engine_->time().time < end)
        engine_->frame(dt);
}

eb::SceneObject* Harness::findAny(const std::string& name) const {
    // Names may repeat; the first in engine order wins, and inactive objects count.
    for (auto& o : engine_->objects())
        if (!o->removed() && o->name() == name) return o.get();
    return nullptr;
}

std::vector<eb::SceneObject*> Harness::findAll(const std::string& name) const {
    std::vector<eb::SceneObject*> out;
    for (auto& o : engine_->objects())
        if (!o->removed() && o->name() == name) out.push_back(o.get());
    return out;
}

eb::SceneObject* Harness::findPath(const std::string& path) const {
    std::string rest = !path.empty() && path.front() == '/' ? path.substr(1) : path;
    auto slash = rest.find('/');
    // "Canvas/Header/Back" gives the root "Canvas" and leaves "Header/Back" for findChild. Without
    // a slash the whole text is the root's name. The first root of that name decides, even if it
    // lacks the child.
    std::string root = rest.substr(0, slash);
    for (auto& o : engine_->objects())
        if (!o->removed() && !o->parent() && o->name() == root)
            return slash == std::string::npos ? o.get() : o->findChild(rest.substr(slash + 1));
    return nullptr;
}

std::string Harness::errors() const {
    std::string s;
    // Covers everything captured since the harness started, so an empty result means no error so
    // far.
    for (auto& l : eb::log::captured())
        if (l.level == eb::LogLevel::Error) s += l.text + "\n";
    return s;
}

std::string Harness::logText() const {
    std::string s;
    for (auto& l : eb::log::captured())
        s += l.text + "\n";
    return s;
}

} // namespace ebtest
