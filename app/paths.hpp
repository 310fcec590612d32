#pragma once
// Where the game finds its content and keeps its files: the XDG base
// directories, an installed layout and a build tree.
#include <filesystem>

namespace eb::paths {

// The folder of the running program.
std::filesystem::path programDir();

// The content folder: `given`, else $EB_CONTENT_DIR, else the installed
// content beside the programs, else content/ in a build tree above them.
std::filesystem::path content(const std::filesystem::path& given);

// An XDG base directory: the variable when it holds an absolute path, else
// `fallback` under $HOME (relative values are ignored, as the base-directory rules say); empty when neither
// is known.
std::filesystem::path xdgBase(const char* variable, const char* fallback);

// Preferences, the save file and reports: $XDG_DATA_HOME/emberball (~/.local/share/emberball).
std::filesystem::path dataHome();
// Rebuildable files (compiled shaders): $XDG_CACHE_HOME/emberball (~/.cache/emberball).
std::filesystem::path cacheHome();

} // namespace eb::paths
