// libFuzzer target: the preferences reader. A file it cannot trust is set
// aside whole; one it reads flushes to a file that reads back the same.
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/core/prefs.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Memory-backed when the machine has it: the readers flush with fsync, which
// on a disk would make every run wait for it.
inline std::filesystem::path scratchRoot() {
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = scratchRoot() / ("eb_fuzz_prefs_" + std::to_string(::getpid()));
    eb::log::setLevel(eb::LogLevel::Off);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!eb::writeFileAtomic(file, bytes)) return 0;

    eb::Prefs p;
    p.expectType("GemScore", eb::Prefs::Type::Int);
    p.expectType("MusicVolume", eb::Prefs::Type::Float);
    p.open(file);
    if (!fs::exists(file)) {
        // Set aside: the damaged bytes are kept exactly.
        bool kept = false;
        for (auto& entry : fs::directory_iterator(dir))
            kept |= eb::readFile(entry.path()).value_or("") == bytes;
        if (!kept) std::abort();
        return 0;
    }
    p.setInt("FuzzTouched", 1); // make it dirty so it writes
    if (!p.flush()) std::abort();
    eb::Prefs back;
    back.open(file);
    if (back.dump() != p.dump()) std::abort();
    return 0;
}
