#pragma once
// What the shop's buttons share: the score keeper and shop they need, gem
// payments, the makers' pages and picture paths.
#include <optional>
#include <string>

class StarPickup;
class WeaponShop;

namespace shop {

// The running score keeper / the registered shop; MissingObjectError naming
// `who` when there is none.
StarPickup& scoreKeeper(const char* who);
WeaponShop& registeredShop(const char* who);

// The gem balance purchases are paid from.
int gemBalance();
// Takes `price` gems from the balance and stores the new balance.
void payGems(int price);

// Opens the address held by a link setting ("instagramAddress"...).
void openPage(const char* settingKey);
// The link setting of a ball's page, the first set flag in the order
// Instagram, Facebook, YouTube; nullptr when none is set.
const char* pageSetting(bool instagram, bool facebook, bool youtube);

// Resource path of a ball picture; a null name reads as empty.
std::string spritePath(const std::optional<std::string>& name);

} // namespace shop
