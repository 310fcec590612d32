/*
 * Finds the online module on disk, loads it with dlopen and hands out its function table. The
 * first call of api() does the work through load(), which tries the folders from searchFolders()
 * in order; the outcome, good or bad, is kept for the life of the process. A folder given by
 * setModuleFolder() therefore has to be set before that first call.
 */
#include "platform/services/online_module.hpp"

#include "platform/core/install_layout.hpp"
#include "platform/core/log.hpp"

#include <dlfcn.h>

#include <system_error>

namespace eb::services::online {

namespace fs = std::filesystem;

namespace {

// Either `api` is set or `why` tells what went wrong.
struct Loaded {
    const EbOnlineApi* api = nullptr;
    std::string why;
};

Loaded load() {
    Loaded out;
    std::string looked;
    // The first folder that has the file decides: if that one does not load or fit, later folders
    // are not tried.
    for (const fs::path& folder : searchFolders()) {
        fs::path file = folder / EB_ONLINE_MODULE;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            looked += (looked.empty() ? "" : ", ") + folder.string();
            continue;
        }
        // Never closed: workers may still be inside it when the game quits.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = ::dlerror();
            out.why = "the online module " + file.string() + " does not load (" + (e ? e : "unknown") + ")";
            return out;
        }
        auto entry = reinterpret_cast<EbOnlineEntry>(::dlsym(handle, EB_ONLINE_ENTRY));
        const EbOnlineApi* table = entry ? entry(EB_ONLINE_API_VERSION) : nullptr;
        // The size is checked besides the version, so that no entry past the end of a shorter
        // table is read.
        if (!table || table->size < sizeof(EbOnlineApi)) {
            out.why = "the online module " + file.string() + " is from another version of the game";
            return out;
        }
        out.api = table;
        return out;
    }
    out.why = "the online module " EB_ONLINE_MODULE " is missing (" +
              (looked.empty() ? "the game's own folder is unknown" : "looked in " + looked) + ")";
    return out;
}

} // namespace

namespace {

fs::path& givenFolder() {
    static fs::path folder;
    return folder;
}

} // namespace

void setModuleFolder(fs::path folder) {
    givenFolder() = std::move(folder);
}

std::vector<fs::path> searchFolders() {
    if (!givenFolder().empty()) return {givenFolder()};
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path bin = exe.parent_path();
    // lexically_normal folds any ".." by text alone, without touching the disk.
    return {bin, (bin / install_layout::kModuleFromPrograms).lexically_normal()};
}

const EbOnlineApi* api(std::string& why) {
    // A function's static is initialised once even with several threads calling, so loading and
    // the warning happen a single time and a failure is not retried.
    static const Loaded loaded = [] {
        Loaded l = load();
        if (!l.api)
            log::warning("Video ads and network requests are off: " + l.why +
                         "; house ads and local events go on");
        return l;
    }();
    if (!loaded.api) why = loaded.why;
    return loaded.api;
}

} // namespace eb::services::online
