// The layers hold by the build (private SDL2 and Bullet) and by this check of
// every include in the tree, which also catches headers reachable by path
// (<GL/...>, <bullet/...>) that no link setting can hide.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace ebtest {
namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* folder; // relative to the source root, with a trailing slash
    std::regex forbidden;
    const char* why;
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = {
        {"game/",
         std::regex(
             R"(^(<(SDL|GL/|GLES|EGL/|KHR/|bt|bullet/|LinearMath/|BulletCollision/|BulletDynamics/)|"platform/render/gl\.hpp"))"),
         "game/ sees platform types only, never SDL, OpenGL or Bullet"},
        {"game/", std::regex(R"(^<(curl/|pugixml|libav|libsw|httplib|sqlite3))"),
         "game/ reaches the outside services through their interfaces only"},
        {"platform/core/", std::regex(R"(^"platform/(render|audio|ui|motion|scene|sdl|physics|services)/)"),
         "platform/core stands below the other platform libraries"},
        {"platform/core/", std::regex(R"(^<(SDL|GL/|bt|bullet/))"), "platform/core uses no device library"},
        {"platform/", std::regex(R"(^"game/)"), "platform/ never knows a game class"},
    };
    return all;
}

struct Violation {
    std::string where; // file:line
    std::string include;
    const char* why;
};

// Every include of one source file that breaks a rule for its folder.
std::vector<Violation> check(const std::string& relativePath, const std::string& text) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
    std::vector<Violation> out;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, includeLine)) continue;
        std::string target = m[1];
        for (auto& rule : rules()) {
            if (relativePath.rfind(rule.folder, 0) == 0 && std::regex_search(target, rule.forbidden))
                out.push_back({relativePath + ":" + std::to_string(number), target, rule.why});
        }
    }
    return out;
}

TEST(Layers, CheckCatchesForbiddenIncludes) {
    struct Case {
        const char* path;
        const char* text;
        std::size_t violations;
    };
    const Case cases[] = {
        {"game/player/ball.cpp", "#include <SDL.h>\n", 1},
        {"game/player/ball.cpp", "  #  include <SDL2/SDL_mixer.h>\n", 1},
        {"game/level/x.hpp", "#include <GL/glcorearb.h>\n", 1},
        {"game/level/x.hpp", "#include \"platform/render/gl.hpp\"\n", 1},
        {"game/hazards/x.cpp",
         "#include <btBulletDynamicsCommon.h>\n#include <bullet/LinearMath/btScalar.h>\n", 2},
        {"platform/core/engine.cpp", "#include \"platform/scene/components.hpp\"\n", 1},
        {"platform/core/engine.cpp", "#include \"platform/physics/physics.hpp\"\n", 1},
        {"platform/audio/audio.cpp", "#include \"game/core/game_manager.hpp\"\n", 1},
        {"game/services/AdService.cpp", "#include <curl/curl.h>\n#include <pugixml.hpp>\n", 2},
        {"game/services/x.cpp", "#include <libavformat/avformat.h>\n", 1},
        // Allowed: the components game/ is meant to use, and SDL inside the backend.
        {"game/player/ball.cpp",
         "#include \"platform/physics/physics.hpp\"\n#include \"platform/scene/components.hpp\"\n", 0},
        {"platform/sdl/window.cpp", "#include <SDL.h>\n#include \"platform/render/gl.hpp\"\n", 0},
        {"app/window.cpp", "#include <SDL.h>\n", 0},
        {"platform/services/vast.cpp", "#include <pugixml.hpp>\n", 0},
        {"game/level/x.cpp", "// #include <SDL.h> is not allowed here\n", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(check(c.path, c.text).size(), c.violations) << c.path << "\n" << c.text;
}

TEST(Layers, NoSourceIncludesAcrossItsLayer) {
    const fs::path root = EB_SOURCE_DIR;
    std::size_t files = 0;
    for (const char* top : {"game", "platform"}) {
        for (auto& entry : fs::recursive_directory_iterator(root / top)) {
            auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            for (auto& v : check(fs::relative(entry.path(), root).generic_string(), text.str()))
                ADD_FAILURE() << v.where << ": " << v.include << " (" << v.why << ")";
        }
    }
    EXPECT_GT(files, 50u) << "the source tree was not found under " << root;
}

} // namespace
} // namespace ebtest
