#pragma once
// The online module (video decoding and HTTP) is loaded the first time a
// video is probed or a request made: a game with house ads and local events
// never maps FFmpeg or libcurl. Safe to call from any thread.
#include "platform/services/online/online_api.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace eb::services::online {

// The module's table; null with `why` set (the same text on every call) when
// it cannot be loaded, which is logged once.
const EbOnlineApi* api(std::string& why);

// Makes the module be looked for in `folder` alone (empty: the usual places).
// Set by the program before the first use; later calls change nothing loaded.
void setModuleFolder(std::filesystem::path folder);

// Where the module is looked for, in order: the folder set above alone when
// there is one, else beside the executable, then ../lib/games/emberball/ from it (installed).
std::vector<std::filesystem::path> searchFolders();

} // namespace eb::services::online
