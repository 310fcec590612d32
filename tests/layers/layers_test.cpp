// The layers hold by the build (private SDL2 and Bullet, a backend chosen at
// link time) and by this check of every include in the tree, which also
// catches headers reachable by path (<GL/...>, <bullet/...>) that no link
// setting can hide.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ebtest {
namespace {

namespace fs = std::filesystem;

// A folder may appear in several rules, and each is tested on its own. The trailing slash keeps a
// prefix such as "game/" from also matching a folder whose name merely begins with "game".
struct Rule {
    const char* folder; // relative to the source root, with a trailing slash
    std::regex forbidden;
    const char* why;
};

// Libraries by what they are, as include patterns.
constexpr const char* kSdl = "SDL";
constexpr const char* kGl = "GL/|GLES|EGL/|KHR/";
constexpr const char* kBullet = "bt|bullet/|LinearMath/|BulletCollision/|BulletDynamics/";
constexpr const char* kOutside = "curl/|pugixml|libav|libsw|httplib|sqlite3|uuid/";
constexpr const char* kPictures = "png\\.h|jpeglib";

// Forbids every project header but those below `allowed` (paths under the
// source root, a folder with its slash or one file), and the `libraries`.
std::regex only(std::initializer_list<const char*> allowed, std::initializer_list<const char*> libraries) {
    std::string keep;
    for (const char* a : allowed) {
        if (!keep.empty()) keep += '|';
        std::string_view path = a;
        for (char c : path) {
            if (c == '.') keep += '\\';
            keep += c;
        }
        if (path.back() != '/') keep += '"';
    }
    std::string forbidden = "^\"(?!(" + keep + "))(platform|game|app|tools)/";
    for (const char* l : libraries)
        forbidden += std::string("|^<(") + l + ")";
    return std::regex(forbidden);
}

// One rule for each folder of the engine and above: what it may include.
// The presentation facilities (render, audio, ui, motion) and scene/ make up
// the scene layer, with no device library; a platform backend (sdl/,
// headless/, a browser's web/) implements what they leave to it and is chosen
// when a program is linked, so nothing above includes one.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = {
        {"platform/core/", only({"platform/core/"}, {kSdl, kGl, kBullet, kOutside}),
         "platform/core stands below the other platform libraries and uses no device library"},
        {"platform/physics/", only({"platform/core/", "platform/physics/"}, {kSdl, kGl}),
         "platform/physics keeps Bullet to itself and knows only the core"},
        {"platform/render/",
         only({"platform/core/", "platform/render/", "platform/scene/"}, {kSdl, kBullet, kOutside}),
         "platform/render draws draw lists with GL, whoever made the window; its components join scene/"},
        {"platform/audio/",
         only({"platform/core/", "platform/audio/", "platform/scene/"}, {kSdl, kGl, kBullet}),
         "platform/audio keeps the mixer's state; the backend's mixer plays it"},
        {"platform/ui/",
         only({"platform/core/", "platform/ui/", "platform/render/", "platform/scene/"},
              {kSdl, kGl, kBullet}),
         "platform/ui lays widgets out into draw lists; pictures are decoded by the backend"},
        {"platform/motion/",
         only({"platform/core/", "platform/motion/", "platform/render/math.hpp", "platform/scene/"},
              {kSdl, kGl, kBullet}),
         "platform/motion animates scene values, on any platform"},
        {"platform/scene/",
         only({"platform/core/", "platform/scene/", "platform/render/", "platform/audio/", "platform/ui/",
               "platform/motion/"},
              {kSdl, kGl, kBullet, kOutside}),
         "platform/scene ties the facilities to the engine; it includes no backend"},
        {"platform/sdl/",
         only({"platform/core/", "platform/sdl/", "platform/render/", "platform/audio/", "platform/ui/",
               "platform/motion/", "platform/scene/"},
              {kBullet, kOutside}),
         "platform/sdl is the desktop backend: SDL and GL under the scene layer's interfaces"},
        {"platform/headless/",
         only({"platform/core/", "platform/headless/", "platform/render/", "platform/audio/", "platform/ui/",
               "platform/scene/"},
              {kSdl, kGl, kBullet, kOutside}),
         "platform/headless is the backend without devices: no SDL, no GL"},
        {"platform/web/",
         only({"platform/core/", "platform/web/", "platform/render/", "platform/audio/", "platform/ui/",
               "platform/motion/", "platform/scene/", "platform/services/"},
              {kSdl, kBullet, kOutside}),
         "platform/web is the browser backend: WebGL and the page's APIs under the scene layer's interfaces"},
        {"platform/services/",
         only({"platform/core/", "platform/services/", "platform/scene/present_system.hpp",
               "platform/ui/ad_overlay.hpp", "platform/ui/picture.hpp"},
              {kSdl, kGl, kBullet}),
         "platform/services use the scene layer's interfaces, never a backend"},
        {"platform/", only({"platform/"}, {}), "platform/ never knows a game class"},
        {"game/",
         only({"platform/core/", "platform/register.hpp", "platform/physics/physics.hpp", "platform/scene/",
               "platform/motion/", "platform/audio/", "platform/ui/layout.hpp", "platform/services/",
               "game/"},
              {kSdl, kGl, kBullet, kOutside}),
         "game/ sees platform types only, never SDL, OpenGL, Bullet, a backend or an outside library"},
        {"app/",
         only({"app/", "game/", "platform/core/", "platform/scene/", "platform/ui/", "platform/physics/",
               "platform/services/"},
              {kSdl, kGl, kBullet, kPictures}),
         "app/ picks its platform by linking one, never by including it"},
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
    // Anchored at the start of the line, so an include behind // is passed over, while blanks
    // around # are allowed. The captured part keeps its brackets or quotes: "  #  include
    // <SDL2/SDL_mixer.h>" yields <SDL2/SDL_mixer.h>, which the <SDL pattern then catches.
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
    std::vector<Violation> out;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, includeLine)) continue;
        std::string target = m[1];
        for (auto& rule : rules()) {
            // rfind with position 0 is a test for "starts with". There is no break after a hit, so
            // one include can be reported once for each rule it breaks.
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
        {"game/player/ball.cpp", "#include \"platform/sdl/window.hpp\"\n", 1},
        {"app/main.cpp", "#include \"platform/headless/frontend.hpp\"\n#include <SDL.h>\n", 2},
        {"platform/scene/components.cpp", "#include \"platform/sdl/window.hpp\"\n", 1},
        {"platform/audio/audio.cpp", "#include <SDL_mixer.h>\n#include \"platform/ui/components.hpp\"\n", 2},
        {"platform/render/renderer.cpp", "#include <SDL.h>\n", 1},
        {"platform/headless/pictures.cpp", "#include <png.h>\n#include <SDL_image.h>\n", 1},
        {"platform/services/vast_ads.cpp", "#include \"platform/render/gl.hpp\"\n", 1},
        {"game/player/ball.cpp", "  #  include <SDL2/SDL_mixer.h>\n", 1},
        {"game/level/x.hpp", "#include <GL/glcorearb.h>\n", 1},
        {"game/level/x.hpp", "#include \"platform/render/gl.hpp\"\n", 1},
        {"game/hazards/x.cpp",
         "#include <btBulletDynamicsCommon.h>\n#include <bullet/LinearMath/btScalar.h>\n", 2},
        {"platform/core/engine.cpp", "#include \"platform/scene/components.hpp\"\n", 1},
        {"platform/core/engine.cpp", "#include \"platform/physics/physics.hpp\"\n", 1},
        // A folder's own rule and the one for all of platform/ both say no.
        {"platform/audio/audio.cpp", "#include \"game/core/game_manager.hpp\"\n", 2},
        {"game/services/AdService.cpp", "#include <curl/curl.h>\n#include <pugixml.hpp>\n", 2},
        {"game/services/x.cpp", "#include <libavformat/avformat.h>\n", 1},
        // Allowed: the components game/ is meant to use, and SDL inside the backend.
        {"game/player/ball.cpp",
         "#include \"platform/physics/physics.hpp\"\n#include \"platform/scene/components.hpp\"\n", 0},
        {"platform/sdl/window.cpp", "#include <SDL.h>\n#include \"platform/render/gl.hpp\"\n", 0},
        {"platform/web/frontend.cpp", "#include <emscripten/html5.h>\n#include \"platform/render/gl.hpp\"\n",
         0},
        {"platform/web/frontend.cpp", "#include <SDL.h>\n#include \"game/core/game_manager.hpp\"\n", 3},
        {"platform/render/gl.hpp", "#include <GL/glcorearb.h>\n", 0},
        {"platform/audio/audio.cpp", "#include \"platform/scene/resources.hpp\"\n", 0},
        {"app/main.cpp", "#include \"platform/scene/window_frontend.hpp\"\n", 0},
        {"platform/services/vast.cpp", "#include <pugixml.hpp>\n", 0},
        {"game/level/x.cpp", "// #include <SDL.h> is not allowed here\n", 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(check(c.path, c.text).size(), c.violations) << c.path << "\n" << c.text;
}

TEST(Layers, NoSourceIncludesAcrossItsLayer) {
    const fs::path root = EB_SOURCE_DIR;
    std::size_t files = 0;
    for (const char* top : {"game", "platform", "app"}) {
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
