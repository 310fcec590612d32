#pragma once
// The installed layout, as Debian ships games: the programs in PREFIX/games,
// the content in PREFIX/share/games/emberball and the private module in
// PREFIX/lib/games/emberball (packaging/CMakeLists.txt installs them there).
// The programs find both from their own folder, so any prefix works.

namespace eb::install_layout {

inline constexpr const char* kContentFromPrograms = "../share/games/emberball";
inline constexpr const char* kModuleFromPrograms = "../lib/games/emberball";
// The installed content has no font: the game draws with the system's (fonts-dejavu-core).
inline constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

} // namespace eb::install_layout
