#pragma once
// File helpers shared by everything that stores player data.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eb {

// Writes `bytes` to `path` so that a crash at any moment leaves either the old
// file or the new one: temporary file in the same folder, flush, fsync, rename.
// Returns an empty string on success, otherwise what went wrong.
std::string writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size);
inline std::string writeFileAtomic(const std::filesystem::path& path, const std::string& bytes) {
    return writeFileAtomic(path, bytes.data(), bytes.size());
}
inline std::string writeFileAtomic(const std::filesystem::path& path,
                                   const std::vector<std::uint8_t>& bytes) {
    return writeFileAtomic(path, bytes.data(), bytes.size());
}

// Whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace eb
