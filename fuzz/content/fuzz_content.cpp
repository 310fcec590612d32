// libFuzzer target: a scene and a template from bytes. Loading must refuse bad
// content with a message (never crash, hang or leak), and whatever loads must
// live through a frame.
#include "platform/core/content.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Memory-backed when the machine has it: the readers flush with fsync, which
// on a disk would make every run wait for it.
inline std::filesystem::path scratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

namespace {

// A component with a field of every kind content can set.
struct Everything : eb::Behaviour {
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    eb::Vec3 v;
    eb::Color c;
    std::vector<int> ints;
    std::vector<std::string> strings;
    eb::Ref<eb::SceneObject> other;
    eb::Ref<Everything> sibling;
    eb::TemplateRef spawn;
    int spawned = 0;
    void update() override {
        if (spawn && spawned++ < 3) eb::engine().spawn(spawn, {0, 0, 0}, {});
    }
    void Ping() {}
    void Say(const std::string&) {}
    static void reflect(eb::TypeBuilder<Everything>& t) {
        t.field("i", &Everything::i)
            .field("f", &Everything::f)
            .field("b", &Everything::b)
            .field("s", &Everything::s)
            .field("v", &Everything::v)
            .field("c", &Everything::c)
            .field("ints", &Everything::ints)
            .field("strings", &Everything::strings)
            .field("other", &Everything::other)
            .field("sibling", &Everything::sibling)
            .field("spawn", &Everything::spawn)
            .op("Ping", &Everything::Ping)
            .op("Say", &Everything::Say);
    }
};

struct World {
    std::filesystem::path root;
    std::unique_ptr<eb::Engine> engine;
    World() {
        root = scratchRoot() / ("eb_fuzz_content_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "content" / "templates");
        std::filesystem::create_directories(root / "data");
        eb::log::setLevel(eb::LogLevel::Off);
        engine = std::make_unique<eb::Engine>(eb::Engine::Options{root / "content", root / "data", 1});
        engine->types().add<Everything>("Everything");
        engine->setSceneList({{"Fuzz", root / "content" / "Fuzz.json"}});
    }
    ~World() {
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    eb::Engine& e = *world.engine;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The bytes as a scene.
    eb::Json scene;
    try {
        scene = eb::ContentLoader::parseText(text, "Fuzz.json");
    } catch (const eb::ContentError&) {
        scene = nullptr;
    }
    if (!scene.is_null() && e.loadSceneFromJson(scene, "Fuzz", 0, "Fuzz.json")) e.frame(1.0f / 60.0f);

    // The bytes as a template, placed by a scene.
    std::ofstream(world.root / "content" / "templates" / "T.json", std::ios::binary | std::ios::trunc)
        << text;
    e.loader().clearTemplates();
    eb::Json placing = {{"objects", {{{"template", "T"}, {"name", "Placed"}}}}};
    if (e.loadSceneFromJson(placing, "Fuzz", 0, "Fuzz.json")) e.frame(1.0f / 60.0f);
    e.loadSceneFromJson(eb::Json{{"objects", eb::Json::array()}}, "Fuzz", 0, "Fuzz.json");
    return 0;
}
