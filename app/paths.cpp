/*
 * Works out the folders the game reads from and writes to. content() tries candidates in a fixed
 * order, from the caller's own choice down to the current directory. dataHome() and cacheHome()
 * both build on xdgBase() and fall back to a folder under the current directory when it returns an
 * empty path.
 */
#include "app/paths.hpp"

#include "generated/source_tree.hpp"
#include "platform/core/install_layout.hpp"

#include <cstdlib>

namespace fs = std::filesystem;

namespace eb::paths {

fs::path programDir() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : p.parent_path();
}

fs::path content(const fs::path& given) {
    if (!given.empty()) return given;
    if (const char* env = std::getenv("EB_CONTENT_DIR"); env && *env) return env;
    fs::path dir = programDir();
    if (fs::path installed = (dir / install_layout::kContentFromPrograms).lexically_normal();
        fs::exists(installed / "scenes.json"))
        return installed;
    // Four folders are tried, the program's own and three above it: from /src/build/app that is
    // /src/build/app, /src/build, /src and /.
    for (int up = 0; up < 4; ++up) {
        if (fs::exists(dir / "content" / "scenes.json")) return dir / "content";
        dir = dir.parent_path();
    }
    if (fs::exists(fs::current_path() / "content" / "scenes.json")) return fs::current_path() / "content";
    // A build folder outside the source tree: the content it was configured from.
    if (fs::exists(fs::path(build::kSourceContentDir) / "scenes.json")) return build::kSourceContentDir;
    return fs::current_path() / "content";
}

fs::path xdgBase(const char* variable, const char* fallback) {
    // An empty variable is not an absolute path, so it falls through to HOME just as an unset one
    // does.
    if (const char* v = std::getenv(variable); v && fs::path(v).is_absolute()) return v;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback;
    return {};
}

fs::path dataHome() {
    fs::path base = xdgBase("XDG_DATA_HOME", ".local/share");
    return base.empty() ? fs::current_path() / "emberball-data" : base / "emberball";
}

fs::path cacheHome() {
    fs::path base = xdgBase("XDG_CACHE_HOME", ".cache");
    return base.empty() ? fs::current_path() / "emberball-cache" : base / "emberball";
}

} // namespace eb::paths
