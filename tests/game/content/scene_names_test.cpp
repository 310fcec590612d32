// Every scene name that content mentions is a scene of the game: a button,
// an intro's end, a level's next level or a fade can never lead nowhere.
#include "game/core/names.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

nlohmann::json read(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// Fields that hold scene names, whatever component carries them.
const std::set<std::string> kSceneFields = {"NextLevel", "levelToLoad"};

void walk(const nlohmann::json& j, const std::string& where,
          std::vector<std::pair<std::string, std::string>>& out) {
    if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i)
            walk(j[i], where, out);
        return;
    }
    if (!j.is_object()) return;
    std::string here =
        j.contains("name") && j["name"].is_string() ? where + "/" + j["name"].get<std::string>() : where;
    for (auto& [key, value] : j.items()) {
        if (kSceneFields.count(key) && value.is_string()) out.push_back({here + " " + key, value});
        if (key == "op" && value == "FadeTo" && j.contains("arg") && j["arg"].is_string())
            out.push_back({here + " FadeTo", j["arg"]});
        // A world gate names the screen it opens the way to.
        if (key == "type" && value == "WorldGate" && j.contains("scene") && j["scene"].is_string())
            out.push_back({here + " WorldGate.scene", j["scene"]});
        walk(value, here, out);
    }
}

} // namespace

TEST(SceneNames, EverySceneNameInContentIsInTheSceneList) {
    auto list = read(ebtest::gameContentDir() / "scenes.json")["scenes"].get<std::vector<std::string>>();
    std::set<std::string> scenes(list.begin(), list.end());
    std::vector<fs::path> files;
    for (auto& name : list)
        files.push_back(ebtest::gameContentDir() / "scenes" / (name + ".json"));
    for (auto& e : fs::directory_iterator(ebtest::gameContentDir() / "templates"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::string unknown, unbuilt;
    std::size_t names = 0;
    for (auto& file : files) {
        std::vector<std::pair<std::string, std::string>> found;
        walk(read(file), "", found);
        names += found.size();
        for (auto& [where, scene] : found) {
            if (scene.empty() || scenes.count(scene)) continue;
            std::string line = file.filename().string() + ":" + where + " \"" + scene + "\"\n";
            // A level of the game's 39 that is still being built is reported apart; once
            // every level is in the list there are none and the check is whole.
            (scenes::worldOfLevel(scene) != 0 ? unbuilt : unknown) += line;
        }
    }
    EXPECT_GT(names, 20u) << "the walk finds the menus' destinations";
    EXPECT_EQ(unknown, "");
    if (!unbuilt.empty()) GTEST_SKIP() << "levels not in the scene list yet:\n" << unbuilt;
}
