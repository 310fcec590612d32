#pragma once
// The JSON form of a shop save file used by emberball-save: currentWeaponID,
// then shopList with every Weapon field by name; null strings are null.
#include "game/shop/savefile/savefile.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace eb::savetool {

nlohmann::ordered_json toJson(const savefile::SaveData& data);

struct JsonError {
    std::string path; // JSON pointer of the offending value, "" for the document
    std::string message;
};

// Strict: every field must be present with its type, and nothing else.
std::variant<savefile::SaveData, JsonError> fromJson(const nlohmann::json& doc);

} // namespace eb::savetool
