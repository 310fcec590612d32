#pragma once
// Level scenes from compact course descriptions (content/levels/Level N.json)
// and one shared frame (content/levels/frame.json) that holds what every
// level has: camera, light, managers, HUD and panels.
//
// The frame is a scene whose strings may name level values as "${name}". A
// string that is exactly one "${name}" takes the value as it is (a number
// stays a number); inside a longer string the value is written as text. The
// entry "${course}" in the frame's object list is replaced by the level's own
// objects. A name the generator does not know is an error, so a typo in the
// frame never reaches a scene.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace levels {

using OJson = nlohmann::ordered_json;

// What the generator reads: the frame, the world themes and the levels by scene name.
struct Sources {
    OJson frame;
    OJson worlds;
    std::map<std::string, OJson> levels;
    std::set<std::string> scenes; // the game's scene list (scenes.json): where "next" may lead
};

// Reads content/levels and the scene list. False with `error` naming the file
// (and the line of a malformed or too deeply nested one).
bool readSources(const std::filesystem::path& contentDir, Sources& out, std::string& error);

// The scene of one level. False with `error` naming the level and the place.
bool buildLevel(const Sources& src, const std::string& name, OJson& scene, std::string& error);

// Replaces the frame's "${name}" strings with `values` and splices `course`
// at "${course}". False with `error` naming the first unknown name and where it is.
bool mergeFrame(const OJson& frame, const std::map<std::string, OJson>& values, const OJson& course,
                OJson& scene, std::string& error);

// JSON as the scenes are committed: two-space indents, anything short on one line.
std::string formatJson(const OJson& j, std::size_t width = 100);

// Generated scene files: name -> text.
bool generateAll(const Sources& src, std::map<std::string, std::string>& files, std::string& error);

} // namespace levels
