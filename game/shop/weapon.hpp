#pragma once
// One ball of the shop. The data model calls balls weapons; the field order is
// also the member order of the shop save file.
#include <cstdint>
#include <optional>
#include <string>

namespace eb {

struct Weapon {
    // Strings may be null in a stored file, which is not the same as empty:
    // keeping the difference lets a file be read and written back unchanged.
    // A new record is empty, not null.
    std::optional<std::string> weaponName = std::string();
    std::int32_t weaponID = 0; // ball number; 0 means no ball
    std::optional<std::string> unboughtSpriteName = std::string();
    std::optional<std::string> boughtSpriteName = std::string();
    std::int32_t weaponPrice = 0; // for a link ball: gems the player must hold, not taken
    bool bought = false;
    bool isLink = false;
    bool isInstagram = false;
    bool isFacebook = false;
    bool isYoutube = false;

    bool operator==(const Weapon&) const = default;
};

} // namespace eb
