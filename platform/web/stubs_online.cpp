// Until the page's own HTTP lands: no network requests and no video, so ads
// fall back to the house ads and analytics stay queued.
#include "platform/core/log.hpp"
#include "platform/services/online_module.hpp"

namespace eb::services::online {

const EbOnlineApi* api(std::string& why) {
    static const bool logged = [] {
        log::warning("Video ads and network requests are off: this page has no HTTP yet");
        return true;
    }();
    (void)logged;
    why = "this page has no HTTP yet";
    return nullptr;
}

// A page has no module to look for.
void setModuleFolder(std::filesystem::path) {}
std::vector<std::filesystem::path> searchFolders() {
    return {};
}

} // namespace eb::services::online
