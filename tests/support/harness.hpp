#pragma once
// Scene-test harness: a fresh engine with content written from the test,
// frames run with a fixed frame time, presses injected, log captured.
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace ebtest {

class Harness {
public:
    // `registerTypes` adds the component types the test needs; by default
    // every type the game registers.
    explicit Harness(std::function<void(eb::TypeRegistry&)> registerTypes = {}, std::uint64_t seed = 1);
    ~Harness();

    eb::Engine& engine() { return *engine_; }
    const std::filesystem::path& contentDir() const { return content_; }
    const std::filesystem::path& dataDir() const { return data_; }

    void writeTemplate(const std::string& name, const eb::Json& object);
    // Adds (or replaces) a scene in the scene list.
    void writeScene(const std::string& name, const eb::Json& scene);
    void writeFile(const std::string& relative, const std::string& text);
    // Loads a scene given inline, named "Test" unless the name is given.
    bool load(const eb::Json& scene, const std::string& name = "Test");
    bool loadNamed(const std::string& name);

    void frames(int n, float dt = 1.0f / 60.0f);
    // One frame with a pointer press.
    void pressFrame(float dt = 1.0f / 60.0f);
    // Runs frames until `seconds` of game time have passed.
    void seconds(float s, float dt = 1.0f / 60.0f);

    eb::SceneObject* find(const std::string& name) const { return engine_->findByName(name); }
    template <class T> T* get(const std::string& objectName) const {
        auto* o = find(objectName);
        return o ? o->get<T>() : nullptr;
    }
    int logCount(const std::string& line) const { return eb::log::count(line); }
    bool logged(const std::string& line) const { return eb::log::contains(line); }
    std::string logText() const;

private:
    void saveSceneList();
    std::filesystem::path root_, content_, data_;
    std::vector<std::string> scenes_;
    std::unique_ptr<eb::Engine> engine_;
};

} // namespace ebtest
