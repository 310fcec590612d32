#pragma once
// File helpers shared by everything that stores player data.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eb {

// Writes `bytes` to `path` so that a crash at any moment leaves either the old
// file or the new one: a temporary file of its own in the same folder, fsync,
// rename. A path that holds something other than a regular file (a device, a
// pipe, a folder) is refused and left alone. Whether it worked; what went
// wrong in `why` when it did not.
// Whether writeFileAtomic may replace `path`: nothing there yet, or a regular
// file (also through a symlink). `why` says what is there when not.
bool replaceableFile(const std::filesystem::path& path, std::string* why = nullptr);

bool writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size,
                     std::string* why = nullptr);

// Told after every write that must survive a crash (writeFileAtomic, a
// committed transaction): a backend whose files reach lasting storage only in
// a step of its own (the browser's) sets it. Called on the writing thread.
using DurableWriteHook = void (*)();
void setDurableWriteHook(DurableWriteHook hook);
void noteDurableWrite();
inline bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes,
                            std::string* why = nullptr) {
    return writeFileAtomic(path, bytes.data(), bytes.size(), why);
}
inline bool writeFileAtomic(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                            std::string* why = nullptr) {
    return writeFileAtomic(path, bytes.data(), bytes.size(), why);
}

// The most a file of each kind may hold. Anything larger is refused before it
// is read, so a damaged or hostile file (or /dev/zero) cannot exhaust memory.
namespace fileLimit {
inline constexpr std::uintmax_t kReplay = 16u << 20;
inline constexpr std::uintmax_t kContent = 32u << 20; // scenes, templates, curves, settings
inline constexpr std::uintmax_t kPrefs = 4u << 20;
inline constexpr std::uintmax_t kSaveFile = 1u << 20;
inline constexpr std::uintmax_t kPicture = 32u << 20;
inline constexpr std::uintmax_t kSound = 64u << 20;
inline constexpr std::uintmax_t kFont = 32u << 20;
inline constexpr std::uintmax_t kDefault = 64u << 20;
} // namespace fileLimit

// Whole file as bytes, at most `limit` of them; nullopt when it cannot be
// opened, is a folder, or is larger than the limit. `error`, when given, then
// says which of these, naming the file.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::uintmax_t limit = fileLimit::kDefault, std::string* error = nullptr);

// Whether `path` is a regular file no larger than `limit`; `error` says why
// not (for libraries that open files by name themselves).
bool checkFileSize(const std::filesystem::path& path, std::uintmax_t limit, std::string& error);

} // namespace eb
