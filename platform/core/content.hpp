#pragma once
// Content loading: scenes and templates are JSON trees of objects.
//
// An object: { "name", "tag", "active", "position", "rotation" (Euler degrees),
//   "scale", "keep", "template", "components": [ { "type": T, field: value... } ],
//   "children": [...] }
// Object paths in reference fields: "/A/B" from the roots of the same scene
// (or template), "." for the own object, ".." for its parent, "B/C" below it.
#include "platform/core/reflect.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eb {

class Engine;

struct TemplateData {
    std::string name;
    std::string file;
    Json root;
};

struct ContentLoader {
    explicit ContentLoader(Engine& e) : engine(e) {}

    // Parses a JSON file; errors name the file, line and column.
    static Json parseFile(const std::filesystem::path& file);
    static Json parseText(const std::string& text, const std::string& file);

    // A whole scene: its settings and its objects, built as build() does. Throws ContentError.
    void buildScene(const Json& scene, const std::string& file,
                    std::vector<std::shared_ptr<SceneObject>>& built, Json& settings);

    // Builds objects (not yet in the scene, no lifecycle steps). Throws ContentError.
    // `built` receives every object made, parents before children.
    void build(const Json& objects, const std::string& file, std::vector<std::shared_ptr<SceneObject>>& built,
               std::vector<SceneObject*>& roots);
    std::shared_ptr<SceneObject> buildOne(const Json& object, const std::string& file,
                                          std::vector<std::shared_ptr<SceneObject>>& built);

    // Template by name (content/templates/NAME.json), parsed and checked once.
    TemplateRef getTemplate(const std::string& name);
    void clearTemplates() { templates_.clear(); }

    static SceneObject* resolvePath(SceneObject* from, const std::string& path,
                                    const std::vector<SceneObject*>& roots);

    Engine& engine;
    // The deepest objects may nest, templates included: far beyond any real
    // scene, and well inside the stack.
    static constexpr int kMaxDepth = 128;

private:
    std::shared_ptr<SceneObject> buildObject(const Json& j, SceneObject* parent, LoadContext& ctx,
                                             std::vector<std::shared_ptr<SceneObject>>& built);
    void loadComponent(SceneObject& obj, const Json& j, LoadContext& ctx);
    std::unordered_map<std::string, std::shared_ptr<TemplateData>> templates_;
    std::vector<std::string> loadingTemplates_;
    int depth_ = 0; // objects being built, nested (templates included)
};

} // namespace eb
