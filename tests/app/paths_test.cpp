// Where the game keeps its files: the XDG base directories, whose relative
// values are ignored.
#include "app/paths.hpp"
#include "tests/support/game_process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/windowed_child.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string before the change, because setenv and unsetenv may
    // invalidate the pointer getenv returned. A null value clears the variable for the scope.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is cleared again, not left behind as an empty string.
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // A copy would restore the old value a second time, at the end of its own scope.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Just the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* name_;
    // No value means the variable was not set, which differs from its being set to "".
    std::optional<std::string> old_;
};

TEST(Paths, DataAndCacheFollowXdgAndIgnoreRelativeValues) {
    struct Case {
        const char* xdg; // the value of XDG_DATA_HOME and XDG_CACHE_HOME; null: unset
        const char* data;
        const char* cache;
    } cases[] = {
        {nullptr, "/home/p/.local/share/emberball", "/home/p/.cache/emberball"},
        {"/x", "/x/emberball", "/x/emberball"},
        {"", "/home/p/.local/share/emberball", "/home/p/.cache/emberball"},
        {"relative/dir", "/home/p/.local/share/emberball", "/home/p/.cache/emberball"},
        {"./x", "/home/p/.local/share/emberball", "/home/p/.cache/emberball"},
    };
    // A fixed home makes the default folders in the table predictable on any machine.
    EnvVar home("HOME", "/home/p");
    for (const Case& c : cases) {
        // Made inside the loop, so both variables return to their former state before the next
        // case changes them.
        EnvVar data("XDG_DATA_HOME", c.xdg), cache("XDG_CACHE_HOME", c.xdg);
        // A std::string can't be built from a null pointer, so the unset case gets a printable
        // name.
        std::string given = c.xdg ? c.xdg : "(unset)";
        EXPECT_EQ(eb::paths::dataHome(), c.data) << given;
        EXPECT_EQ(eb::paths::cacheHome(), c.cache) << given;
    }
}

TEST(Paths, WithoutHomeTheFilesStayInTheCurrentFolder) {
    // The relative "rel" counts as no value, so the data folder takes the same fallback as the
    // unset cache folder.
    EnvVar home("HOME", nullptr), data("XDG_DATA_HOME", "rel"), cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(eb::paths::dataHome(), std::filesystem::current_path() / "emberball-data");
    EXPECT_EQ(eb::paths::cacheHome(), std::filesystem::current_path() / "emberball-cache");
}

TEST(Paths, CompiledShadersGoToTheCacheNotTheDataFolder) {
    ebtest::TempDir home("xdg");
    auto data = home.path() / "data", cache = home.path() / "cache";
    // No --data-dir is passed, so the child has to find its folders from the two XDG variables.
    ebtest::GameProcess game({"/usr/bin/env", "XDG_DATA_HOME=" + data.string(),
                              "XDG_CACHE_HOME=" + cache.string(), ebtest::windowedChildAsanOptions(),
                              EB_EMBERBALL_EXE, "--frames", "2", "--scene", "Level 1"});
    ASSERT_TRUE(game.started());
    int status = game.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << game.output();
    // Finding the preferences first proves that the run used this data folder, which gives the
    // missing cache folder below its meaning.
    EXPECT_TRUE(std::filesystem::exists(data / "emberball" / "prefs.json")) << game.output();
    EXPECT_FALSE(std::filesystem::exists(data / "emberball" / "cache"));
    if (game.output().find("running headless") != std::string::npos) GTEST_SKIP() << "no GL here";
    // This check also has to precede is_empty, which throws for a folder that does not exist.
    if (!std::filesystem::is_directory(cache / "emberball" / "shaders"))
        GTEST_SKIP() << "this driver hands out no program binaries";
    EXPECT_FALSE(std::filesystem::is_empty(cache / "emberball" / "shaders"));
}

} // namespace
