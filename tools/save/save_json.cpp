/*
 * Converts a decoded save to JSON and back. Writing builds an ordered document field by field.
 * Reading walks the document from the top and checks the shape, type and range of a value before
 * storing it. The reading helpers pass along the JSON pointer of the value they look at, and the
 * first violation throws Invalid, which fromJson catches and returns as a JsonError. The field
 * names are spelled out in toJson but come from kWeaponMembers when reading, so the two must agree
 * for a dump to be readable again.
 */
#include "tools/save/save_json.hpp"
#include "game/shop/savefile/nrbf.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace eb::savetool {
namespace {

using nlohmann::json;
using savefile::SaveData;

// Keeps an absent string (null) apart from an empty one (""); string() below makes the same
// distinction on the way back.
nlohmann::ordered_json text(const std::optional<std::string>& s) {
    return s ? nlohmann::ordered_json(*s) : nlohmann::ordered_json(nullptr);
}

// Carries an error out of nested helpers to fromJson. It does not derive from std::exception, so a
// handler for that type would not catch it.
struct Invalid {
    JsonError error;
};

// Being noreturn, it lets the checks below go straight on to use a value after a failed test has
// called it.
[[noreturn]] void invalid(const std::string& path, std::string message) {
    throw Invalid{{path, std::move(message)}};
}

// is_number_integer() is also true for unsigned values. For parsed JSON, an object is the one kind
// left at the end.
std::string typeName(const json& j) {
    if (j.is_number_integer()) return "an integer";
    if (j.is_number_float()) return "a fractional number";
    if (j.is_boolean()) return "a boolean";
    if (j.is_string()) return "a string";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    return "an object";
}

// Object with exactly the listed fields; returns them in that order.
template <std::size_t N>
std::array<const json*, N> fields(const json& j, const std::string& path,
                                  const std::array<std::string_view, N>& names) {
    if (!j.is_object()) invalid(path, "expected an object, got " + typeName(j));
    // The pointers refer into j, so they are valid only while j lives and is not modified.
    std::array<const json*, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        auto it = j.find(std::string(names[i]));
        if (it == j.end()) invalid(path + "/" + std::string(names[i]), "missing");
        out[i] = &*it;
    }
    // Extra keys are looked for after the missing ones, so a misspelled field is reported as
    // missing under its right name, not as unknown.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (auto n : names)
            known = known || it.key() == n;
        // The pointer class escapes the foreign key: "a/b" in the first ball becomes
        // /shopList/0/a~1b. Plain joining would make it look like two levels.
        if (!known) invalid((json::json_pointer(path) / it.key()).to_string(), "unknown field");
    }
    return out;
}

std::int32_t int32(const json& j, const std::string& path) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    bool fits = false;
    // Large values are compared as unsigned first. Converting 18446744073709551615 straight to
    // int64 would give -1, which would pass the range test. A number such as 3.0 is stored as a
    // float and is refused.
    if (j.is_number_unsigned())
        fits = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi);
    else if (j.is_number_integer())
        fits = j.get<std::int64_t>() >= lo && j.get<std::int64_t>() <= hi;
    if (!fits) {
        std::string got = j.is_number_integer() ? "an integer out of range" : typeName(j);
        invalid(path, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          ", got " + got);
    }
    return static_cast<std::int32_t>(j.get<std::int64_t>());
}

bool boolean(const json& j, const std::string& path) {
    if (!j.is_boolean()) invalid(path, "expected true or false, got " + typeName(j));
    return j.get<bool>();
}

std::optional<std::string> string(const json& j, const std::string& path) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) invalid(path, "expected a string or null, got " + typeName(j));
    return j.get<std::string>();
}

// fromJson picks its values by position in this list: 0 is currentWeaponID, 1 is shopList.
constexpr std::array<std::string_view, 2> kTop = {"currentWeaponID", "shopList"};

// Works by position: f[i] is the value of names[i], and at(i) builds the path of that same field
// for messages. Reordering kWeaponMembers without changing the indices here would put values into
// the wrong members or fail their type checks.
Weapon weapon(const json& j, const std::string& path) {
    const auto& names = savefile::nrbf::kWeaponMembers;
    const auto f = fields(j, path, names);
    auto at = [&](std::size_t i) { return path + "/" + std::string(names[i]); };
    Weapon w;
    w.weaponName = string(*f[0], at(0));
    w.weaponID = int32(*f[1], at(1));
    w.unboughtSpriteName = string(*f[2], at(2));
    w.boughtSpriteName = string(*f[3], at(3));
    w.weaponPrice = int32(*f[4], at(4));
    w.bought = boolean(*f[5], at(5));
    w.isLink = boolean(*f[6], at(6));
    w.isInstagram = boolean(*f[7], at(7));
    w.isFacebook = boolean(*f[8], at(8));
    w.isYoutube = boolean(*f[9], at(9));
    return w;
}

} // namespace

// ordered_json keeps the order of insertion, so the assignments below fix the order of the output.
// Plain json would sort the keys and put "bought" first.
nlohmann::ordered_json toJson(const SaveData& data) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Weapon& w : data.shopList) {
        nlohmann::ordered_json e;
        e["weaponName"] = text(w.weaponName);
        e["weaponID"] = w.weaponID;
        e["unboughtSpriteName"] = text(w.unboughtSpriteName);
        e["boughtSpriteName"] = text(w.boughtSpriteName);
        e["weaponPrice"] = w.weaponPrice;
        e["bought"] = w.bought;
        e["isLink"] = w.isLink;
        e["isInstagram"] = w.isInstagram;
        e["isFacebook"] = w.isFacebook;
        e["isYoutube"] = w.isYoutube;
        list.push_back(std::move(e));
    }
    nlohmann::ordered_json doc;
    doc["currentWeaponID"] = data.currentWeaponID;
    doc["shopList"] = std::move(list);
    return doc;
}

std::variant<SaveData, JsonError> fromJson(const json& doc) {
    try {
        const auto top = fields(doc, "", kTop);
        SaveData data;
        data.currentWeaponID = int32(*top[0], "/currentWeaponID");
        const json& list = *top[1];
        // Must come before size() and indexing, which would mean something else for a value that
        // is not an array. An empty array is accepted and gives an empty shop list.
        if (!list.is_array()) invalid("/shopList", "expected an array, got " + typeName(list));
        data.shopList.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            data.shopList.push_back(weapon(list[i], "/shopList/" + std::to_string(i)));
        return data;
    } catch (const Invalid& e) {
        return e.error;
    }
}

} // namespace eb::savetool
