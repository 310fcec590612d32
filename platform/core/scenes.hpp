#pragma once
// The scene list (build order, content/scenes.json), the game's settings
// (content/settings.json), which scene runs and which load was asked for.
// The engine does the loading itself; this keeps the names and indices.
#include "platform/core/reflect.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

struct SceneEntry {
    std::string name;
    std::filesystem::path file;
};

class SceneManager {
public:
    explicit SceneManager(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

    bool loadSettings(std::string& error);
    // A string setting; a missing one logs a warning and reads as `def`.
    std::string setting(std::string_view key, const std::string& def) const;
    Json& settings() { return settings_; }

    bool loadSceneList(std::string& error);
    void setSceneList(std::vector<SceneEntry> list) { list_ = std::move(list); }
    const std::vector<SceneEntry>& sceneList() const { return list_; }
    int buildIndexOf(std::string_view name) const;
    // The listed scene of that name; null (logged) when it is not listed.
    const SceneEntry* listed(std::string_view name) const;

    // A load asked for during the frame, done at its end. False (logged) when unknown.
    bool request(std::string_view name);
    bool request(int buildIndex);
    bool pending() const { return pending_.has_value(); }
    std::optional<std::string> takeRequest() { return std::exchange(pending_, std::nullopt); }
    void cancelRequest() { pending_.reset(); }

    // The running scene.
    void entered(std::string name, int buildIndex, Json settings);
    const std::string& name() const { return name_; }
    int buildIndex() const { return index_; }
    const Json& sceneSettings() const { return sceneSettings_; }

private:
    std::filesystem::path contentDir_;
    Json settings_ = Json::object();
    std::vector<SceneEntry> list_;
    std::string name_;
    int index_ = -1;
    Json sceneSettings_ = Json::object();
    std::optional<std::string> pending_;
};

} // namespace eb
