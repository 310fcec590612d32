#pragma once
// What the presentation components' assets and settings share: the content
// folder they are found in, JSON assets read from it, and the check of words
// content chooses settings by.
#include "platform/core/content.hpp"
#include "platform/core/object.hpp"
#include "platform/scene/resources.hpp"

#include <filesystem>
#include <initializer_list>
#include <string>

namespace eb {

// The running engine's content folder; empty without one.
std::filesystem::path contentRoot();

// Reads a JSON asset below the content folder; the error names the file.
template <class F> auto loadJsonAsset(const std::string& path, std::string& error, F&& build) {
    std::string why;
    auto file = resolveResource(contentRoot(), path, {".json"}, why);
    decltype(build(Json{})) out{};
    if (!file) {
        error = why;
        return out;
    }
    try {
        out = build(ContentLoader::parseFile(*file));
    } catch (const std::exception& e) {
        error = e.what();
    }
    return out;
}

// Content names some settings by word; a word the game does not know is
// reported once, with the object, and the setting's default is used.
void checkChoice(const Component& c, const char* type, const char* field, const std::string& value,
                 std::initializer_list<const char*> choices);

} // namespace eb
