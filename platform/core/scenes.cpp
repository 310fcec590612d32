/*
 * Reads the scene list and the settings from JSON, looks scenes up by name or index, and holds at
 * most one pending load. Both loaders replace the stored data only once the new data has passed
 * its checks, so a ContentError gives false with a message and leaves the old data in place.
 * Requests are checked against the list, so it has to be filled first. A request only stores a
 * name, which waits until it is taken, cancelled or replaced.
 */
#include "platform/core/scenes.hpp"

#include "platform/core/content.hpp"
#include "platform/core/log.hpp"

namespace eb {

bool SceneManager::loadSceneList(std::string& error) {
    auto file = contentDir_ / "scenes.json";
    try {
        Json j = ContentLoader::parseFile(file);
        if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
            throw ContentError(file.string() + ": expected { \"scenes\": [names...] }");
        std::vector<SceneEntry> list;
        for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
            auto& n = j["scenes"][i];
            if (!n.is_string())
                throw ContentError(file.string() + ": scenes[" + std::to_string(i) +
                                   "] must be a scene name");
            std::string name = n.get<std::string>();
            // The name becomes part of a path, "Level 1" giving scenes/Level 1.json, so an empty
            // name, a slash or ".." is refused.
            if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
                throw ContentError(file.string() + ": scenes[" + std::to_string(i) + "] is not a valid name");
            list.push_back({name, contentDir_ / "scenes" / (name + ".json")});
        }
        list_ = std::move(list);
        return true;
    } catch (const ContentError& e) {
        error = e.what();
        return false;
    }
}

bool SceneManager::loadSettings(std::string& error) {
    auto file = contentDir_ / "settings.json";
    try {
        Json j = ContentLoader::parseFile(file);
        if (!j.is_object()) throw ContentError(file.string() + ": settings must be a JSON object");
        settings_ = std::move(j);
        return true;
    } catch (const ContentError& e) {
        error = e.what();
        return false;
    }
}

std::string SceneManager::setting(std::string_view key, const std::string& def) const {
    auto it = settings_.find(std::string(key));
    // A value of another type, such as a number, is handled like a missing key.
    if (it == settings_.end() || !it->is_string()) {
        log::warning("Setting \"" + std::string(key) + "\" is missing from settings.json");
        return def;
    }
    return it->get<std::string>();
}

// The index is the position in the list; with duplicate names the first one wins.
int SceneManager::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i].name == name) return static_cast<int>(i);
    return -1;
}

const SceneEntry* SceneManager::listed(std::string_view name) const {
    int idx = buildIndexOf(name);
    if (idx < 0) {
        log::error("Scene '" + std::string(name) +
                   "' couldn't be loaded because it has not been added to the build settings");
        return nullptr;
    }
    return &list_[static_cast<std::size_t>(idx)];
}

bool SceneManager::request(std::string_view name) {
    if (!listed(name)) return false;
    // Replaces any earlier request. A refused name has already returned, leaving the earlier
    // request pending.
    pending_ = std::string(name);
    return true;
}

bool SceneManager::request(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list_.size())) {
        log::error("Cannot load scene with build index " + std::to_string(buildIndex) +
                   ": it is not in the scene list");
        return false;
    }
    pending_ = list_[static_cast<std::size_t>(buildIndex)].name;
    return true;
}

// Leaves pending_ alone, so a request made before this call is still waiting after it.
void SceneManager::entered(std::string name, int buildIndex, Json settings) {
    name_ = std::move(name);
    index_ = buildIndex;
    sceneSettings_ = std::move(settings);
}

} // namespace eb
