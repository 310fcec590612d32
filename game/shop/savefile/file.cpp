/*
 * Connects the save codec to the disk: a save is encoded in full and then written in one atomic
 * step, and a load reads the bytes, decodes them and reports no file, unreadable or loaded. Result
 * data is filled in only for the loaded case, so callers must check the status first.
 */
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/files.hpp"

#include <system_error>

namespace eb::savefile {

bool writeSaveFile(const std::filesystem::path& path, const SaveData& data, std::string_view libraryName,
                   std::string* why) {
    return writeFileAtomic(path, encodeSave(data, libraryName), why);
}

LoadResult readSaveFile(const std::filesystem::path& path) {
    LoadResult result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        result.status = LoadResult::Status::NoFile;
        return result;
    }
    std::string why;
    auto bytes = readFile(path, fileLimit::kSaveFile, &why);
    if (!bytes) {
        result.status = LoadResult::Status::Unreadable;
        // A failed read has no position within the data, so the offset is 0.
        result.error = {why, 0};
        return result;
    }
    DecodeResult decoded = decodeSave({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!decoded) {
        result.status = LoadResult::Status::Unreadable;
        result.error = decoded.error();
        return result;
    }
    result.status = LoadResult::Status::Loaded;
    result.data = std::move(decoded).value();
    return result;
}

} // namespace eb::savefile
