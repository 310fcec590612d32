#pragma once
// The shop save file: the catalogue of balls and the selected ball number,
// stored as one binary object stream. The codec has no engine dependencies;
// the SaveLoad behaviour adds the game's rules (logging, applying the data).
#include "game/shop/weapon.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eb::savefile {

// Name of the file in the persistent data folder.
inline constexpr std::string_view kFileName = "shop.kelm";

// Default of the script library name setting: the library that holds the
// game's classes, in assembly-name form. The game's settings file decides the
// value actually written; reading accepts any library name.
inline constexpr std::string_view kDefaultLibraryName =
    "Emberball, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct SaveData {
    std::vector<Weapon> shopList; // catalogue order
    std::int32_t currentWeaponID = 0;

    bool operator==(const SaveData&) const = default;
};

// What makes a file unreadable and the byte offset where it was found.
struct DecodeError {
    std::string message;
    std::size_t offset = 0;

    // "byte 123: message"
    std::string describe() const;
};

class DecodeResult {
public:
    DecodeResult(SaveData data) : v_(std::move(data)) {}
    DecodeResult(DecodeError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const SaveData& value() const& { return std::get<0>(v_); }
    SaveData&& value() && { return std::get<0>(std::move(v_)); }
    // Only when !ok().
    const DecodeError& error() const { return std::get<1>(v_); }

private:
    std::variant<SaveData, DecodeError> v_;
};

// The exact record sequence the game writes. Throws std::length_error for a
// catalogue too large for the format's 32-bit ids, std::invalid_argument for
// a string that is not UTF-8.
std::vector<std::uint8_t> encodeSave(const SaveData& data, std::string_view libraryName);

// Reads any stream the format allows for this object graph. Never trusts the
// bytes: every failure, including truncation, is a DecodeError.
DecodeResult decodeSave(std::span<const std::uint8_t> bytes);

namespace detail {
// decodeSave's two readers: the record sequence encodeSave writes, read in
// one pass (nullopt for any other stream), and every stream the format allows.
std::optional<SaveData> decodeGameLayout(std::span<const std::uint8_t> bytes);
DecodeResult decodeAnyLayout(std::span<const std::uint8_t> bytes);
} // namespace detail

// Replaces the file atomically (temporary file, flush, rename): a failed or
// interrupted write leaves the previous file as it was. Whether it worked;
// what went wrong in `why` when it did not.
bool writeSaveFile(const std::filesystem::path& path, const SaveData& data, std::string_view libraryName,
                   std::string* why = nullptr);

struct LoadResult {
    enum class Status { Loaded, NoFile, Unreadable };
    Status status = Status::NoFile;
    SaveData data;     // when Loaded
    DecodeError error; // when Unreadable
};

LoadResult readSaveFile(const std::filesystem::path& path);

} // namespace eb::savefile
