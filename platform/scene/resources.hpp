#pragma once
// Finding shipped files by the path content gives them ("Sprites/Gem").
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace eb {

// The file `path` names below `root`, trying each extension when `path` has
// none. Paths that are absolute or climb out with ".." are refused. On
// failure `why` says what went wrong, ready to follow the asset's name.
std::optional<std::filesystem::path> resolveResource(const std::filesystem::path& root, std::string_view path,
                                                     std::initializer_list<const char*> extensions,
                                                     std::string& why);

} // namespace eb
