/*
 * Finds the file for an asset name below a root folder, refusing names that lead out of it by
 * their wording, and explains a failure in `why`.
 */
#include "platform/scene/resources.hpp"

namespace eb {

std::optional<std::filesystem::path> resolveResource(const std::filesystem::path& root, std::string_view path,
                                                     std::initializer_list<const char*> extensions,
                                                     std::string& why) {
    // Normalised first: "a/../b" becomes "b" and passes, while "../b" keeps its dots and is
    // refused.
    std::filesystem::path rel = std::filesystem::path(std::string(path)).lexically_normal();
    bool safe = !rel.empty() && !rel.is_absolute() && !rel.has_root_name();
    for (const auto& part : rel)
        safe = safe && part != "..";
    if (!safe) {
        why = "refused: assets are named by a path below the resource root";
        return std::nullopt;
    }
    // With an error code, a failed file query counts as not found instead of throwing.
    std::error_code ec;
    std::filesystem::path file = root / rel;
    if (std::filesystem::is_regular_file(file, ec)) return file;
    // The exact name goes first; "theme" may then become "theme.json".
    if (!rel.has_extension())
        for (const char* ext : extensions) {
            std::filesystem::path candidate = file;
            candidate += ext;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    why = "not found in " + (root.empty() ? std::string("the working folder") : root.string());
    return std::nullopt;
}

} // namespace eb
