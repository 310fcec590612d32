#pragma once
// Scene-test harness: a fresh engine with content written from the test (or
// the game's own content folder), frames run with a fixed frame time, presses
// injected, log captured. All test support lives in namespace ebtest.
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ebtest {

// The game's content folder: $EB_CONTENT_DIR, or content/ of the source tree
// the build was configured from, wherever the build folder is.
std::filesystem::path gameContentDir();

// An existing content folder for a Harness to read:
//   Harness h(ContentFolder::game());
struct ContentFolder {
    explicit ContentFolder(std::filesystem::path d) : dir(std::move(d)) {}
    static ContentFolder game() { return ContentFolder(gameContentDir()); }
    std::filesystem::path dir;
};

class Harness {
public:
    // `registerTypes` adds the component types the test needs; by default
    // every type the game registers.
    explicit Harness(std::function<void(eb::TypeRegistry&)> registerTypes = {}, std::uint64_t seed = 1);
    // Runs on an existing content folder: its settings and scene list are
    // loaded (a failure fails the test), and it is never written to, so the
    // write* and load(Json) calls throw. Data still goes to a fresh folder.
    explicit Harness(ContentFolder content, std::function<void(eb::TypeRegistry&)> registerTypes = {},
                     std::uint64_t seed = 1);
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

    // The first active object of that name.
    eb::SceneObject* find(const std::string& name) const { return engine_->findByName(name); }
    // The first object of that name still in the scene, active or not
    // (pending removals included).
    eb::SceneObject* findAny(const std::string& name) const;
    // Every such object, in scene order.
    std::vector<eb::SceneObject*> findAll(const std::string& name) const;
    // "/Root/Child/Grandchild" (the leading slash is optional), active or not.
    eb::SceneObject* findPath(const std::string& path) const;
    template <class T> T* get(const std::string& objectName) const {
        auto* o = find(objectName);
        return o ? o->get<T>() : nullptr;
    }
    int logCount(const std::string& line) const { return eb::log::count(line); }
    bool logged(const std::string& line) const { return eb::log::contains(line); }
    std::string logText() const;
    // The captured error lines only, one a line; "" when none was logged.
    std::string errors() const;

private:
    void saveSceneList();
    void start(std::function<void(eb::TypeRegistry&)>& registerTypes, std::uint64_t seed);
    void writable() const;
    TempDir root_{"harness"};
    std::filesystem::path content_, data_;
    bool ownContent_ = true;
    std::vector<std::string> scenes_;
    std::unique_ptr<eb::Engine> engine_;
};

} // namespace ebtest
