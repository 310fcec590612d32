#include "tests/support/harness.hpp"

#include "game/register.hpp"
#include "platform/core/files.hpp"
#include "platform/core/statics.hpp"

#include <atomic>
#include <unistd.h>

namespace ebtest {

namespace fs = std::filesystem;

Harness::Harness(std::function<void(eb::TypeRegistry&)> registerTypes, std::uint64_t seed) {
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("eb_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    content_ = root_ / "content";
    data_ = root_ / "data";
    fs::create_directories(content_ / "scenes");
    fs::create_directories(content_ / "templates");
    fs::create_directories(data_);
    eb::log::setLevel(eb::LogLevel::Off);
    eb::log::startCapture();
    engine_ = std::make_unique<eb::Engine>(eb::Engine::Options{content_, data_, seed});
    if (registerTypes)
        registerTypes(engine_->types());
    else
        registerGameTypes(*engine_);
    eb::Statics::resetAll();
    engine_->prefs().open(data_ / "prefs.json");
    saveSceneList();
}

Harness::~Harness() {
    engine_.reset();
    eb::Statics::resetAll();
    eb::log::stopCapture();
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Harness::writeFile(const std::string& relative, const std::string& text) {
    eb::writeFileAtomic(content_ / relative, text);
}

void Harness::writeTemplate(const std::string& name, const eb::Json& object) {
    writeFile("templates/" + name + ".json", object.dump(1));
    engine_->loader().clearTemplates();
}

void Harness::saveSceneList() {
    writeFile("scenes.json", eb::Json{{"scenes", scenes_}}.dump());
    std::string err;
    engine_->loadSceneList(err);
}

void Harness::writeScene(const std::string& name, const eb::Json& scene) {
    writeFile("scenes/" + name + ".json", scene.dump(1));
    if (std::find(scenes_.begin(), scenes_.end(), name) == scenes_.end()) {
        scenes_.push_back(name);
        saveSceneList();
    }
}

bool Harness::load(const eb::Json& scene, const std::string& name) {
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
    double end = engine_->time().time + s - 1e-6;
    while (engine_->time().time < end)
        engine_->frame(dt);
}

std::string Harness::logText() const {
    std::string s;
    for (auto& l : eb::log::captured())
        s += l.text + "\n";
    return s;
}

} // namespace ebtest
